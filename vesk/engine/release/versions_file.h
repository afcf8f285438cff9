// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The versions file (YAML, outside input from the distribution server) read into the section
// of one system. A pure function, so that tests and fuzz targets reach it without an engine.

#include "vesk/config/target_os.h"

#include <QString>

#include <optional>
#include <string>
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

// The versions file's section for a system ("WINDOWS" for Windows). Throws std::exception for
// a document that uses anchors or aliases, is not plain data or not UTF-8, has no such section,
// or lists anything but versions.
VersionSection read_version_section(const std::string &document, TargetOs os);

} // namespace vesk
