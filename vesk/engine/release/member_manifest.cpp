// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/release/member_manifest.h"

#include "vesk/engine/archive/member_path.h"
#include "vesk/engine/release/release_signature.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace vesk::release {

namespace {

using json = nlohmann::json;

// Looks up a required key; the `where` prefix names the object in the error, for example "member
// \"a.bin\" has no \"size\"".
const json &member_of(const json &object, const char *key, const std::string &where)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw std::runtime_error(where + " has no \"" + key + "\"");
    return *found;
}

std::uint64_t number_of(const json &object, const char *key, const std::string &where)
{
    const json &value = member_of(object, key, where);
    // Negative numbers, fractions and strings are refused; only JSON unsigned integers pass.
    if (!value.is_number_unsigned())
        throw std::runtime_error(where + ": \"" + key + "\" is not a whole number");
    return value.get<std::uint64_t>();
}

ByteRange range_of(const json &object, const std::string &where, std::uint64_t archive_size)
{
    // Both fields are required whole numbers before any range check is made.
    const ByteRange range {number_of(object, "offset", where), number_of(object, "length", where)};
    // A zero length is refused. The end is checked as length > archive_size - offset so offset +
    // length cannot overflow. For example, with an archive of 100 bytes, offset 90 and length 20
    // fails because 20 > 10, and offset 100 fails for any length.
    if (range.length == 0 || range.offset > archive_size
        || range.length > archive_size - range.offset)
        throw std::runtime_error(where + ": the range " + std::to_string(range.offset) + "+"
                                 + std::to_string(range.length) + " is outside the archive of "
                                 + std::to_string(archive_size) + " bytes");
    return range;
}

} // namespace

std::string manifest_path_of(const std::string &archive_path)
{
    return archive_path + ".manifest.json";
}

std::string write_member_manifest(const MemberManifest &manifest)
{
    // nlohmann::json sorts object keys by default, so each member's keys are written
    // alphabetically, while the members keep their vector order.
    json members = json::array();
    for (const ManifestMember &member : manifest.members)
        members.push_back({{"name", member.name},
                           {"size", member.size},
                           {"sha256", member.sha256},
                           {"offset", member.range.offset},
                           {"length", member.range.length}});
    const json document = {{"format", kManifestFormat},
                           {"archive_size", manifest.archive_size},
                           {"central_directory",
                            {{"offset", manifest.central_directory.offset},
                             {"length", manifest.central_directory.length}}},
                           {"members", std::move(members)}};
    // dump() with no indent gives a single compact line; the newline ends the file.
    return document.dump() + "\n";
}

MemberManifest read_member_manifest(std::string_view text, std::uint64_t archive_size)
{
    // The size cap applies to the raw text before parsing, so an oversized manifest costs no
    // parsing time.
    if (text.size() > kMaxManifestBytes)
        throw std::runtime_error("the manifest is larger than " + std::to_string(kMaxManifestBytes)
                                 + " bytes");
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception &error) {
        // Parse errors are turned into std::runtime_error, so callers catch one exception type for
        // every fault.
        throw std::runtime_error(std::string("the manifest is not JSON: ") + error.what());
    }
    if (!document.is_object())
        throw std::runtime_error("the manifest is not a JSON object");
    if (number_of(document, "format", "the manifest") != kManifestFormat)
        throw std::runtime_error("the manifest has an unknown format");

    MemberManifest manifest;
    manifest.archive_size = number_of(document, "archive_size", "the manifest");
    // A manifest made for another archive, or a different build of it, is caught here before any
    // range is trusted.
    if (manifest.archive_size != archive_size)
        throw std::runtime_error("the manifest describes an archive of "
                                 + std::to_string(manifest.archive_size) + " bytes, not "
                                 + std::to_string(archive_size));
    const json &directory = member_of(document, "central_directory", "the manifest");
    if (!directory.is_object())
        throw std::runtime_error("the manifest's central directory is not an object");
    manifest.central_directory = range_of(directory, "the central directory", archive_size);
    // The central directory must end exactly at the last byte. With archive_size 100, a directory
    // at 84+16 passes, while 84+15 is refused.
    if (manifest.central_directory.end() != archive_size)
        throw std::runtime_error("the central directory does not end the archive");

    const json &members = member_of(document, "members", "the manifest");
    if (!members.is_array())
        throw std::runtime_error("the manifest's members are not a list");
    std::set<std::string> paths;
    for (const json &entry : members) {
        if (!entry.is_object())
            throw std::runtime_error("a member of the manifest is not an object");
        const json &name = member_of(entry, "name", "a member");
        // An empty name is refused before confined_path is called.
        if (!name.is_string() || name.get_ref<const std::string &>().empty())
            throw std::runtime_error("a member's name is not a text");
        ManifestMember member;
        member.name = name.get<std::string>();
        const std::string where = "member \"" + member.name + "\"";
        // The same rules as the extraction: a name it would refuse is refused here.
        const ConfinedPath path = confined_path(member.name);
        if (path.refused())
            throw std::runtime_error(where + ": " + path.refusal);
        if (path.components.empty())
            throw std::runtime_error(where + " names no file");
        // Duplicates are judged on the joined components rather than the raw name. Two spellings
        // that confined_path reduces to the same components therefore count as the same member.
        std::string joined;
        for (const std::string &component : path.components)
            joined += (joined.empty() ? "" : "/") + component;
        if (!paths.insert(joined).second)
            throw std::runtime_error(where + " is listed twice");
        member.size = number_of(entry, "size", where);
        const json &digest = member_of(entry, "sha256", where);
        if (!digest.is_string() || !is_sha256_hex(digest.get_ref<const std::string &>()))
            throw std::runtime_error(where + ": the SHA-256 is not 64 lower-case hex digits");
        member.sha256 = digest.get<std::string>();
        member.range = range_of(entry, where, archive_size);
        manifest.members.push_back(std::move(member));
    }

    // No two ranges share a byte, and none reaches the central directory.
    std::vector<ByteRange> ranges;
    for (const ManifestMember &member : manifest.members)
        ranges.push_back(member.range);
    // Sorted by offset, each range only has to end at or before the next one starts. The last
    // range is compared with the central directory's offset instead. For example, 0+10, 10+5 and a
    // directory at 15 pass, while 0+11 would fail. Two ranges with the same offset always fail,
    // because no length is zero.
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange &a, const ByteRange &b) { return a.offset < b.offset; });
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const std::uint64_t next
            = i + 1 < ranges.size() ? ranges[i + 1].offset : manifest.central_directory.offset;
        if (ranges[i].end() > next)
            throw std::runtime_error("the ranges of the manifest's members overlap");
    }
    return manifest;
}

} // namespace vesk::release
