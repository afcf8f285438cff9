// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The reading side of a desktop entry, written from the Desktop Entry rules independently of
// the writer, and strict: whatever a conforming reader could take differently is refused
// (nullopt). Order of the rules: lines and groups, then the string escapes of a value, then
// the Exec quoting, then "%%".

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::test::desktop_entry {

using Groups = std::map<std::string, std::map<std::string, std::string>>;

// group -> key -> raw value. Every line ends with a line break; blanks around "=" are not part
// of the key or the value; a key appears once per group; comments and empty lines are skipped.
inline std::optional<Groups> parse_groups(std::string_view text)
{
    const auto is_blank = [](char c) {
        return c == ' ' || c == '\t';
    };
    Groups groups;
    std::string group;
    bool in_group = false;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3)
                return std::nullopt;
            group = std::string(line.substr(1, line.size() - 2));
            if (groups.count(group))
                return std::nullopt;
            groups[group];
            in_group = true;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!in_group || equals == std::string_view::npos)
            return std::nullopt;
        std::string_view key = line.substr(0, equals);
        while (!key.empty() && is_blank(key.back()))
            key.remove_suffix(1);
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && is_blank(value.front()))
            value.remove_prefix(1);
        if (key.empty() || !groups[group].emplace(key, value).second)
            return std::nullopt;
    }
    return groups;
}

// The escapes of a string value: \s, \n, \t, \r and \\; any other backslash is malformed.
inline std::optional<std::string> unescape_string_value(std::string_view value)
{
    std::string text;
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value[index] != '\\') {
            text += value[index];
            continue;
        }
        if (++index == value.size())
            return std::nullopt;
        switch (value[index]) {
        case 's':
            text += ' ';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return text;
}

// The arguments of an Exec value (after its string escapes): separated by spaces; an argument
// with a reserved character is a whole argument in double quotes, inside which the double
// quote, backtick, dollar sign and backslash carry a backslash; "%%" is a literal "%" and no
// other field code may appear.
inline std::optional<std::vector<std::string>> split_exec(std::string_view raw_value)
{
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    constexpr std::string_view escaped_in_quotes = "\"`$\\";
    const auto value = unescape_string_value(raw_value);
    if (!value)
        return std::nullopt;
    const std::string_view text = *value;
    std::vector<std::string> arguments;
    std::size_t index = 0;
    while (index < text.size()) {
        if (text[index] == ' ') {
            ++index;
            continue;
        }
        std::string argument;
        if (text[index] == '"') {
            for (++index;; ++index) {
                if (index == text.size())
                    return std::nullopt;
                const char c = text[index];
                if (c == '"')
                    break;
                if (c == '\\') {
                    if (++index == text.size()
                        || escaped_in_quotes.find(text[index]) == std::string_view::npos)
                        return std::nullopt;
                    argument += text[index];
                } else if (c == '`' || c == '$') {
                    return std::nullopt;
                } else {
                    argument += c;
                }
            }
            ++index;
            if (index < text.size() && text[index] != ' ')
                return std::nullopt;
        } else {
            while (index < text.size() && text[index] != ' ') {
                if (reserved.find(text[index]) != std::string_view::npos)
                    return std::nullopt;
                argument += text[index++];
            }
        }
        std::string expanded;
        for (std::size_t k = 0; k < argument.size(); ++k) {
            expanded += argument[k];
            if (argument[k] == '%') {
                if (k + 1 == argument.size() || argument[k + 1] != '%')
                    return std::nullopt;
                ++k;
            }
        }
        arguments.push_back(expanded);
    }
    return arguments;
}

} // namespace vesk::test::desktop_entry
