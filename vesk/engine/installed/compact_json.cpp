// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/installed/compact_json.h"

#include <cstdint>
#include <stdexcept>

namespace vesk {
namespace {

void append_unicode_escape(std::string &out, std::uint32_t unit)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(unit >> shift) & 0xF];
}

// Decodes one UTF-8 sequence starting at index; the library only hands over valid UTF-8, but
// a malformed sequence must not read past the end.
std::uint32_t next_code_point(const std::string &text, std::size_t &index)
{
    const auto lead = static_cast<unsigned char>(text[index]);
    int length = 1;
    std::uint32_t code = lead;
    // The lead byte sets the sequence length and keeps only its payload bits: 0xF0 and up gives 4
    // bytes and 3 bits, 0xE0 and up gives 3 bytes and 4 bits, 0xC0 and up gives 2 bytes and 5
    // bits; any other byte is taken alone as its own value.
    if (lead >= 0xF0) {
        length = 4;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        code = lead & 0x1F;
    }
    // The length is checked before any continuation byte is read; a sequence cut off at the end,
    // such as E2 82, throws std::invalid_argument, and that exception leaves to_compact_ascii_json
    // uncaught.
    if (index + length > text.size())
        throw std::invalid_argument("truncated UTF-8 sequence");
    // Each continuation byte adds its low 6 bits. For E2 82 AC, the lead gives 0x2, then (0x2 <<
    // 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
    for (int i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[index + i]) & 0x3F);
    index += length;
    return code;
}

void write_string(std::string &out, const std::string &text)
{
    out += '"';
    for (std::size_t index = 0; index < text.size();) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x80) {
            ++index;
            switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (byte < 0x20)
                    append_unicode_escape(out, byte);
                else
                    out += static_cast<char>(byte);
            }
            continue;
        }
        const std::uint32_t code = next_code_point(text, index);
        // Code points beyond U+FFFF become a UTF-16 surrogate pair; for U+1F600 the offset is
        // 0xF600, the high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 =
        // 0xDE00.
        if (code > 0xFFFF) {
            const std::uint32_t offset = code - 0x10000;
            append_unicode_escape(out, 0xD800 + (offset >> 10));
            append_unicode_escape(out, 0xDC00 + (offset & 0x3FF));
        } else {
            append_unicode_escape(out, code);
        }
    }
    out += '"';
}

void write_value(std::string &out, const nlohmann::ordered_json &value)
{
    // ordered_json keeps insertion order, so members come out in the order they were read or set,
    // and nested values are written recursively by the same rules.
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : value.items()) {
            if (!first)
                out += ", ";
            first = false;
            write_string(out, key);
            out += ": ";
            write_value(out, member);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto &element : value) {
            if (!first)
                out += ", ";
            first = false;
            write_value(out, element);
        }
        out += ']';
    } else if (value.is_string()) {
        write_string(out, value.get_ref<const std::string &>());
    } else {
        // Numbers, booleans and null are ASCII already.
        out += value.dump();
    }
}

} // namespace

std::string to_compact_ascii_json(const nlohmann::ordered_json &value)
{
    std::string out;
    write_value(out, value);
    return out;
}

} // namespace vesk
