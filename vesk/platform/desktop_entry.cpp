// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"

#include <string_view>

namespace vesk::platform::host {

namespace {

// Characters that make an Exec argument need quotes.
constexpr std::string_view reserved_exec_characters = " \t\n\"'\\><~|&;$*?#()`";
// Characters that must carry a backslash inside a quoted Exec argument.
constexpr std::string_view escaped_in_quotes = "\"`$\\";

// Walks the text one encoded character at a time. The lead byte gives the length (1 to 4) and the
// first payload bits, and each continuation byte must match 10xxxxxx and adds six more bits. For
// example 0xC3 0xA9 gives (0x03 << 6) | 0x29 = 0xE9 and is accepted; 0xC0 0x80 decodes to 0, below
// the 0x80 minimum for two bytes, and is refused as overlong.
bool is_valid_utf8(std::string_view text)
{
    std::size_t index = 0;
    while (index < text.size()) {
        const auto lead = static_cast<unsigned char>(text[index]);
        std::size_t length = 0;
        char32_t code_point = 0;
        if (lead < 0x80) {
            length = 1;
            code_point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code_point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code_point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code_point = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before any continuation byte
        // past the end is read.
        if (index + length > text.size())
            return false;
        for (std::size_t offset = 1; offset < length; ++offset) {
            const auto continuation = static_cast<unsigned char>(text[index + offset]);
            if ((continuation & 0xC0) != 0x80)
                return false;
            code_point = (code_point << 6) | (continuation & 0x3F);
        }
        // Indexed by length. Entry 0 is unused and entry 1 is 0, so single bytes always pass this
        // bound. Values above 0x10FFFF and the surrogate range are refused too.
        constexpr char32_t smallest_for_length[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code_point < smallest_for_length[length] || code_point > 0x10FFFF
            || (code_point >= 0xD800 && code_point <= 0xDFFF))
            return false;
        index += length;
    }
    return true;
}

// The escapes of a "string" value; nullopt for control characters that have none.
std::optional<std::string> escape_string_value(std::string_view text)
{
    // Invalid UTF-8 yields nullopt just as an unrepresentable control character does, so callers
    // deal with a single failure case.
    if (!is_valid_utf8(text))
        return std::nullopt;
    std::string escaped;
    escaped.reserve(text.size());
    for (const char character : text) {
        switch (character) {
        case ' ':
            // Readers skip the blanks after "=": a leading space survives only as its escape.
            escaped += escaped.empty() ? "\\s" : " ";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            // Any other byte below 0x20, and DEL, has no escape in a string value, so the whole
            // value is refused rather than written with it.
            if (static_cast<unsigned char>(character) < 0x20 || character == 0x7F)
                return std::nullopt;
            escaped += character;
        }
    }
    return escaped;
}

} // namespace

std::optional<std::string> quote_desktop_exec_argument(std::string_view argument)
{
    // Launchers expand field codes even inside quotes, so a literal "%" is always doubled.
    const bool needs_quotes = argument.empty()
        || argument.find_first_of(reserved_exec_characters) != std::string_view::npos;
    std::string quoted;
    if (needs_quotes)
        quoted += '"';
    for (const char character : argument) {
        if (character == '%') {
            quoted += "%%";
            continue;
        }
        // Outside quotes no backslash is ever added, since any character that would need one has
        // already forced quotes.
        if (needs_quotes && escaped_in_quotes.find(character) != std::string_view::npos)
            quoted += '\\';
        quoted += character;
    }
    if (needs_quotes)
        quoted += '"';
    // The string-value escapes apply first when the file is read, hence last here: a literal
    // backslash in a quoted argument ends up as four backslashes in the file.
    return escape_string_value(quoted);
}

// Builds the launcher entry key by key. At the first failure a message goes into error and the
// result is nullopt; error is written only in that case.
std::optional<std::string> desktop_entry_text(const DesktopEntry &entry, std::string &error)
{
    std::string text;
    // Adds one key=value line. An optional key with an empty value is left out, and a value that
    // escape_string_value refuses fails with a message naming the key.
    const auto add = [&](std::string_view key, std::string_view value, bool optional) {
        if (optional && value.empty())
            return true;
        const auto escaped = escape_string_value(value);
        if (!escaped) {
            error = std::string("The desktop entry's ") + std::string(key)
                + " holds characters that a desktop entry cannot represent.";
            return false;
        }
        text += std::string(key) + "=" + *escaped + "\n";
        return true;
    };
    // Writes one Exec line: the program, then the argument only if it is not empty. An empty
    // program fails, even though quoting it alone would succeed.
    const auto add_exec = [&](std::string_view program, std::string_view argument) {
        const auto quoted_program = quote_desktop_exec_argument(program);
        const auto quoted_argument = quote_desktop_exec_argument(argument);
        if (program.empty() || !quoted_program || !quoted_argument) {
            error = "The desktop entry's command " + std::string(program)
                + " cannot be represented in a desktop entry.";
            return false;
        }
        text += "Exec=" + *quoted_program;
        if (!argument.empty())
            text += " " + *quoted_argument;
        text += "\n";
        return true;
    };

    text += "[Desktop Entry]\nType=Application\nVersion=1.4\n";
    // The name is the one required value: without it no text is returned, although the header has
    // already been started.
    if (entry.name.empty()) {
        error = "The desktop entry has no name.";
        return std::nullopt;
    }
    // The || chain stops at the first failing key, so error describes that key and no later key is
    // tried.
    if (!add("Name", entry.name, false) || !add("Comment", entry.comment, true)
        || !add_exec(entry.exec, {}) || !add("Icon", entry.icon, true)
        || !add("Path", entry.working_directory, true))
        return std::nullopt;
    text += "Terminal=false\nCategories=Graphics;\n";
    // Without an installer path the entry has no actions. With one, both actions run the installer
    // with update or uninstall as its single argument.
    if (entry.installer_path.empty())
        return text;

    // Each name listed here has its own [Desktop Action ...] group, which the lines below add in
    // the same order.
    text += "Actions=Update;Uninstall;\n";
    text += "\n[Desktop Action Update]\nName=Update\n";
    if (!add_exec(entry.installer_path, "update"))
        return std::nullopt;
    text += "\n[Desktop Action Uninstall]\nName=Uninstall\n";
    if (!add_exec(entry.installer_path, "uninstall"))
        return std::nullopt;
    return text;
}

} // namespace vesk::platform::host
