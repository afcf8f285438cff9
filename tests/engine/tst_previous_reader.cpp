// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// An installer released before member manifests existed reads the versions file that the
// current publisher writes: its own integrity reader (vesk::previous_release, taken from that
// release's sources by the build) finds every archive's size and SHA-256 and is not put off by
// the manifest records beside them.

#include "release_integrity.h"
#include "vesk/engine/release/release_integrity.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <string>

namespace {

TEST(PreviousReader, ReadsTheArchivesOfAVersionsFileWithManifests)
{
    vesk::release::ReleaseIntegrity current;
    current.serial = 12;
    current.expires = 1900000000;
    current.archives["models/1.1.0/Linux/models_1.1.0.zip"] = {
        209759532, std::string(64, 'a'), vesk::release::FileRecord {31544, std::string(64, 'b')}};
    current.archives["application/1.1.0/Linux/qilm_1.1.0.zip"]
        = {73519, std::string(64, 'c'), vesk::release::FileRecord {912, std::string(64, 'd')}};
    current.archives["models/1.0.0/Linux/models_1.0.0.zip"] = {1000, std::string(64, 'e'), {}};
    YAML::Emitter out;
    out << YAML::BeginMap << YAML::Key << "LINUX" << YAML::Value << YAML::BeginMap << YAML::Key
        << "MODEL" << YAML::Value << YAML::Flow << YAML::BeginSeq << "1.0.0"
        << "1.1.0" << YAML::EndSeq << YAML::EndMap;
    vesk::release::emit_release_integrity(out, current);
    out << YAML::EndMap;
    ASSERT_NE(std::string(out.c_str()).find("MANIFEST"), std::string::npos);

    const vesk::previous_release::ReleaseIntegrity previous
        = vesk::previous_release::read_release_integrity(YAML::Load(out.c_str()));
    EXPECT_EQ(previous.serial, current.serial);
    EXPECT_EQ(previous.expires, current.expires);
    ASSERT_EQ(previous.archives.size(), current.archives.size());
    for (const auto &[path, record] : current.archives) {
        SCOPED_TRACE(path);
        const vesk::previous_release::ArchiveRecord *found = previous.find(path);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->size, record.size);
        EXPECT_EQ(found->sha256, record.sha256);
    }
}

} // namespace
