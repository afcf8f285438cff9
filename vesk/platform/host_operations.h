// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The operations behind the host Platform, one group per source file so that CMake picks the
// file of each group per OS (registry_windows.cpp or registry_unsupported.cpp, ...). The text
// builders at the end are pure and compiled on every OS, so their tests run natively too.

#include "vesk/platform/platform.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::platform::host {

// registry_*.cpp
Result write_registry_values(const std::string &key_path, const std::vector<RegistryValue> &values);
std::optional<std::vector<RegistryValue>> read_registry_values(
    const std::string &key_path, const std::vector<std::string> &names);
Result delete_registry_key(const std::string &key_path);

// shortcuts_*.cpp
Result create_shell_link(const ShellLink &link);
Result write_desktop_entry(const DesktopEntry &entry);

// processes_*.cpp
ProcessResult run_process(const std::string &program, const std::vector<std::string> &arguments);
Result start_detached(const std::string &program, const std::vector<std::string> &arguments);
Result shell_open(const std::string &path);
std::optional<std::string> find_program(const std::string &name);

// program_stop_*.cpp
Result stop_program(const std::string &executable_path);

// security_*.cpp
Result restrict_to_administrators(const std::string &directory, bool below);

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
