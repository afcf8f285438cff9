// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What the versions file says about the integrity of a release, beside the per-OS version
// lists that it has always held (readers that know only those lists ignore this key):
//
//   INTEGRITY:
//     SERIAL: 7                     # grows by one with every publication into the tree
//     EXPIRES: "2027-03-17T08:00:00Z"  # UTC; after it the file is no longer current
//     ARCHIVES:
//       "application/1.1.0/Linux/qilm_1.1.0.zip":
//         SIZE: 73519               # bytes
//         SHA256: "9f2c…"           # 64 lower-case hex digits
//         UNCOMPRESSED_SIZE: 181204 # bytes of its members once extracted
//         MANIFEST:                 # the archive's member manifest (member_manifest.h)
//           SIZE: 21402
//           SHA256: "0b7e…"
//
// Archives are keyed by their path relative to the tree root, which is also their path below
// the server's base URL. The file's detached signature is "versions.yaml.sig" beside it (see
// release_signature.h). The release tool writes this section and the installer reads it with
// the same code. No Qt.
//
// EXPIRES answers a server that keeps offering an old, properly signed file (a freeze): a
// publisher re-signs the current release before it expires, and an installer with a release
// key refuses the file once it has. Installers that know only SERIAL and ARCHIVES ignore it.
//
// MANIFEST is optional: the manifest lies beside the archive ("<archive>.manifest.json"), and
// readers that know only SIZE and SHA256 ignore the key.
//
// UNCOMPRESSED_SIZE is optional too (files published before it existed have none; readers that
// do not know it ignore it): the sum of the sizes its members declare, what an extraction
// writes. The installer checks the free space for it before fetching anything.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace YAML {
class Node;
class Emitter;
} // namespace YAML

namespace vesk::release {

inline constexpr const char *INTEGRITY_KEY = "INTEGRITY";
inline constexpr const char *SERIAL_KEY = "SERIAL";
inline constexpr const char *EXPIRES_KEY = "EXPIRES";
inline constexpr const char *ARCHIVES_KEY = "ARCHIVES";
inline constexpr const char *SIZE_KEY = "SIZE";
inline constexpr const char *SHA256_KEY = "SHA256";
inline constexpr const char *MANIFEST_KEY = "MANIFEST";
inline constexpr const char *UNCOMPRESSED_SIZE_KEY = "UNCOMPRESSED_SIZE";

struct FileRecord
{
    std::uint64_t size = 0;
    std::string sha256; // 64 lower-case hex digits

    bool operator==(const FileRecord &) const = default;
};

struct ArchiveRecord
{
    std::uint64_t size = 0;
    std::string sha256; // 64 lower-case hex digits
    std::optional<FileRecord> manifest; // none for an archive published without one
    // Bytes of its members once extracted; none for an archive published without it.
    std::optional<std::uint64_t> uncompressed_size = std::nullopt;

    bool operator==(const ArchiveRecord &) const = default;
};

struct ReleaseIntegrity
{
    std::optional<std::uint64_t> serial; // none in a file published before serials existed
    // Seconds since 1970, UTC; none in a file published before expiry times existed.
    std::optional<std::int64_t> expires;
    std::map<std::string, ArchiveRecord> archives; // by path relative to the tree root

    // The record of an archive; null when the file has none.
    const ArchiveRecord *find(const std::string &relative_path) const;
};

// The integrity section of a parsed versions file: empty when the file has none. Throws
// std::runtime_error when the section is there but malformed (a serial or size that is not a
// plain decimal number, a digest that is not 64 hex digits, a record that is not a mapping).
ReleaseIntegrity read_release_integrity(const YAML::Node &document);

// "2027-03-17T08:00:00Z" for a time in seconds since 1970 (UTC), years 1970 to 9999.
std::string format_utc_time(std::int64_t seconds);
// The time that format_utc_time wrote; nullopt for any other text (other forms of ISO 8601,
// offsets other than Z, fractions, impossible dates like February 30).
std::optional<std::int64_t> parse_utc_time(std::string_view text);

// Why a release whose records expire at `expires` is not current at system_now, or nullopt
// when it is. A clock before build_time (the installer cannot run before it was built) counts
// as build_time, so a clock set far back does not make expired metadata current again.
std::optional<std::string> expiry_refusal(std::int64_t expires, std::int64_t system_now,
                                          std::int64_t build_time);

// Writes the section as the next key and value of a mapping being emitted; plain numbers,
// double-quoted strings, no anchors or aliases.
void emit_release_integrity(YAML::Emitter &out, const ReleaseIntegrity &integrity);

} // namespace vesk::release
