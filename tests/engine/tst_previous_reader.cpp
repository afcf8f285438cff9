// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Installers released before member manifests and before uncompressed sizes existed read the
// versions file that the current publisher writes: their own integrity readers (taken from
// those releases' sources by the build) find every archive's size and SHA-256 (and the later
// one its manifest record) and are not put off by the keys they do not know, nor by the
// rollout section beside the integrity records.

#include "reader_before_manifests/release_integrity.h"
#include "reader_before_sizes/release_integrity.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/release_rollout.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <string>

namespace {

std::string versions_file_with_every_key(const vesk::release::ReleaseIntegrity &current)
{
    YAML::Emitter out;
    out << YAML::BeginMap << YAML::Key << "LINUX" << YAML::Value << YAML::BeginMap << YAML::Key
        << "MODEL" << YAML::Value << YAML::Flow << YAML::BeginSeq << "1.0.0"
        << "1.1.0" << YAML::EndSeq << YAML::EndMap;
    vesk::release::RolloutSection rollout;
    rollout["LINUX"].versions["1.1.0"] = {.percent = 30, .fresh_installs = true};
    rollout["LINUX"].versions["1.0.0"] = {.withdrawn = true};
    vesk::release::emit_release_rollout(out, rollout);
    vesk::release::emit_release_integrity(out, current);
    out << YAML::EndMap;
    return out.c_str();
}

vesk::release::ReleaseIntegrity current_release()
{
    using vesk::release::FileRecord;
    vesk::release::ReleaseIntegrity current;
    current.serial = 12;
    current.expires = 1900000000;
    current.archives["models/1.1.0/Linux/models_1.1.0.zip"]
        = {209759532, std::string(64, 'a'), FileRecord {31544, std::string(64, 'b')}, 210000000};
    current.archives["application/1.1.0/Linux/qilm_1.1.0.zip"]
        = {73519, std::string(64, 'c'), FileRecord {912, std::string(64, 'd')}, 181204};
    current.archives["models/1.0.0/Linux/models_1.0.0.zip"] = {1000, std::string(64, 'e'), {}};
    return current;
}

template<typename Integrity>
void expect_archives_read(const Integrity &previous, const vesk::release::ReleaseIntegrity &current)
{
    EXPECT_EQ(previous.serial, current.serial);
    EXPECT_EQ(previous.expires, current.expires);
    ASSERT_EQ(previous.archives.size(), current.archives.size());
    for (const auto &[path, record] : current.archives) {
        SCOPED_TRACE(path);
        const auto *found = previous.find(path);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->size, record.size);
        EXPECT_EQ(found->sha256, record.sha256);
    }
}

TEST(PreviousReader, ReadsTheArchivesOfAVersionsFileWithManifestsAndUncompressedSizes)
{
    const vesk::release::ReleaseIntegrity current = current_release();
    const std::string text = versions_file_with_every_key(current);
    ASSERT_NE(text.find("MANIFEST"), std::string::npos);
    ASSERT_NE(text.find("UNCOMPRESSED_SIZE: 181204"), std::string::npos);
    ASSERT_NE(text.find("PERCENT: 30"), std::string::npos);
    EXPECT_EQ(vesk::release::read_release_rollout(YAML::Load(text))["LINUX"].versions.size(), 2u);

    // The current reader gives back what was written.
    EXPECT_EQ(vesk::release::read_release_integrity(YAML::Load(text)).archives, current.archives);

    expect_archives_read(vesk::reader_before_manifests::read_release_integrity(YAML::Load(text)),
                         current);

    const vesk::reader_before_sizes::ReleaseIntegrity before_sizes
        = vesk::reader_before_sizes::read_release_integrity(YAML::Load(text));
    expect_archives_read(before_sizes, current);
    const auto *models = before_sizes.find("models/1.1.0/Linux/models_1.1.0.zip");
    ASSERT_NE(models, nullptr);
    ASSERT_TRUE(models->manifest);
    EXPECT_EQ(models->manifest->size, 31544u);
}

} // namespace
