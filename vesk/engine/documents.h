// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The two documents the engine reads: the versions file (YAML, outside input from the
// distribution server) and the configuration file (JSON, written by the installer). Pure
// functions, so that tests and fuzz targets reach them without an engine.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

// The platform section of the versions file: each kind ("APPLICATION", "MODEL", "BINARIES")
// with its version strings, oldest first.
struct VersionSection
{
    std::vector<std::pair<QString, std::vector<QString>>> lists;

    bool empty() const { return lists.empty(); }
    // The versions listed under key; nullopt when the key is missing.
    std::optional<std::vector<QString>> versions(const QString &key) const;
};

// The versions file's section for an OS ("Windows" reads "WINDOWS"). Throws std::exception
// for a document that uses anchors or aliases, is not plain data or not UTF-8, has no such
// section, or lists anything but versions.
VersionSection read_version_section(const std::string &document, const QString &os_name);

// The configuration file's content; throws std::exception unless it is one JSON object.
nlohmann::ordered_json read_configuration_text(std::string_view content);

} // namespace vesk
