// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Paths between the application's text and the file system. On Windows a path goes to the
// system as UTF-16, never through the ANSI code page (which cannot hold most user or folder
// names); elsewhere as the UTF-8 bytes Qt itself uses. Narrow strings of std::filesystem are
// not used for this: their encoding differs between compilers on Windows.

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace vesk {

// The file-system path of a path held as text.
std::filesystem::path host_path(const QString &path);
// A path (or one component of it) given as UTF-8, such as an archive member's name.
std::filesystem::path host_path_from_utf8(std::string_view utf8);
// The path as UTF-8, for messages and for interfaces that take UTF-8 file names.
std::string utf8_path(const std::filesystem::path &path);

} // namespace vesk
