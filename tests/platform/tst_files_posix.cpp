// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The POSIX side of the held file and the file-creation mask, against the real file system.

#include "support/files.h"
#include "vesk/platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using vesk::platform::HeldFile;
using vesk::test::read_file;
using vesk::test::write_file;

namespace {

class HeldFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("pictoriva-held-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

TEST_F(HeldFiles, CreatedAnewNeverThroughALinkAndReadThroughTheDescriptor)
{
    const fs::path victim = folder / "victim";
    write_file(victim, "victim");
    const fs::path path = folder / "qilm_1.zip";
    fs::create_symlink(victim, path);

    std::string error;
    auto held = HeldFile::create(path.string(), error);
    ASSERT_TRUE(held) << error;
    EXPECT_FALSE(fs::is_symlink(path));
    ASSERT_TRUE(held->write("archive bytes", 13));
    EXPECT_EQ(read_file(victim), "victim");

    // Another file renamed over the path does not change what is read.
    write_file(folder / "planted", "planted!");
    fs::rename(folder / "planted", path);
    char buffer[16] = {};
    EXPECT_EQ(held->read_at(8, buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "bytes");
    EXPECT_EQ(held->size(), 13u);
    // Removing deletes only the held file, which the rename already took off the path.
    ASSERT_TRUE(held->remove());
    EXPECT_EQ(read_file(path), "planted!");
    EXPECT_FALSE(held->remove());

    held = HeldFile::create(path.string(), error);
    ASSERT_TRUE(held) << error;
    ASSERT_TRUE(held->remove());
    EXPECT_FALSE(fs::exists(path));

    fs::create_directory(path);
    EXPECT_FALSE(HeldFile::create(path.string(), error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
}

TEST_F(HeldFiles, OpeningTakesRegularFilesOnly)
{
    write_file(folder / "archive.zip", "zip");
    fs::create_symlink(folder / "archive.zip", folder / "link.zip");
    fs::create_directory(folder / "folder.zip");
    std::string error;
    auto held = HeldFile::open((folder / "archive.zip").string(), error);
    ASSERT_TRUE(held) << error;
    EXPECT_EQ(held->size(), 3u);
    for (const char *name : {"link.zip", "folder.zip", "missing.zip"}) {
        error.clear();
        EXPECT_FALSE(HeldFile::open((folder / name).string(), error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

TEST(FileCreationMask, IsReadWithoutBeingChanged)
{
    const mode_t previous = ::umask(027);
    EXPECT_EQ(vesk::platform::file_creation_mask(), 027u);
    EXPECT_EQ(::umask(previous), 027u);
}

} // namespace
