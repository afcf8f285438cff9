// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The record of an installation: "configuration.json" in the user data folder, one JSON object
// with the installed versions and the install directory. An installation writes it, an update
// rewrites its versions, the update and the uninstallation read where the product is. It is
// written in the compact one-line form and replaced whole, never edited in place.

#include "vesk/config/config.h"
#include "vesk/engine/core/outcome.h"
#include "vesk/engine/installed/installed_files.h"
#include "vesk/engine/release/components.h"
#include "vesk/support/diagnostics.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace vesk {

class ConfigurationFile
{
public:
    ConfigurationFile(const Configuration &configuration, DiagnosticSink &diagnostics);

    const QString &path() const { return path_; }

    // The file's object; nullopt after the error line "Error reading versions from file: ..." when
    // it is missing, unreadable or not one JSON object.
    std::optional<nlohmann::ordered_json> read() const;
    // Sets each version that is not empty and the installed-file record of each component in
    // `files`, in one replacement of the file; every other member stays as read. False after its
    // diagnostic line; the previous file then stays as it was.
    bool update_versions(const QString &application, const QString &models, const QString &binaries,
                         const std::map<Component, InstalledFiles> &files = {}) const;
    // Keeps the installation's rollout bucket (release/release_rollout.h) in the file, every
    // other member as read. False after its diagnostic line; the file then stays as it was.
    bool store_rollout_bucket(int bucket) const;
    // A new installation's record: the three versions and the install directory, in this order,
    // a rollout bucket drawn for it, then the installed-file record of each component in
    // `files`. False after its diagnostic line.
    bool write_installation(const ComponentVersions &versions, const QString &install_directory,
                            const std::map<Component, InstalledFiles> &files = {}) const;

private:
    QString path_;
    DiagnosticSink &diagnostics_;
};

// The configuration file's content; throws std::exception unless it is one JSON object.
nlohmann::ordered_json read_configuration_text(std::string_view content);

// The member that keeps an installation's rollout bucket.
inline constexpr const char *ROLLOUT_BUCKET_KEY = "rollout_bucket";
// The rollout bucket a configuration keeps; nullopt when it has none or the value is no bucket.
std::optional<int> rollout_bucket_of(const nlohmann::ordered_json &config);

// The install directory that a configuration records; a failure whose message says why there is
// none.
Outcome<QString> configured_install_directory(const std::optional<nlohmann::ordered_json> &config);

} // namespace vesk
