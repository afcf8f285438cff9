// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// How Windows splits a command line into arguments (CommandLineToArgvW and the C runtime),
// written from Microsoft's documented rules, independently of the code that quotes, so that
// tests and fuzz targets can split what we join on any OS:
// - argument 0, the program, ends at the next quote when it starts with one (no escapes),
//   otherwise at the first blank;
// - the others are separated by blanks outside quotes; 2n backslashes before a quote give n
//   backslashes and the quote opens or closes, 2n+1 give n backslashes and a literal quote;
//   backslashes before anything else are literal; "" inside quotes is a literal quote.

#include <string>
#include <string_view>
#include <vector>

namespace vesk::test {

template<class Char>
std::vector<std::basic_string<Char>> split_windows_command_line(std::basic_string_view<Char> line)
{
    const auto is_blank = [](Char c) {
        return c == Char(' ') || c == Char('\t');
    };
    std::vector<std::basic_string<Char>> arguments;
    std::size_t index = 0;

    std::basic_string<Char> program;
    if (index < line.size() && line[index] == Char('"')) {
        ++index;
        while (index < line.size() && line[index] != Char('"'))
            program += line[index++];
        if (index < line.size())
            ++index;
    } else {
        while (index < line.size() && !is_blank(line[index]))
            program += line[index++];
    }
    arguments.push_back(program);

    while (true) {
        while (index < line.size() && is_blank(line[index]))
            ++index;
        if (index == line.size())
            return arguments;
        std::basic_string<Char> argument;
        bool quoted = false;
        while (index < line.size() && (quoted || !is_blank(line[index]))) {
            std::size_t backslashes = 0;
            while (index < line.size() && line[index] == Char('\\')) {
                ++backslashes;
                ++index;
            }
            if (index < line.size() && line[index] == Char('"')) {
                argument.append(backslashes / 2, Char('\\'));
                if (backslashes % 2 == 1) {
                    argument += Char('"');
                } else if (quoted && index + 1 < line.size() && line[index + 1] == Char('"')) {
                    argument += Char('"');
                    ++index;
                } else {
                    quoted = !quoted;
                }
                ++index;
            } else {
                argument.append(backslashes, Char('\\'));
                if (index < line.size() && (quoted || !is_blank(line[index])))
                    argument += line[index++];
            }
        }
        arguments.push_back(argument);
    }
}

} // namespace vesk::test
