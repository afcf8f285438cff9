// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"

namespace vesk::platform::host {

std::string quote_windows_argument(std::string_view argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);

    // Backslashes are literal unless a quote follows them: before an embedded quote and before
    // the closing quote each one must be doubled.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char character : argument) {
        if (character == '\\') {
            ++backslashes;
            continue;
        }
        if (character == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += character;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string windows_command_line(std::string_view program,
                                 const std::vector<std::string> &arguments)
{
    // Argument 0 ends at the next quote and knows no escapes; a Windows path holds no quote.
    std::string command_line;
    command_line.reserve(program.size() + 2);
    command_line.push_back('"');
    command_line.append(program);
    command_line.push_back('"');
    for (const auto &argument : arguments) {
        command_line.push_back(' ');
        command_line.append(quote_windows_argument(argument));
    }
    return command_line;
}

} // namespace vesk::platform::host
