// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// How a release names its versions and archives. The installer builds its download URLs and
// temporary archive names from these, and the release tool (tools/publish_release) the paths
// of the distribution tree, so the two can never disagree. No Qt here: the release tool is a
// plain C++ program.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace vesk::release {

enum class ArchiveKind { Application, Models, Binaries };

// A version goes verbatim into URL paths and file names, so only plain characters are
// accepted: letters, digits, '.', '_', '-'; not starting with '.' or '-' (so never "." or ".."
// and never read as an option), at most 64 characters.
inline bool is_valid_version(std::string_view version)
{
    if (version.empty() || version.size() > 64 || version.front() == '.' || version.front() == '-')
        return false;
    return std::all_of(version.begin(), version.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_' || c == '-';
    });
}

// The tree's top folder of an archive kind, also the installer's name for the kind.
inline std::string archive_folder(ArchiveKind kind)
{
    switch (kind) {
    case ArchiveKind::Application:
        return "application";
    case ArchiveKind::Models:
        return "models";
    case ArchiveKind::Binaries:
        return "binaries";
    }
    return {};
}

// "qilm_2.0.1.zip", "models_2.0.1.zip", "binaries_2.0.1.zip": the application archive is named
// after the product's abbreviation.
inline std::string archive_file_name(ArchiveKind kind, std::string_view version,
                                     std::string_view product_abbreviation)
{
    const std::string stem = kind == ArchiveKind::Application ? std::string(product_abbreviation)
                                                              : archive_folder(kind);
    return stem + "_" + std::string(version) + ".zip";
}

// "application/2.0.1/Windows/qilm_2.0.1.zip": relative to the tree root (and to the server's
// base URL). os_segment is the OS name as the installer knows it ("Windows", "Darwin", "Linux").
inline std::string archive_relative_path(ArchiveKind kind, std::string_view version,
                                         std::string_view os_segment,
                                         std::string_view product_abbreviation)
{
    return archive_folder(kind) + "/" + std::string(version) + "/" + std::string(os_segment) + "/"
        + archive_file_name(kind, version, product_abbreviation);
}

} // namespace vesk::release
