// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The member manifest of a published archive: "<archive>.manifest.json" beside it, one JSON
// object that says, for every member, its stored name, its uncompressed size and SHA-256, and
// where its bytes (local header, compressed data and data descriptor) lie in the archive:
//
//   {"format": 1,
//    "archive_size": 209716212,
//    "central_directory": {"offset": 209700000, "length": 16212},
//    "members": [{"name": "models/a.bin", "size": 1048576,
//                 "sha256": "9f2c…", "offset": 0, "length": 1048622}, ...]}
//
// The manifest's own size and SHA-256 are in the signed versions file, in the archive's record
// (release_integrity.h, MANIFEST). An updater that has both can fetch only the members that
// changed, with range requests. Outside input: capped in size before it is parsed, every name
// through the extraction's name rules (member_path.h), every range inside the archive's
// recorded size. No Qt.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::release {

// A manifest is a few hundred bytes per member; anything larger is refused before parsing.
inline constexpr std::uint64_t kMaxManifestBytes = 4 * 1024 * 1024;
inline constexpr int kManifestFormat = 1;

struct ByteRange
{
    std::uint64_t offset = 0;
    std::uint64_t length = 0;

    std::uint64_t end() const { return offset + length; }
    bool operator==(const ByteRange &) const = default;
};

struct ManifestMember
{
    std::string name; // as stored; a name ending in "/" is a folder
    std::uint64_t size = 0; // uncompressed
    std::string sha256; // of the uncompressed bytes, 64 lower-case hex digits
    ByteRange range; // local header, data and data descriptor in the archive

    bool is_folder() const { return !name.empty() && name.back() == '/'; }
    bool operator==(const ManifestMember &) const = default;
};

struct MemberManifest
{
    std::uint64_t archive_size = 0;
    ByteRange central_directory; // up to the end of the archive
    std::vector<ManifestMember> members; // in archive order

    bool operator==(const MemberManifest &) const = default;
};

// The manifest's path for an archive's path ("models_1.1.0.zip.manifest.json").
std::string manifest_path_of(const std::string &archive_path);

// The JSON text of a manifest (compact, one line, members in order).
std::string write_member_manifest(const MemberManifest &manifest);

// Reads a manifest for an archive whose recorded size is archive_size. Throws
// std::runtime_error, naming the fault, for text longer than kMaxManifestBytes (before it is
// parsed), anything that is not the format above, a name that the extraction would refuse or
// that two members share, a digest that is not 64 hex digits, a range that leaves the archive
// or overlaps another or the central directory, or an archive size other than archive_size.
MemberManifest read_member_manifest(std::string_view text, std::uint64_t archive_size);

} // namespace vesk::release
