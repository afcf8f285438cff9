// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Writes the payload container that the launcher carries: the magic "KAX", then per entry its
// UTF-16LE name (backslash separators, zero-terminated), its 64-bit little-endian size and its
// bytes, then an empty name as end marker and a 64-bit trailer holding the trailer's own offset.
// The output depends only on the list and the files' bytes, so builds are reproducible.
//
// Usage: payload_pack <output> <list file>
// The list file holds pairs of lines: an entry name, then the file whose bytes it carries.
// Entry 0 must be the application library.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The launcher's entry-name buffer holds 1023 code units plus the terminator.
constexpr std::size_t max_name_units = 1023;
constexpr std::size_t copy_chunk = 1 << 20;

struct Entry
{
    std::string name;
    std::string file;
};

[[noreturn]] void fail(const std::string &message)
{
    std::cerr << "payload_pack: " << message << "\n";
    std::exit(1);
}

// Names arrive as UTF-8 from the build; an invalid sequence is refused rather than guessed at.
std::u16string to_utf16(const std::string &text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            length = 4;
        } else {
            fail("entry name is not valid UTF-8: " + text);
        }
        if (i + length > text.size())
            fail("entry name is not valid UTF-8: " + text);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                fail("entry name is not valid UTF-8: " + text);
            code = (code << 6) | (next & 0x3F);
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

void put_u64(std::ostream &out, std::uint64_t value)
{
    char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    out.write(bytes, 8);
}

void put_name(std::ostream &out, const std::u16string &name)
{
    for (char16_t unit : name) {
        const char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        out.write(bytes, 2);
    }
    out.write("\0\0", 2);
}

std::vector<Entry> read_list(const std::string &path)
{
    std::ifstream list(path);
    if (!list)
        fail("cannot read list file " + path);
    std::vector<Entry> entries;
    std::string name;
    std::string file;
    while (std::getline(list, name)) {
        if (!std::getline(list, file))
            fail("list file " + path + " ends after the name '" + name + "' without its file");
        entries.push_back({name, file});
    }
    return entries;
}

void check_names(const std::vector<Entry> &entries)
{
    if (entries.empty())
        fail("no entries: the payload needs the application library as entry 0");
    std::set<std::u16string> seen;
    for (const Entry &entry : entries) {
        const std::u16string name = to_utf16(entry.name);
        if (name.empty())
            fail("empty entry name (for file '" + entry.file + "')");
        if (name.find(u'\0') != std::u16string::npos)
            fail("entry name contains a zero character: " + entry.name);
        if (name.size() > max_name_units)
            fail("entry name longer than " + std::to_string(max_name_units)
                 + " UTF-16 units: " + entry.name);
        if (!seen.insert(name).second)
            fail("duplicate entry name: " + entry.name);
    }
}

std::uint64_t append_file(std::ostream &out, const std::string &path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        fail("cannot read file '" + path + "'");
    const auto size = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    put_u64(out, size);
    std::vector<char> buffer(copy_chunk);
    std::uint64_t left = size;
    while (left > 0) {
        const auto chunk = static_cast<std::streamsize>(std::min<std::uint64_t>(left, copy_chunk));
        if (!in.read(buffer.data(), chunk))
            fail("file '" + path + "' changed while it was read");
        out.write(buffer.data(), chunk);
        left -= static_cast<std::uint64_t>(chunk);
    }
    return size;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: payload_pack <output> <list file>\n"
                     "The list file holds pairs of lines: entry name, then file.\n";
        return 1;
    }
    const std::vector<Entry> entries = read_list(argv[2]);
    check_names(entries);

    // Written beside the target and renamed, so an interrupted run never leaves a payload that
    // looks complete to the build.
    const std::string output = argv[1];
    const std::string partial = output + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out)
            fail("cannot write '" + partial + "'");
        out.write("KAX", 3);
        for (const Entry &entry : entries) {
            put_name(out, to_utf16(entry.name));
            append_file(out, entry.file);
        }
        out.write("\0\0", 2);
        const auto trailer_offset = static_cast<std::uint64_t>(out.tellp());
        put_u64(out, trailer_offset);
        out.flush();
        if (!out)
            fail("cannot write '" + partial + "'");
    }
    if (std::rename(partial.c_str(), output.c_str()) != 0)
        fail("cannot rename '" + partial + "' to '" + output + "'");
    return 0;
}
