// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// A ZIP file taken apart into its records, to be changed and written back. The archives of the
// layout tests start as real libzip output (no comment, no ZIP64, no data descriptors) and are
// then patched record by record: other offsets and sizes, shared or nested data, ZIP64 fields,
// data descriptors, a comment.

#include "support/files.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk::test {

inline std::uint64_t get_le(const std::string &bytes, std::size_t at, int width)
{
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value
            = (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

inline void put_le(std::string &bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.at(at + static_cast<std::size_t>(i)) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string le(std::uint64_t value, int width)
{
    std::string bytes(static_cast<std::size_t>(width), '\0');
    put_le(bytes, 0, value, width);
    return bytes;
}

struct ZipImage
{
    struct Local
    {
        std::string header; // fixed part, name and extra field
        std::string data;
        std::string descriptor;
        std::uint64_t offset = 0; // where the last layout put it
    };
    struct Central
    {
        std::string fixed; // the 46-byte fixed part as read; sizes and lengths are rewritten
        std::string name;
        std::string extra;
        std::string comment;
        std::uint64_t compressed = 0;
        std::uint64_t uncompressed = 0;
        std::uint64_t offset = 0;
        bool zip64 = false;
    };

    std::vector<Local> locals; // in file order
    std::vector<Central> central; // in directory order; entry i starts as local i
    std::string comment;
    bool zip64_end = false;

    static ZipImage read(const std::filesystem::path &path)
    {
        const std::string bytes = read_file(path);
        const std::size_t end = bytes.size() - 22;
        if (bytes.compare(end, 4, "PK\x05\x06") != 0)
            throw std::runtime_error("not plain libzip output: " + path.string());
        ZipImage image;
        const auto count = get_le(bytes, end + 10, 2);
        std::size_t at = get_le(bytes, end + 16, 4);
        for (std::uint64_t i = 0; i < count; ++i) {
            Central entry;
            entry.fixed = bytes.substr(at, 46);
            const auto name_length = get_le(bytes, at + 28, 2);
            const auto extra_length = get_le(bytes, at + 30, 2);
            const auto comment_length = get_le(bytes, at + 32, 2);
            entry.compressed = get_le(bytes, at + 20, 4);
            entry.uncompressed = get_le(bytes, at + 24, 4);
            entry.offset = get_le(bytes, at + 42, 4);
            entry.name = bytes.substr(at + 46, name_length);
            entry.extra = bytes.substr(at + 46 + name_length, extra_length);
            entry.comment = bytes.substr(at + 46 + name_length + extra_length, comment_length);
            at += 46 + name_length + extra_length + comment_length;

            Local local;
            const std::size_t header_size
                = 30 + get_le(bytes, entry.offset + 26, 2) + get_le(bytes, entry.offset + 28, 2);
            local.header = bytes.substr(entry.offset, header_size);
            local.data = bytes.substr(entry.offset + header_size, entry.compressed);
            local.offset = entry.offset;
            image.locals.push_back(std::move(local));
            image.central.push_back(std::move(entry));
        }
        return image;
    }

    // Where the local header of entry i's data starts (its fixed part, name and extra field).
    std::uint64_t data_offset(std::size_t i) const
    {
        return locals[i].offset + locals[i].header.size();
    }

    // CRC and sizes move from the local headers into descriptors after the data (flag bit 3).
    void add_data_descriptors()
    {
        for (std::size_t i = 0; i < locals.size(); ++i) {
            Local &local = locals[i];
            put_le(local.header, 6, get_le(local.header, 6, 2) | 0x8, 2);
            local.descriptor = "PK\x07\x08" + local.header.substr(14, 12);
            put_le(local.header, 14, 0, 4);
            put_le(local.header, 18, 0, 4);
            put_le(local.header, 22, 0, 4);
            put_le(central[i].fixed, 8, get_le(central[i].fixed, 8, 2) | 0x8, 2);
        }
        layout();
    }

    // Every directory entry with its values in a ZIP64 field, and a ZIP64 end record.
    void use_zip64()
    {
        for (Central &entry : central)
            entry.zip64 = true;
        zip64_end = true;
    }

    // Places the local records one after the other and points entry i at local i.
    void layout()
    {
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < locals.size(); ++i) {
            locals[i].offset = at;
            if (i < central.size())
                central[i].offset = at;
            at += locals[i].header.size() + locals[i].data.size() + locals[i].descriptor.size();
        }
    }

    std::string bytes() const
    {
        std::string out;
        for (const Local &local : locals)
            out += local.header + local.data + local.descriptor;
        const std::uint64_t directory_offset = out.size();
        for (const Central &entry : central) {
            std::string fixed = entry.fixed;
            std::string extra = entry.extra;
            if (entry.zip64) {
                for (std::size_t at : {20u, 24u, 42u})
                    put_le(fixed, at, 0xFFFFFFFF, 4);
                extra = le(0x0001, 2) + le(24, 2) + le(entry.uncompressed, 8)
                    + le(entry.compressed, 8) + le(entry.offset, 8) + extra;
            } else {
                put_le(fixed, 20, entry.compressed, 4);
                put_le(fixed, 24, entry.uncompressed, 4);
                put_le(fixed, 42, entry.offset, 4);
            }
            put_le(fixed, 28, entry.name.size(), 2);
            put_le(fixed, 30, extra.size(), 2);
            put_le(fixed, 32, entry.comment.size(), 2);
            out += fixed + entry.name + extra + entry.comment;
        }
        const std::uint64_t directory_size = out.size() - directory_offset;
        const std::uint64_t count = central.size();
        if (zip64_end) {
            const std::uint64_t record_offset = out.size();
            out += "PK\x06\x06" + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4)
                + le(count, 8) + le(count, 8) + le(directory_size, 8) + le(directory_offset, 8);
            out += "PK\x06\x07" + le(0, 4) + le(record_offset, 8) + le(1, 4);
            out += "PK\x05\x06" + le(0, 2) + le(0, 2) + le(0xFFFF, 2) + le(0xFFFF, 2)
                + le(0xFFFFFFFF, 4) + le(0xFFFFFFFF, 4);
        } else {
            out += "PK\x05\x06" + le(0, 2) + le(0, 2) + le(count, 2) + le(count, 2)
                + le(directory_size, 4) + le(directory_offset, 4);
        }
        out += le(comment.size(), 2) + comment;
        return out;
    }

    void write(const std::filesystem::path &path) const { write_file(path, bytes()); }
};

} // namespace vesk::test
