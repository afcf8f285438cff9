// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/archive/member_path.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vesk {

namespace {

bool is_ascii_letter(char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}

char ascii_upper(char character)
{
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A')
                                                : character;
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view upper)
{
    return text.size() == upper.size()
        && std::equal(text.begin(), text.end(), upper.begin(),
                      [](char a, char b) { return ascii_upper(a) == b; });
}

// Windows opens "name. . " as "name".
std::string_view without_trailing_dots_and_blanks(std::string_view component)
{
    while (!component.empty() && (component.back() == '.' || component.back() == ' '))
        component.remove_suffix(1);
    return component;
}

// Windows takes a name as a device when the part before the first dot, trailing blanks
// removed, is a device's name.
bool is_device_name(std::string_view component)
{
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    static constexpr std::array<std::string_view, 7> plain
        = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (std::string_view device : plain) {
        if (equals_ignoring_ascii_case(base, device))
            return true;
    }
    if (base.size() < 4
        || !(equals_ignoring_ascii_case(base.substr(0, 3), "COM")
             || equals_ignoring_ascii_case(base.substr(0, 3), "LPT")))
        return false;
    const std::string_view number = base.substr(3);
    // A digit, or superscript one, two or three in UTF-8.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9"
        || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// At most eight characters ending in "~" and digits, and an extension of at most three: the
// shape of the short names Windows gives to long ones.
bool looks_like_short_name(std::string_view component)
{
    const std::size_t dot = component.rfind('.');
    const std::string_view base = component.substr(0, dot);
    const std::string_view extension
        = dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    const std::size_t tilde = base.rfind('~');
    if (base.size() > 8 || extension.size() > 3 || tilde == std::string_view::npos
        || tilde + 1 == base.size())
        return false;
    return std::all_of(base.begin() + static_cast<std::ptrdiff_t>(tilde) + 1, base.end(),
                       [](char character) { return character >= '0' && character <= '9'; });
}

// Why a component cannot be a file name on Windows; empty when it can.
std::string objection_to(std::string_view component)
{
    for (char character : component) {
        const auto byte = static_cast<unsigned char>(character);
        if (character == ':')
            return "names a drive or a data stream";
        if (byte < 0x20 || std::string_view("<>\"|?*").find(character) != std::string_view::npos)
            return "holds a character that Windows does not allow in names";
    }
    if (is_device_name(component))
        return "names a device";
    if (looks_like_short_name(component))
        return "has the form of a short name that may stand for another file";
    return {};
}

// The stored name for a message: control characters escaped, so the line stays one line.
std::string printable(std::string_view name)
{
    std::string text;
    for (char character : name) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        } else {
            text += character;
        }
    }
    return text;
}

} // namespace

ConfinedPath confined_path(std::string_view stored_name)
{
    ConfinedPath result;
    bool at_start = true;
    std::size_t start = 0;
    while (start <= stored_name.size()) {
        std::size_t end = stored_name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = stored_name.size();
        std::string_view component
            = without_trailing_dots_and_blanks(stored_name.substr(start, end - start));
        start = end + 1;
        if (component.empty())
            continue; // "", "." and ".." as well as "..." and ". ."
        if (at_start) {
            at_start = false;
            // An absolute Windows name ("C:\dir\x") or a drive-relative one ("C:x").
            if (component.size() >= 2 && component[1] == ':' && is_ascii_letter(component[0])) {
                component = without_trailing_dots_and_blanks(component.substr(2));
                if (component.empty())
                    continue;
            }
        }
        const std::string objection = objection_to(component);
        if (!objection.empty()) {
            result.components.clear();
            result.refusal = "the member name \"" + printable(stored_name) + "\" " + objection;
            return result;
        }
        result.components.emplace_back(component);
    }
    return result;
}

} // namespace vesk
