// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Folders of an installation: creating, deleting (never through a link) and measuring them, with
// one report line each on standard output.

#include <QString>
#include <QStringList>

namespace vesk {

// Kilobytes (1024) of all regular files below folder; 0 and no report for a missing folder.
long long get_folder_size_kb(const QString &folder);

// Removes a tree, retrying for up to 10 s every 0.1 s while files are locked. Links and
// junctions in it (or the path itself being one) are removed as links, never followed.
bool delete_directory(const QString &directory_path);

// Creates a directory with its missing parents; an existing one is no error.
bool create_directory(const QString &path);

// The command that stops every running process of the product on an OS, program first:
// taskkill /F /IM qilm.exe, pkill -f qilm (macOS), pkill -x qilm (Linux); empty for another OS.
QStringList product_stop_command(const QString &os_name);

// Stops every running process of the product (taskkill / pkill), then pauses 0.5 s.
void kill_main_app();

} // namespace vesk
