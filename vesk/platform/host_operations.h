// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The text builders behind the host Platform's operations: pure, and compiled on every OS, so
// that their tests run natively too.

#include "vesk/platform/platform.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform::host {

// windows_command_line.cpp: one argument quoted so that CommandLineToArgvW (and the C runtime)
// gives it back unchanged.
std::string quote_windows_argument(std::string_view argument);
// The whole command line: the program in quotes (argument 0 takes no backslash escapes), then
// every argument quoted as above, separated by blanks.
std::string windows_command_line(std::string_view program,
                                 const std::vector<std::string> &arguments);

// desktop_entry.cpp: one Exec argument, quoted by the Desktop Entry rules and then escaped as a
// string value; nullopt for a text that no desktop entry can hold (control characters).
std::optional<std::string> quote_desktop_exec_argument(std::string_view argument);
// The whole file; nullopt (with the reason in `error`) when a field cannot be represented.
std::optional<std::string> desktop_entry_text(const DesktopEntry &entry, std::string &error);

} // namespace vesk::platform::host
