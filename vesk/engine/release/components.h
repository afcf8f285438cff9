// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The three components of a release (application, models, binaries): their names in the
// versions file and in the directory map, and the one place where download URLs and temporary
// archive names are built (from the naming rules shared with the release tool).

#include "vesk/config/target_os.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/release_rollout.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace vesk {

struct VersionSection;

enum class Component { application, models, binaries };

// The versions a run installs, one per component; unset until the versions file has been read.
struct ComponentVersions
{
    std::optional<QString> application;
    std::optional<QString> models;
    std::optional<QString> binaries;
};

struct ComponentInfo
{
    Component component;
    QString archive_type; // "application", "models", "binaries": the URL folder
    QString versions_key; // "APPLICATION", "MODEL", "BINARIES": the versions file's list
    QString download_path_key; // "app_download_zip_path", ...: the directory map's archive
};

// In the order every sequence takes them: application, models, binaries.
const std::array<ComponentInfo, 3> &components();
const ComponentInfo &component_info(Component component);
// nullopt for a name that is no archive type.
std::optional<Component> component_for_archive_type(const QString &archive_type);

const std::optional<QString> &component_version(const ComponentVersions &versions,
                                                Component component);

// "qilm_2.0.1.zip", "models_2.0.1.zip", "binaries_2.0.1.zip".
QString archive_file_name(Component component, const QString &version);
// "application/2.0.1/Windows/qilm_2.0.1.zip": below the server's base URL, and the archive's key
// in the versions file's integrity records.
QString archive_relative_path(Component component, const QString &version, TargetOs os);
// The server's base URL + "/" + archive_relative_path.
QString archive_url(const QString &base_url, Component component, const QString &version,
                    TargetOs os);
// The archive's URL on each mirror, in the mirrors' order.
QStringList archive_urls(const QStringList &mirrors, Component component, const QString &version,
                         TargetOs os);

// What the release's integrity records say about a component's archive; nullopt when nothing.
std::optional<release::ArchiveRecord> archive_record(const release::ReleaseIntegrity &integrity,
                                                     Component component, const QString &version,
                                                     TargetOs os);

// A version that may go into a path or a URL (the release tool's rule).
bool is_valid_version(const QString &version);

// What a new installation takes: the last version of each list of the versions file's platform
// section released to every installation and not withdrawn (release_rollout.h; with no rollout
// entries, the last version of each list). Throws std::runtime_error with the reason for a
// missing list, an empty list, a list without such a version or a version that breaks the rule.
ComponentVersions fresh_install_versions_of(const VersionSection &section,
                                            const release::ReleaseRollout &rollout);
// What an installation of `installed` whose rollout bucket is `bucket` should have: per
// component the version offered to it (release::offered_version), else the installed one.
// Throws like fresh_install_versions_of.
ComponentVersions offered_versions_of(const VersionSection &section,
                                      const ComponentVersions &installed, int bucket,
                                      const release::ReleaseRollout &rollout);

} // namespace vesk
