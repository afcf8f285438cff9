// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary

// The release publisher against real folders: the tree it writes is what the installer reads,
// so the archives are read back with libzip and extracted with the system's unzip.

#include "release_tree.h"
#include "support/files.h"
#include "vesk/engine/release/member_manifest.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/release_rollout.h"
#include "vesk/engine/release/release_signature.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>
#include <zip.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

extern char **environ;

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

// Starts publish_release with its output in log_file; the process id.
pid_t start_publish_release(const std::vector<std::string> &arguments, const fs::path &log_file)
{
    std::vector<std::string> words {PUBLISH_RELEASE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int wait_for_exit(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Every file below root, relative to it.
std::set<std::string> files_below(const fs::path &root)
{
    std::set<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), root).string());
    return files;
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

    std::vector<std::string> arguments(const std::string &version) const
    {
        return {"--root",        (base / "www").string(),
                "--os",          "Linux",
                "--version",     version,
                "--application", (base / "in/Pictoriva").string(),
                "--models",      (base / "in/models").string(),
                "--installer",   (base / "in/build/installer").string()};
    }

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

// Each archive has its member manifest beside it, recorded with the archive in the signed file:
// every member's range starts with its local header and name, the ranges and the central
// directory tile the archive, and each digest is that of the file that went in.
TEST_F(PublishRelease, EachArchiveHasAManifestOfItsMembersRecordedWithIt)
{
    const PublishResult result = publish(request("1.0.0"));
    ASSERT_TRUE(result) << result.error;
    const fs::path www = base / "www";
    const ReleaseIntegrity integrity
        = read_release_integrity(YAML::LoadFile((www / "versions.yaml").string()));
    for (const char *relative :
         {"application/1.0.0/Linux/qilm_1.0.0.zip", "models/1.0.0/Linux/models_1.0.0.zip",
          "binaries/1.0.0/Linux/binaries_1.0.0.zip"}) {
        SCOPED_TRACE(relative);
        const ArchiveRecord *record = integrity.find(relative);
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->manifest);
        const std::string text = read_file(www / manifest_path_of(relative));
        EXPECT_EQ(record->manifest->size, text.size());
        EXPECT_EQ(record->manifest->sha256,
                  sha256_of_file((www / manifest_path_of(relative)).string()));
        EXPECT_NE(std::find(result.written.begin(), result.written.end(),
                            fs::path(manifest_path_of(relative))),
                  result.written.end());

        const std::string archive = read_file(www / relative);
        const MemberManifest manifest = read_member_manifest(text, archive.size());
        ASSERT_FALSE(manifest.members.empty());
        std::uint64_t covered = manifest.central_directory.length;
        for (const ManifestMember &member : manifest.members) {
            SCOPED_TRACE(member.name);
            const std::string bytes = archive.substr(member.range.offset, member.range.length);
            EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04"));
            EXPECT_EQ(bytes.substr(30, member.name.size()), member.name);
            covered += member.range.length;
        }
        EXPECT_EQ(covered, archive.size());
        EXPECT_EQ(archive.substr(manifest.central_directory.offset, 4), std::string("PK\x01\x02"));
    }

    const MemberManifest models
        = read_member_manifest(read_file(www / "models/1.0.0/Linux/models_1.0.0.zip.manifest.json"),
                               fs::file_size(www / "models/1.0.0/Linux/models_1.0.0.zip"));
    const auto denoise
        = std::find_if(models.members.begin(), models.members.end(),
                       [](const ManifestMember &m) { return m.name == "models/denoise.bin"; });
    ASSERT_NE(denoise, models.members.end());
    EXPECT_EQ(denoise->sha256, sha256_of_file((base / "in/models/denoise.bin").string()));
    EXPECT_EQ(denoise->size, fs::file_size(base / "in/models/denoise.bin"));
}

// Each record says how many bytes its archive's members make once extracted (what an installer
// checks the free space for), and a record published before that existed gets it with the next
// publication, from the archive in the tree when it is the file the record describes.
TEST_F(PublishRelease, RecordsTheUncompressedSizeOfEachArchive)
{
    ASSERT_TRUE(publish(request("1.0.0")));
    const fs::path www = base / "www";
    const auto integrity = [&www] {
        return read_release_integrity(YAML::LoadFile((www / "versions.yaml").string()));
    };
    const auto size_of = [this](std::initializer_list<const char *> files) {
        std::uint64_t total = 0;
        for (const char *file : files)
            total += fs::file_size(base / "in" / file);
        return total;
    };
    const std::map<std::string, std::uint64_t> expected {
        {"application/1.0.0/Linux/qilm_1.0.0.zip",
         size_of({"Pictoriva/qilm", "Pictoriva/vesk/assets/ui/icons/qilm.png",
                  "Pictoriva/vesk/assets/ui/icons/qilm.ico", "Pictoriva/lib/libcore.so"})},
        {"models/1.0.0/Linux/models_1.0.0.zip", size_of({"models/denoise.bin"})},
        {"binaries/1.0.0/Linux/binaries_1.0.0.zip", size_of({"build/installer"})},
    };
    for (const auto &[relative, size] : expected) {
        SCOPED_TRACE(relative);
        ASSERT_NE(integrity().find(relative), nullptr);
        EXPECT_EQ(integrity().find(relative)->uncompressed_size, size);
    }

    // A file written before uncompressed sizes existed; one of its archives no longer the file
    // its record describes.
    std::string text = read_file(www / "versions.yaml");
    for (std::size_t at; (at = text.find("UNCOMPRESSED_SIZE")) != std::string::npos;)
        text.erase(text.rfind('\n', at) + 1, text.find('\n', at) - text.rfind('\n', at));
    write_file(www / "versions.yaml", text, plain);
    ASSERT_EQ(integrity().find("models/1.0.0/Linux/models_1.0.0.zip")->uncompressed_size,
              std::nullopt);
    write_file(www / "binaries/1.0.0/Linux/binaries_1.0.0.zip", "replaced", plain);

    PublishRequest models_only = request("1.1.0");
    models_only.application_folder.reset();
    models_only.installer.reset();
    ASSERT_TRUE(publish(models_only));
    EXPECT_EQ(integrity().find("application/1.0.0/Linux/qilm_1.0.0.zip")->uncompressed_size,
              expected.at("application/1.0.0/Linux/qilm_1.0.0.zip"));
    EXPECT_EQ(integrity().find("models/1.0.0/Linux/models_1.0.0.zip")->uncompressed_size,
              expected.at("models/1.0.0/Linux/models_1.0.0.zip"));
    EXPECT_EQ(integrity().find("binaries/1.0.0/Linux/binaries_1.0.0.zip")->uncompressed_size,
              std::nullopt);
    EXPECT_EQ(integrity().find("models/1.1.0/Linux/models_1.1.0.zip")->uncompressed_size,
              expected.at("models/1.0.0/Linux/models_1.0.0.zip"));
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

TEST_F(PublishRelease, ConcurrentPublicationsListEveryVersionOnceAndLeaveNoTemporaries)
{
    for (const int count : {2, 6}) {
        SCOPED_TRACE(std::to_string(count) + " at once");
        fs::remove_all(base / "www");
        std::vector<std::string> versions;
        std::vector<pid_t> runs;
        for (int run = 0; run < count; ++run) {
            versions.push_back("3." + std::to_string(count) + "." + std::to_string(run));
            runs.push_back(start_publish_release(arguments(versions.back()),
                                                 base / ("run-" + std::to_string(run) + ".log")));
            ASSERT_GT(runs.back(), 0);
        }
        for (int run = 0; run < count; ++run)
            EXPECT_EQ(wait_for_exit(runs[run]), 0)
                << read_file(base / ("run-" + std::to_string(run) + ".log"));

        YAML::Node listed;
        ASSERT_NO_THROW(listed = YAML::LoadFile((base / "www/versions.yaml").string()))
            << read_file(base / "www/versions.yaml");
        std::set<std::string> expected_files
            = {VERSIONS_FILE_NAME, LICENSE_RELATIVE_PATH, PUBLISH_LOCK_FILE_NAME};
        for (const char *key : {"APPLICATION", "MODEL", "BINARIES"}) {
            std::vector<std::string> items = list(listed, "LINUX", key);
            std::sort(items.begin(), items.end());
            EXPECT_EQ(items, versions) << key; // each exactly once
        }
        const TargetOs linux_os = *TargetOs::from_name("Linux");
        for (const std::string &version : versions)
            for (const ArchiveKind kind :
                 {ArchiveKind::Application, ArchiveKind::Models, ArchiveKind::Binaries}) {
                expected_files.insert(archive_relative_path(kind, version, linux_os));
                expected_files.insert(
                    manifest_path_of(archive_relative_path(kind, version, linux_os)));
            }
        EXPECT_EQ(files_below(base / "www"), expected_files);
    }
}

TEST_F(PublishRelease, WaitsWithAMessageWhileAnotherPublicationHoldsTheTree)
{
    ASSERT_TRUE(publish(request("1.0.0")));
    const std::string versions_before = read_file(base / "www/versions.yaml");
    // Another publication (this test) holds the tree's lock.
    const int held = open((base / "www" / PUBLISH_LOCK_FILE_NAME).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    const fs::path log = base / "waiting.log";
    const pid_t run = start_publish_release(arguments("1.1.0"), log);
    ASSERT_GT(run, 0);
    for (int wait = 0; wait < 100 && read_file(log).find("waiting") == std::string::npos; ++wait)
        usleep(50 * 1000);
    EXPECT_EQ(read_file(log),
              "publish_release: another publication into " + (base / "www").string()
                  + " is running; waiting for it to end\n");
    EXPECT_EQ(read_file(base / "www/versions.yaml"), versions_before);
    EXPECT_FALSE(fs::exists(base / "www/application/1.1.0"));

    close(held);
    EXPECT_EQ(wait_for_exit(run), 0) << read_file(log);
    const YAML::Node versions = YAML::LoadFile((base / "www/versions.yaml").string());
    EXPECT_EQ(list(versions, "LINUX", "APPLICATION"),
              (std::vector<std::string> {"1.0.0", "1.1.0"}));
}

// The exit status of a shell command line.
int run_shell(const std::string &command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Checked by OpenSSL's own command-line tool, not by the code that signed: the signature file is
// base64 of a raw ed25519 signature of the exact bytes of the file.
bool openssl_verifies(const fs::path &public_key, const fs::path &file, const fs::path &signature)
{
    const fs::path raw = signature.string() + ".raw";
    if (run_shell("openssl base64 -d -in '" + signature.string() + "' -out '" + raw.string() + "'")
        != 0)
        return false;
    return run_shell("openssl pkeyutl -verify -pubin -inkey '" + public_key.string()
                     + "' -rawin -in '" + file.string() + "' -sigfile '" + raw.string()
                     + "' >/dev/null 2>&1")
        == 0;
}

std::string sha256sum(const fs::path &file)
{
    const fs::path out = file.string() + ".sum";
    run_shell("sha256sum '" + file.string() + "' > '" + out.string() + "'");
    return read_file(out).substr(0, 64);
}

class SignedPublication : public PublishRelease
{
protected:
    void SetUp() override
    {
        PublishRelease::SetUp();
        key = base / "keys/release.pem";
        public_key = base / "keys/release.pub.pem";
        fs::create_directories(base / "keys");
        ASSERT_EQ(run_shell(std::string(PUBLISH_RELEASE) + " --generate-key '" + key.string()
                            + "' --public-key '" + public_key.string() + "' >/dev/null"),
                  0);
    }

    PublishRequest signed_request(const std::string &version) const
    {
        PublishRequest r = request(version);
        r.signing_key = key;
        return r;
    }

    fs::path key;
    fs::path public_key;
};

TEST_F(SignedPublication, SignsTheExactBytesRecordsEveryArchiveAndCountsPublications)
{
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A key is never overwritten.
    const std::string key_text = read_file(key);
    EXPECT_NE(run_shell(std::string(PUBLISH_RELEASE) + " --generate-key '" + key.string()
                        + "' --public-key '" + (base / "other.pub").string() + "' 2>/dev/null"),
              0);
    EXPECT_EQ(read_file(key), key_text);

    const fs::path www = base / "www";
    PublishRequest models_only = signed_request("1.1.0");
    models_only.application_folder.reset();
    models_only.installer.reset();
    int expected_serial = 0;
    for (const PublishRequest &publication : {signed_request("1.0.0"), models_only}) {
        SCOPED_TRACE(publication.version);
        const PublishResult result = publish(publication);
        ASSERT_TRUE(result) << result.error;
        ++expected_serial;
        EXPECT_TRUE(openssl_verifies(public_key, www / "versions.yaml", www / "versions.yaml.sig"));

        const YAML::Node versions = YAML::LoadFile((www / "versions.yaml").string());
        EXPECT_EQ(versions["INTEGRITY"]["SERIAL"].as<int>(), expected_serial);
        const YAML::Node records = versions["INTEGRITY"]["ARCHIVES"];
        std::set<std::string> recorded;
        for (const auto &record : records) {
            const std::string path = record.first.as<std::string>();
            recorded.insert(path);
            EXPECT_EQ(record.second["SIZE"].as<std::uintmax_t>(), fs::file_size(www / path))
                << path;
            EXPECT_EQ(record.second["SHA256"].as<std::string>(), sha256sum(www / path)) << path;
        }
        std::set<std::string> archives;
        for (const std::string &file : files_below(www))
            if (file.ends_with(".zip"))
                archives.insert(file);
        EXPECT_EQ(recorded, archives);
    }

    // A reader that knows only the lists of each OS still finds them.
    const YAML::Node versions = YAML::LoadFile((www / "versions.yaml").string());
    EXPECT_EQ(list(versions, "LINUX", "MODEL"), (std::vector<std::string> {"1.0.0", "1.1.0"}));
    EXPECT_EQ(list(versions, "LINUX", "APPLICATION"), std::vector<std::string> {"1.0.0"});

    // One changed byte and the signature no longer holds.
    std::string changed = read_file(www / "versions.yaml");
    changed[changed.find("1.1.0")] = '2';
    write_file(base / "changed.yaml", changed, plain);
    EXPECT_FALSE(openssl_verifies(public_key, base / "changed.yaml", www / "versions.yaml.sig"));
}

TEST_F(SignedPublication, ASignedTreeIsOnlyExtendedWithTheKeyThatSignedIt)
{
    ASSERT_TRUE(publish(signed_request("1.0.0")));
    const fs::path www = base / "www";

    const fs::path other_key = base / "other.pem";
    ASSERT_EQ(run_shell("openssl genpkey -algorithm ed25519 -out '" + other_key.string() + "'"), 0);
    write_file(base / "not-a-key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n", plain);

    PublishRequest unsigned_request = request("1.1.0");
    PublishRequest other = signed_request("1.1.0");
    other.signing_key = other_key;
    PublishRequest garbage = signed_request("1.1.0");
    garbage.signing_key = base / "not-a-key.pem";
    struct Case
    {
        const char *name;
        PublishRequest request;
        const char *error_part;
        std::function<void()> prepare = {};
    };
    const Case cases[] = {
        {"no key", unsigned_request, "needs --signing-key"},
        {"another publisher's key", other, "does not match its signature"},
        {"not a key", garbage, "not-a-key.pem"},
        {"file changed outside the publisher", signed_request("1.1.0"),
         "does not match its signature",
         [&] {
             std::string text = read_file(www / "versions.yaml");
             text.replace(text.find("SERIAL: 1"), 9, "SERIAL: 9");
             write_file(www / "versions.yaml", text, plain);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare)
            c.prepare();
        const std::string versions_before = read_file(www / "versions.yaml");
        const std::string signature_before = read_file(www / "versions.yaml.sig");
        const PublishResult result = publish(c.request);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(c.error_part), std::string::npos) << result.error;
        EXPECT_EQ(read_file(www / "versions.yaml"), versions_before);
        EXPECT_EQ(read_file(www / "versions.yaml.sig"), signature_before);
        EXPECT_FALSE(fs::exists(www / "application/1.1.0"));
    }
}

// The time in versions.yaml's INTEGRITY/EXPIRES, in seconds since 1970.
std::int64_t expiry_of(const fs::path &versions_file)
{
    const YAML::Node versions = YAML::LoadFile(versions_file.string());
    return vesk::release::parse_utc_time(versions["INTEGRITY"]["EXPIRES"].as<std::string>())
        .value_or(-1);
}

TEST_F(SignedPublication, RecordsExpireAndResigningRenewsThemWithoutANewVersion)
{
    const fs::path www = base / "www";
    PublishRequest first = signed_request("1.0.0");
    first.now = 1700000000;
    first.valid_days = 10;
    ASSERT_TRUE(publish(first));
    EXPECT_NE(read_file(www / "versions.yaml").find("EXPIRES: \"2023-11-24T22:13:20Z\""),
              std::string::npos)
        << read_file(www / "versions.yaml");

    // 90 days unless told otherwise.
    const std::int64_t before = std::time(nullptr);
    ASSERT_TRUE(publish(signed_request("1.1.0")));
    EXPECT_GE(expiry_of(www / "versions.yaml"), before + 90 * 86400);
    EXPECT_LE(expiry_of(www / "versions.yaml"), std::time(nullptr) + 90 * 86400);

    // Signed again from the command line: the next serial, a fresh expiry, the same release.
    const YAML::Node published = YAML::LoadFile((www / "versions.yaml").string());
    const std::set<std::string> files_before = files_below(www);
    const std::int64_t resigned_at = std::time(nullptr);
    ASSERT_EQ(run_shell(std::string(PUBLISH_RELEASE) + " --resign --root '" + www.string()
                        + "' --signing-key '" + key.string() + "' --valid-days 30 >/dev/null"),
              0);
    const YAML::Node resigned = YAML::LoadFile((www / "versions.yaml").string());
    EXPECT_EQ(resigned["INTEGRITY"]["SERIAL"].as<int>(), 3);
    EXPECT_GE(expiry_of(www / "versions.yaml"), resigned_at + 30 * 86400);
    EXPECT_LE(expiry_of(www / "versions.yaml"), std::time(nullptr) + 30 * 86400);
    EXPECT_EQ(YAML::Dump(resigned["LINUX"]), YAML::Dump(published["LINUX"]));
    EXPECT_EQ(YAML::Dump(resigned["INTEGRITY"]["ARCHIVES"]),
              YAML::Dump(published["INTEGRITY"]["ARCHIVES"]));
    EXPECT_EQ(files_below(www), files_before);
    EXPECT_TRUE(openssl_verifies(public_key, www / "versions.yaml", www / "versions.yaml.sig"));

    // Refused, the tree unchanged: another key, a changed file, an unsigned tree, no validity.
    const fs::path other_key = base / "other.pem";
    ASSERT_EQ(run_shell("openssl genpkey -algorithm ed25519 -out '" + other_key.string() + "'"), 0);
    const fs::path unsigned_tree = base / "unsigned";
    PublishRequest plain_request = request("1.0.0");
    plain_request.root = unsigned_tree;
    ASSERT_TRUE(publish(plain_request));
    const struct
    {
        const char *label;
        fs::path root;
        fs::path key;
        int valid_days;
        const char *error_part;
    } rows[] = {
        {"another publisher's key", www, other_key, 90, "does not match its signature"},
        {"an unsigned tree", unsigned_tree, key, 90, "the tree is not signed"},
        {"no validity", www, key, 0, "the validity must be 1 to 3650 days"},
        {"no tree", base / "none", key, 90, "nothing to sign again"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const std::string versions_before = read_file(www / "versions.yaml");
        ResignRequest again;
        again.root = row.root;
        again.signing_key = row.key;
        again.valid_days = row.valid_days;
        const PublishResult result = resign(again);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(row.error_part), std::string::npos) << result.error;
        EXPECT_EQ(read_file(www / "versions.yaml"), versions_before);
    }
    EXPECT_FALSE(fs::exists(unsigned_tree / "versions.yaml.sig"));
}

// The offer of a version from the command line: a share with the publication, widened later,
// a withdrawal; each signed with the next serial, the lists as they were. Refusals leave the
// tree as it was.
TEST_F(SignedPublication, RolloutAndWithdrawalAreSignedIntoTheVersionsFile)
{
    const fs::path www = base / "www";
    ASSERT_TRUE(publish(signed_request("1.0.0")));
    auto command = [&](const std::string &words) {
        return run_shell(std::string(PUBLISH_RELEASE) + " --root '" + www.string()
                         + "' --os Linux --signing-key '" + key.string() + "' " + words + " >'"
                         + (base / "out.txt").string() + "' 2>&1");
    };
    auto rollout = [&] {
        return read_release_rollout(YAML::LoadFile((www / "versions.yaml").string()));
    };
    auto serial = [&] {
        return YAML::LoadFile((www / "versions.yaml").string())["INTEGRITY"]["SERIAL"].as<int>();
    };
    const std::string parts = " --application '" + (base / "in/Pictoriva").string() + "' --models '"
        + (base / "in/models").string() + "' --installer '" + (base / "in/build/installer").string()
        + "'";

    ASSERT_EQ(command("--version 1.1.0 --rollout 30" + parts), 0) << read_file(base / "out.txt");
    EXPECT_NE(read_file(base / "out.txt").find("offered to 30 % of the installations"),
              std::string::npos);
    EXPECT_EQ(rollout()["LINUX"].versions.at("1.1.0"), (VersionRollout {.percent = 30}));
    EXPECT_EQ(serial(), 2);
    EXPECT_TRUE(openssl_verifies(public_key, www / "versions.yaml", www / "versions.yaml.sig"));

    // Widened, and marked for new installations; then released to all: the entry goes.
    ASSERT_EQ(command("--version 1.1.0 --rollout 60 --fresh-installs"), 0)
        << read_file(base / "out.txt");
    EXPECT_EQ(rollout()["LINUX"].versions.at("1.1.0"),
              (VersionRollout {.percent = 60, .fresh_installs = true}));
    ASSERT_EQ(command("--version 1.1.0 --rollout 100"), 0) << read_file(base / "out.txt");
    EXPECT_TRUE(rollout().empty()) << read_file(www / "versions.yaml");
    EXPECT_EQ(serial(), 4);

    ASSERT_EQ(command("--withdraw 1.0.0"), 0) << read_file(base / "out.txt");
    EXPECT_EQ(read_file(base / "out.txt"),
              "withdrew Linux 1.0.0 in " + www.string() + ", signed\n");
    EXPECT_EQ(rollout()["LINUX"].versions.at("1.0.0"), (VersionRollout {.withdrawn = true}));
    EXPECT_EQ(serial(), 5);
    EXPECT_TRUE(openssl_verifies(public_key, www / "versions.yaml", www / "versions.yaml.sig"));
    // Re-signing keeps the section.
    ASSERT_EQ(run_shell(std::string(PUBLISH_RELEASE) + " --resign --root '" + www.string()
                        + "' --signing-key '" + key.string() + "' >/dev/null"),
              0);
    EXPECT_EQ(rollout()["LINUX"].versions.at("1.0.0"), (VersionRollout {.withdrawn = true}));
    const YAML::Node versions = YAML::LoadFile((www / "versions.yaml").string());
    EXPECT_EQ(list(versions, "LINUX", "APPLICATION"),
              (std::vector<std::string> {"1.0.0", "1.1.0"}));

    const struct
    {
        const char *label;
        std::string words;
        int status;
        const char *error_part;
    } rows[] = {
        {"a share above 100", "--version 1.1.0 --rollout 101", 1, "must be 0 to 100 percent"},
        {"a share that is no number", "--version 1.1.0 --rollout 3O", 2, "needs a percentage"},
        {"a version not published", "--version 9.9.9 --rollout 50", 1,
         "version 9.9.9 is not published for Linux"},
        {"withdrawing a version not published", "--withdraw 9.9.9", 1, "is not published"},
        {"a withdrawn version offered again", "--version 1.0.0 --rollout 50", 1,
         "version 1.0.0 is withdrawn"},
        {"withdraw with a share", "--withdraw 1.1.0 --rollout 50", 2, "usage:"},
        {"fresh installs without a share", "--version 1.2.0 --fresh-installs" + parts, 2, "usage:"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const std::string before = read_file(www / "versions.yaml");
        const std::string signature_before = read_file(www / "versions.yaml.sig");
        EXPECT_EQ(command(row.words), row.status);
        EXPECT_NE(read_file(base / "out.txt").find(row.error_part), std::string::npos)
            << read_file(base / "out.txt");
        EXPECT_EQ(read_file(www / "versions.yaml"), before);
        EXPECT_EQ(read_file(www / "versions.yaml.sig"), signature_before);
    }
    // Without the key a signed tree is not changed.
    EXPECT_EQ(run_shell(std::string(PUBLISH_RELEASE) + " --root '" + www.string()
                        + "' --os Linux --withdraw 1.1.0 2>/dev/null"),
              1);
    EXPECT_FALSE(rollout()["LINUX"].versions.count("1.1.0"));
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
