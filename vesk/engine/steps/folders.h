// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The folders of an installation: made, protected, granted to users, removed.

#include "vesk/engine/core/outcome.h"
#include "vesk/engine/run/run_context.h"

#include <QString>

#include <filesystem>
#include <initializer_list>

namespace vesk::steps {

// A folder of the layout, named by its field.
using LayoutFolder = QString InstalledLayout::*;

// Whether a path exists, a dangling link included.
bool path_exists(const QString &path);

// Removes the folders that the removal of path has left empty, up to (not including) top;
// never a link, never a folder with anything in it.
void remove_empty_folders_above(const std::filesystem::path &path,
                                const std::filesystem::path &top);

// Creates each folder (with its parents); the results are not checked, as a folder that is
// missing shows up as the failure of the step that writes into it.
void create_folders(const RunContext &run, std::initializer_list<LayoutFolder> folders);

// Makes the product's folder in ProgramData (the parent of the binaries folder) and the
// publisher's folder above it belong to administrators, before anything is written below them
// (Windows; nothing to do elsewhere). They hold the installer copy that the uninstall entry runs
// elevated, in a location where every user may create folders.
Outcome<> protect_shared_folders(const RunContext &run);

// The Users read-and-run grant on the install folder (Windows); nothing to grant elsewhere.
Outcome<> grant_permissions(const RunContext &run);

// What an uninstall removes, in its order. Each is done when there is nothing left to remove,
// so a run after a partial failure goes on where that one stopped. Folders are removed without
// following a link in them. A failure's status line names the folder.
// The application folder (the archive's folder below the install directory), only when its
// name is the product's: the install directory comes from the configuration file. Then the
// files that the record says the application archive put elsewhere in the install directory and
// that are still as recorded, the folders they leave empty, and the install directory itself
// when nothing is left in it and it has the publisher's name. What else the install directory
// holds (the publisher's other products, the user's files) stays.
Outcome<> remove_application_folder(const RunContext &run);
Outcome<> remove_folder(const RunContext &run, LayoutFolder folder);

} // namespace vesk::steps
