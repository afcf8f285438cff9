// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The operating system an installation is for, and how its paths are written. The system is a
// type inside the installer; it becomes text only at the edges: the configuration's inputs, the
// versions file's section, the archives' URLs and the logs.

#include <QString>

#include <initializer_list>
#include <optional>

namespace vesk {

enum class TargetOs { Windows, Darwin, Linux };

// "Windows", "Darwin", "Linux": the system's name in the archives' URLs and in the logs.
QString os_name(TargetOs os);
// The versions file's section of the system: "WINDOWS", "DARWIN", "LINUX".
QString versions_file_key(TargetOs os);
// The system of a name as os_name writes it; nullopt for any other name.
std::optional<TargetOs> target_os_named(const QString &name);
// The system this program is built for.
TargetOs host_os();

// Joins path parts with the system's separator ("\" on Windows, "/" elsewhere), one separator
// between parts; Windows also takes "/" as a separator already there.
QString join_path(TargetOs os, std::initializer_list<QString> parts);
// The parent of a path written with the system's separators; empty for a bare name.
QString parent_of(const QString &path, TargetOs os);
// The last component of a path written with either separator.
QString last_path_component(const QString &path);

// Whether a path names a folder without depending on a current folder or drive: on Windows a
// drive path ("C:\...") or a share ("\\server\share..."), either separator, or a "\\?\" form;
// elsewhere a path from "/".
bool is_fully_qualified_path(TargetOs os, const QString &path);
// A folder as the system writes it. Windows: backslashes only, no doubled or trailing separator,
// no "." or ".." parts, a drive root kept as "C:\" and a share as "\\server\share"; a path
// that is not fully qualified, or in the "\\?\" or "\\.\" form (where "/" is no separator), is
// left as it is. Elsewhere: QDir::cleanPath.
QString native_folder_path(TargetOs os, const QString &path);
// Whether a folder is the root of its drive, share or file system ("C:\", "\\server\share",
// "/"), either separator.
bool is_root_folder(TargetOs os, const QString &path);

} // namespace vesk
