// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Where the members of a ZIP file lie, as its directory records say. libzip reads members but
// does not tell where their data is; the extraction needs that to refuse archives whose members
// share or overlap their data (a few kilobytes that would expand to gigabytes). Only the
// records are read here; the caller checks the result against libzip's own view of the archive
// so that both describe the same members. No Qt, so fuzzers and the Windows tree can build it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesk::zip_layout {

// Reads exactly `size` bytes at `offset` into `data`; false when they cannot all be read.
using ReadAt = std::function<bool(std::uint64_t offset, void *data, std::size_t size)>;

struct MemberRecord
{
    std::string name; // the stored bytes
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_header_offset = 0;
};

struct Layout
{
    std::vector<MemberRecord> members; // in central directory order
    std::uint64_t central_directory_offset = 0;
    std::uint64_t central_directory_size = 0;
};

// The end record (exactly one plausible one in the file's tail, else the archive is ambiguous),
// the ZIP64 end record when its locator is there, and every central directory entry with its
// ZIP64 values. Throws std::runtime_error for anything malformed or ambiguous.
Layout read_layout(std::uint64_t file_size, const ReadAt &read_at);

// Reads every member's local header and checks that each member's extent (the local header with
// its name and extra fields, then the compressed data) ends before the central directory and
// that no two extents overlap. Throws std::runtime_error naming the first fault.
void check_extents(const Layout &layout, const ReadAt &read_at);

// a + b; throws std::overflow_error mentioning `what` when the sum does not fit.
std::uint64_t add_checked(std::uint64_t a, std::uint64_t b, const char *what);

} // namespace vesk::zip_layout
