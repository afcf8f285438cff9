// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary

// The release publisher against real folders: the tree it writes is what the installer reads,
// so the archives are read back with libzip and extracted with the system's unzip.

#include "release_tree.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>
#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace vesk::release;

namespace {

using vesk::test::read_file;

void write_file(const fs::path &path, const std::string &content, fs::perms perms)
{
    vesk::test::write_file(path, content);
    fs::permissions(path, perms);
}

constexpr fs::perms executable = fs::perms::owner_all | fs::perms::group_read
    | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms plain = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
    | fs::perms::others_read;

// Unix mode of every member, by name.
std::map<std::string, mode_t> archive_modes(const fs::path &archive_path)
{
    std::map<std::string, mode_t> modes;
    int error = 0;
    zip_t *archive = zip_open(archive_path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        return modes;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &system,
                                         &attributes);
        modes[zip_get_name(archive, static_cast<zip_uint64_t>(i), 0)]
            = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
    }
    zip_close(archive);
    return modes;
}

std::vector<std::string> list(const YAML::Node &versions, const char *os, const char *key)
{
    std::vector<std::string> items;
    for (const auto &item : versions[os][key])
        items.push_back(item.as<std::string>());
    return items;
}

class PublishRelease : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tst_publish_release.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        base = pattern;
        write_file(base / "in/Pictoriva/qilm", "#!/bin/sh\necho qilm\n", executable);
        write_file(base / "in/Pictoriva/vesk/assets/ui/icons/qilm.png", "png", plain);
        write_file(base / "in/Pictoriva/vesk/assets/ui/icons/qilm.ico", "ico", plain);
        write_file(base / "in/Pictoriva/lib/libcore.so", "library", plain);
        write_file(base / "in/models/denoise.bin", std::string(3000, 'm'), plain);
        write_file(base / "in/build/installer", "#!/bin/sh\necho installer\n", executable);
    }
    void TearDown() override { fs::remove_all(base); }

    PublishRequest request(const std::string &version) const
    {
        PublishRequest r;
        r.root = base / "www";
        r.os = *TargetOs::from_name("Linux");
        r.version = version;
        r.application_folder = base / "in/Pictoriva";
        r.models_folder = base / "in/models";
        r.installer = base / "in/build/installer";
        return r;
    }

    fs::path base;
};

TEST_F(PublishRelease, WritesTheTreeTheInstallerReads)
{
    const PublishResult result = publish(request("1.0.0"));
    ASSERT_TRUE(result) << result.error;

    const fs::path www = base / "www";
    EXPECT_TRUE(fs::is_regular_file(www / "application/1.0.0/Linux/qilm_1.0.0.zip"));
    EXPECT_TRUE(fs::is_regular_file(www / "models/1.0.0/Linux/models_1.0.0.zip"));
    EXPECT_TRUE(fs::is_regular_file(www / "binaries/1.0.0/Linux/binaries_1.0.0.zip"));
    EXPECT_EQ(read_file(www / "assets/qilm_license_agreement.md"), default_license_text());
    EXPECT_NE(default_license_text().find("# Pictoriva"), std::string::npos);

    const YAML::Node versions = YAML::LoadFile((www / "versions.yaml").string());
    for (const char *key : {"APPLICATION", "MODEL", "BINARIES"})
        EXPECT_EQ(list(versions, "LINUX", key), std::vector<std::string> {"1.0.0"}) << key;

    // Folder names at the top level, executable bits kept, plain files not made executable.
    auto application = archive_modes(www / "application/1.0.0/Linux/qilm_1.0.0.zip");
    ASSERT_TRUE(application.count("Pictoriva/qilm"));
    EXPECT_EQ(application["Pictoriva/qilm"], S_IFREG | 0755u);
    EXPECT_EQ(application["Pictoriva/vesk/assets/ui/icons/qilm.png"], S_IFREG | 0644u);
    EXPECT_TRUE(S_ISDIR(application["Pictoriva/"]));
    EXPECT_TRUE(
        archive_modes(www / "models/1.0.0/Linux/models_1.0.0.zip").count("models/denoise.bin"));
    auto binaries = archive_modes(www / "binaries/1.0.0/Linux/binaries_1.0.0.zip");
    ASSERT_EQ(binaries.size(), 1u);
    EXPECT_EQ(binaries["installer"], S_IFREG | 0755u);

    // What another extractor makes of it: the installed program can be run.
    const fs::path out = base / "out";
    const std::string command = "unzip -q "
        + (www / "application/1.0.0/Linux/qilm_1.0.0.zip").string() + " -d " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(::access((out / "Pictoriva/qilm").c_str(), X_OK), 0);
    EXPECT_EQ(read_file(out / "Pictoriva/lib/libcore.so"), "library");
}

TEST_F(PublishRelease, AnotherVersionIsAppendedAndEarlierArchivesStayAsTheyWere)
{
    // Another OS already in the file keeps its lists.
    write_file(base / "www/versions.yaml",
               "WINDOWS:\n  APPLICATION: ['0.9']\n  MODEL: ['0.9']\n  BINARIES: ['0.9']\n", plain);
    ASSERT_TRUE(publish(request("1.0.0")));
    const fs::path first = base / "www/application/1.0.0/Linux/qilm_1.0.0.zip";
    const std::string first_bytes = read_file(first);
    const auto first_time = fs::last_write_time(first);

    PublishRequest models_only = request("1.1.0");
    models_only.application_folder.reset();
    models_only.installer.reset();
    ASSERT_TRUE(publish(models_only));
    ASSERT_TRUE(publish(request("1.2.0")));

    const YAML::Node versions = YAML::LoadFile((base / "www/versions.yaml").string());
    EXPECT_EQ(list(versions, "LINUX", "APPLICATION"),
              (std::vector<std::string> {"1.0.0", "1.2.0"}));
    EXPECT_EQ(list(versions, "LINUX", "MODEL"),
              (std::vector<std::string> {"1.0.0", "1.1.0", "1.2.0"}));
    EXPECT_EQ(list(versions, "WINDOWS", "APPLICATION"), std::vector<std::string> {"0.9"});
    EXPECT_EQ(read_file(first), first_bytes);
    EXPECT_EQ(fs::last_write_time(first), first_time);
    EXPECT_FALSE(fs::exists(base / "www/application/1.1.0"));
}

TEST_F(PublishRelease, RefusedPublicationsLeaveTheTreeUnchanged)
{
    ASSERT_TRUE(publish(request("1.0.0")));
    const std::string versions_before = read_file(base / "www/versions.yaml");

    struct Case
    {
        const char *name;
        PublishRequest request;
        const char *error_part;
    };
    PublishRequest traversal = request("../../outside");
    PublishRequest separator = request("1.1/x");
    PublishRequest again = request("1.0.0");
    PublishRequest no_executable = request("1.1.0");
    no_executable.application_folder = base / "in/models";
    PublishRequest not_runnable = request("1.1.0");
    fs::create_directories(base / "in/copy");
    fs::copy(base / "in/Pictoriva", base / "in/copy/Pictoriva", fs::copy_options::recursive);
    fs::permissions(base / "in/copy/Pictoriva/qilm", plain);
    not_runnable.application_folder = base / "in/copy/Pictoriva";
    PublishRequest missing_models = request("1.1.0");
    missing_models.models_folder = base / "in/nothing";
    PublishRequest nothing = request("1.1.0");
    nothing.application_folder.reset();
    nothing.models_folder.reset();
    nothing.installer.reset();
    const Case cases[] = {
        {"path in version", traversal, "invalid version"},
        {"separator in version", separator, "invalid version"},
        {"same version again", again, "already published"},
        {"folder without qilm", no_executable, "lacks qilm"},
        {"qilm not executable", not_runnable, "not executable"},
        {"missing models folder", missing_models, "models folder not found"},
        {"no part given", nothing, "nothing to publish"},
    };
    for (const Case &c : cases) {
        const PublishResult result = publish(c.request);
        EXPECT_FALSE(result) << c.name;
        EXPECT_NE(result.error.find(c.error_part), std::string::npos)
            << c.name << ": " << result.error;
    }
    EXPECT_EQ(read_file(base / "www/versions.yaml"), versions_before);
    EXPECT_FALSE(fs::exists(base / "outside"));
    EXPECT_FALSE(fs::exists(base / "www/application/1.1.0"));

    // A failure after the first archive was written takes that archive away again.
    PublishRequest installer_link_to_folder = request("1.1.0");
    installer_link_to_folder.installer = base / "in/build/link";
    fs::create_directories(base / "in/build/folder");
    fs::create_symlink(base / "in/build/folder", base / "in/build/link");
    EXPECT_FALSE(publish(installer_link_to_folder));
    EXPECT_FALSE(fs::exists(base / "www/application/1.1.0/Linux/qilm_1.1.0.zip"));
    EXPECT_FALSE(fs::exists(base / "www/models/1.1.0/Linux/models_1.1.0.zip"));
    EXPECT_EQ(read_file(base / "www/versions.yaml"), versions_before);
}

TEST(ReleasePaths, MatchTheDownloadUrlsOfEachOs)
{
    const TargetOs windows = *TargetOs::from_name("Windows");
    const TargetOs linux_os = *TargetOs::from_name("linux");
    EXPECT_EQ(archive_relative_path(ArchiveKind::Application, "2.0.1", windows),
              "application/2.0.1/Windows/qilm_2.0.1.zip");
    EXPECT_EQ(archive_relative_path(ArchiveKind::Models, "2.0.1", windows),
              "models/2.0.1/Windows/models_2.0.1.zip");
    EXPECT_EQ(archive_relative_path(ArchiveKind::Binaries, "2.0.1", linux_os),
              "binaries/2.0.1/Linux/binaries_2.0.1.zip");
    EXPECT_EQ(linux_os.versions_key, "LINUX");
    EXPECT_EQ(windows.installer_name, "installer.exe");
    EXPECT_FALSE(TargetOs::from_name("Solaris"));
}

} // namespace
