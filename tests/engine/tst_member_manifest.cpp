// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The member manifest as outside input: what the reader accepts, and each limit it refuses on
// (size before parsing, names, ranges, digests), plus its record in the versions file.

#include "vesk/engine/release/member_manifest.h"
#include "vesk/engine/release/release_integrity.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace vesk::release;

namespace {

// Sixty-four lower-case hex digits, the only shape the reader accepts for a sha256 field, so rows
// that change something else are not refused for the digest.
const std::string kDigest(64, 'a');

// Ranges are {offset, length} and leave no gaps: 0–49, 50–449, 450–899, then the directory at
// 900–999 ends the 1000-byte archive, so any byte more in a member overlaps or overflows.
MemberManifest sample()
{
    MemberManifest manifest;
    manifest.archive_size = 1000;
    manifest.central_directory = {900, 100};
    manifest.members = {{"models/", 0, kDigest, {0, 50}},
                        {"models/a.bin", 300, kDigest, {50, 400}},
                        {"models/b.bin", 10, std::string(64, 'b'), {450, 450}}};
    return manifest;
}

// Returns the runtime_error text, or an empty string when the text is read; an empty result holds
// no reason, so every row's find check fails and the test reports it.
std::string what_refuses(const std::string &text, std::uint64_t archive_size = 1000)
{
    try {
        read_member_manifest(text, archive_size);
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    return {};
}

TEST(MemberManifest, WhatIsWrittenReadsBackTheSame)
{
    const MemberManifest manifest = sample();
    // Reading needs the real archive size, 1000 here, to match the one recorded.
    EXPECT_EQ(read_member_manifest(write_member_manifest(manifest), 1000), manifest);
    EXPECT_EQ(manifest_path_of("models/1.1.0/Linux/models_1.1.0.zip"),
              "models/1.1.0/Linux/models_1.1.0.zip.manifest.json");
}

TEST(MemberManifest, EachFaultIsRefusedWithItsReason)
{
    // Each row changes one field of a fresh sample, so the refusal can only come from that fault.
    const struct
    {
        const char *label;
        std::function<void(MemberManifest &)> change;
        std::string reason;
    } rows[] = {
        {"a name the extraction refuses",
         [](MemberManifest &m) { m.members[1].name = "models/CON"; }, "member \"models/CON\": "},
        {"a name that leaves nothing", [](MemberManifest &m) { m.members[1].name = "../"; },
         "names no file"},
        {"two names for one file", [](MemberManifest &m) { m.members[2].name = "models/./a.bin"; },
         "is listed twice"},
        {"a range past the archive",
         [](MemberManifest &m) {
             // 450 + 551 = 1001, one byte past the 1000-byte archive.
             m.members[2].range = {450, 551};
         },
         "is outside the archive"},
        {"a range that wraps around",
         [](MemberManifest &m) {
             // 450 plus this length wraps past 2^64 to 439, which lies inside the archive, so the
             // reader must catch the overflow itself.
             m.members[2].range = {450, ~std::uint64_t {0} - 10};
         },
         "is outside the archive"},
        {"an empty range",
         [](MemberManifest &m) {
             // A zero length is refused the same way as a range past the end.
             m.members[2].range = {450, 0};
         },
         "is outside the archive"},
        {"overlapping members",
         [](MemberManifest &m) {
             // a.bin would now end at 451, one byte into b.bin at 450.
             m.members[1].range = {50, 401};
         },
         "overlap"},
        {"a member reaching the directory",
         [](MemberManifest &m) {
             // b.bin would end at 901, one byte into the directory at 900.
             m.members[2].range = {450, 451};
         },
         "overlap"},
        {"another archive's size", [](MemberManifest &m) { m.archive_size = 999; }, "not 1000"},
        {"a directory short of the end",
         [](MemberManifest &m) {
             // 900 + 99 = 999, one byte short of the 1000-byte end.
             m.central_directory = {900, 99};
         },
         "does not end the archive"},
        {"an upper-case digest",
         [](MemberManifest &m) { m.members[0].sha256 = std::string(64, 'A'); },
         "not 64 lower-case hex digits"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        MemberManifest manifest = sample();
        row.change(manifest);
        // Only reading is inside the try, so writing must not throw on any of these faults.
        const std::string refusal = what_refuses(write_member_manifest(manifest));
        EXPECT_NE(refusal.find(row.reason), std::string::npos) << refusal;
    }
}

// These texts are fed to the reader as they stand, covering faults the writer cannot produce.
TEST(MemberManifest, TextThatIsNotAManifestIsRefused)
{
    const struct
    {
        std::string text;
        std::string reason;
    } rows[] = {
        {"[1, 2]", "not a JSON object"},
        {"{\"format\": 1", "not JSON"},
        {"{\"format\": 2}", "unknown format"},
        {"{\"format\": 1, \"archive_size\": -1}", "not a whole number"},
        {"{\"format\": 1, \"archive_size\": 1000, \"central_directory\": {\"offset\": 900, "
         "\"length\": 100}, \"members\": {}}",
         "not a list"},
        {"{\"format\": 1, \"archive_size\": 1000, \"central_directory\": {\"offset\": 900, "
         "\"length\": 100}, \"members\": [{\"name\": \"a\", \"size\": 1, \"sha256\": \""
             + kDigest + "\", \"offset\": \"0\", \"length\": 5}]}",
         "\"offset\" is not a whole number"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        const std::string refusal = what_refuses(row.text);
        EXPECT_NE(refusal.find(row.reason), std::string::npos) << refusal;
    }
}

// The cap is checked on the text's length, before a byte of it is parsed: a valid manifest one
// byte over the cap (padded with blanks) is refused, the same at the cap is read.
TEST(MemberManifest, SizeIsCappedBeforeParsing)
{
    const std::string text = write_member_manifest(sample());
    // Blanks pad the written text to exactly kMaxManifestBytes, which is valid JSON still.
    const std::string at_cap = text + std::string(kMaxManifestBytes - text.size(), ' ');
    EXPECT_EQ(read_member_manifest(at_cap, 1000), sample());
    EXPECT_NE(what_refuses(at_cap + " ").find("larger than"), std::string::npos);
    // Unbalanced brackets past the cap get the size refusal, not a parse error, so the length is
    // checked first.
    EXPECT_NE(what_refuses("{" + std::string(kMaxManifestBytes, '[')).find("larger than"),
              std::string::npos);
}

// The manifest's record in the versions file: read with the archive's, written back the same,
// and absent for archives published before manifests existed.
TEST(MemberManifest, RecordInTheVersionsFile)
{
    ReleaseIntegrity integrity;
    integrity.serial = 3;
    // The third value is the manifest's own record: 321 bytes and its digest.
    integrity.archives["models/1.1.0/Linux/models_1.1.0.zip"]
        = {1000, kDigest, FileRecord {321, std::string(64, 'c')}};
    // An archive published without a manifest carries nullopt and must read back the same.
    integrity.archives["models/1.0.0/Linux/models_1.0.0.zip"] = {900, kDigest, std::nullopt};
    // The emitter writes its keys into a map the caller has opened, so the test opens and closes
    // it.
    YAML::Emitter out;
    out << YAML::BeginMap;
    emit_release_integrity(out, integrity);
    out << YAML::EndMap;
    const YAML::Node document = YAML::Load(out.c_str());
    EXPECT_EQ(read_release_integrity(document).archives, integrity.archives);
    // The size lands at INTEGRITY / ARCHIVES / archive path / MANIFEST / SIZE.
    EXPECT_EQ(
        document["INTEGRITY"]["ARCHIVES"]["models/1.1.0/Linux/models_1.1.0.zip"]["MANIFEST"]["SIZE"]
            .as<std::string>(),
        "321");

    // The archive's own fields are valid; only the manifest digest "x" is not 64 hex digits, so
    // reading must throw.
    const YAML::Node bad = YAML::Load("INTEGRITY:\n  ARCHIVES:\n    a.zip:\n      SIZE: 1\n"
                                      "      SHA256: \""
                                      + kDigest + "\"\n      MANIFEST: {SIZE: 1, SHA256: x}\n");
    EXPECT_THROW(read_release_integrity(bad), std::runtime_error);
}

} // namespace
