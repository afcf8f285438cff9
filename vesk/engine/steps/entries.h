// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Where the system lists the product: the uninstall entry and the all-users shell links
// (Windows), the desktop entries (Linux). Written by an installation and an update, removed by
// an uninstallation.

#include "vesk/engine/core/outcome.h"
#include "vesk/engine/run/run_context.h"

namespace vesk::steps {

// The uninstall entry of Windows' list of programs. An update keeps the date of the first
// installation.
enum class InstallDate { write, keep };
Outcome<> write_uninstall_entry(const RunContext &run, InstallDate install_date);
// The all-users shell links (Windows); per-user ones of the product are removed first.
Outcome<> create_start_menu_shortcut(const RunContext &run);
Outcome<> create_desktop_shortcut(const RunContext &run);
// The desktop entries (Linux), with the installer copy's Update and Uninstall actions.
enum class DesktopEntry { start_menu, desktop };
Outcome<> write_desktop_entry(const RunContext &run, DesktopEntry which);

// The desktop shell links (Windows), all users' then the user's own.
Outcome<> remove_desktop_shortcuts(const RunContext &run);
// The Start Menu folders (Windows), all users' then the user's own; the second only after the
// first is gone.
Outcome<> remove_start_menu_shortcuts(const RunContext &run);
// The uninstall entry (Windows); one already gone only warns.
Outcome<> remove_uninstall_entry(const RunContext &run);
// A desktop entry (Linux).
Outcome<> remove_desktop_entry(const RunContext &run, DesktopEntry which);

} // namespace vesk::steps
