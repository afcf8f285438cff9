// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Folders of an installation: creating, deleting (never through a link) and measuring them,
// with one diagnostic line each.

#include "vesk/support/diagnostics.h"

#include <QString>

namespace vesk {

// Kilobytes (1024) of all regular files below folder; 0 and no report for a missing folder.
long long get_folder_size_kb(const QString &folder,
                             DiagnosticSink &diagnostics = standard_output());

// Removes a tree, retrying for up to 10 s every 0.1 s while files are locked. Links and
// junctions in it (or the path itself being one) are removed as links, never followed.
bool delete_directory(const QString &directory_path,
                      DiagnosticSink &diagnostics = standard_output());

// Creates a directory with its missing parents; an existing one is no error.
bool create_directory(const QString &path, DiagnosticSink &diagnostics = standard_output());

} // namespace vesk
