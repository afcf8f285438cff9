// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Updates that fetch only the members that changed: a signed release published with the release
// tool and served by a real nginx over TLS, installed at version 1.0.0 and updated to 1.1.0 (two
// model files changed, one added, one removed, one made executable, one with only a new time;
// an application file with fewer modes) by the Linux update sequence. The result is compared,
// file by file, mode by mode and time by time, with a fresh installation of 1.1.0; nginx's
// access log shows which requests were ranges. Each reason to fall back fetches the whole
// archive, and a member that fails its check leaves the installed models as they were.

#include "release_tree.h"
#include "support/files.h"
#include "support/flow_run.h"
#include "support/nginx_server.h"
#include "vesk/engine/flows/installer.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/engine/release/member_manifest.h"
#include "vesk/engine/release/release_signature.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

using namespace vesk;
using vesk::test::logged_responses;
using vesk::test::read_file;
using vesk::test::write_file;
namespace fs = std::filesystem;

namespace {

const fs::path nginx_helpers = fs::path(PICTORIVA_SOURCE_DIR) / "tests/support/nginx";
const fs::path tls = E2E_TLS_DIRECTORY;
constexpr std::size_t kModelFileSize = 512 * 1024;
const std::string models_archive = "/models/1.1.0/Linux/models_1.1.0.zip";

std::string random_bytes(std::size_t size, std::uint64_t seed)
{
    std::mt19937_64 generator(seed);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// Every entry below root: its kind, mode and, for files, their modification time and the
// SHA-256 of their bytes.
std::map<std::string, std::string> tree_of(const fs::path &root)
{
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
        const fs::file_status status = fs::symlink_status(entry.path());
        std::string value = std::to_string(static_cast<unsigned>(status.permissions())) + ":";
        if (fs::is_regular_file(status))
            value += std::to_string(fs::last_write_time(entry.path()).time_since_epoch().count())
                + ":" + release::sha256_of_file(entry.path().string());
        else
            value += fs::is_directory(status) ? "<folder>" : "<other>";
        tree[fs::relative(entry.path(), root).string()] = value;
    }
    return tree;
}

class DeltaUpdate : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        write_file(key_file, keys.private_key_pem);
        fs::create_directories(base / "in");
        fs::copy(fs::path(QILM_DEMO_PRODUCT_DIR) / "1.0.0/Pictoriva", base / "in/Pictoriva",
                 fs::copy_options::recursive);
        for (int i = 0; i < 12; ++i)
            write_file(base / "in/models" / ("layer" + std::to_string(i) + ".bin"),
                       random_bytes(kModelFileSize, i));
        write_file(base / "in/models/readme.txt", "models 1.0.0\n");
        write_file(base / "in/installer", "#!/bin/sh\n");
        fs::permissions(base / "in/installer", fs::perms::owner_all);
        publish("1.0.0", first_release);

        // 1.1.0: two files changed, one added, one removed, one made executable and one with
        // only a new modification time; in the application one file only loses modes.
        write_file(base / "in/models/layer3.bin", random_bytes(kModelFileSize, 103));
        write_file(base / "in/models/layer7.bin", random_bytes(kModelFileSize, 107));
        write_file(base / "in/models/extra/new.bin", random_bytes(kModelFileSize / 2, 200));
        fs::remove(base / "in/models/readme.txt");
        fs::permissions(base / "in/models/layer5.bin",
                        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add);
        fs::last_write_time(base / "in/models/layer6.bin",
                            fs::last_write_time(base / "in/models/layer6.bin")
                                - std::chrono::hours(24));
        fs::permissions(base / "in/Pictoriva/vesk/assets/ui/icons/qilm.ico",
                        fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
        fs::copy(first_release, next_release, fs::copy_options::recursive);
        publish("1.1.0", next_release);
    }

    void TearDown() override { nginx.stop(); }

    void publish(const std::string &version, const fs::path &root)
    {
        release::PublishRequest request;
        request.root = root;
        request.os = *release::TargetOs::from_name("Linux");
        request.version = version;
        request.application_folder = base / "in/Pictoriva";
        request.models_folder = base / "in/models";
        request.installer = base / "in/installer";
        request.signing_key = key_file;
        const release::PublishResult result = release::publish(request);
        ASSERT_TRUE(result) << result.error;
    }

    // The tree nginx serves becomes a copy of `release`.
    void serve(const fs::path &release)
    {
        fs::remove_all(www);
        fs::copy(release, www, fs::copy_options::recursive);
    }
    void serve_next() { serve(next_release); }

    void start_nginx(const std::vector<std::string> &options = {})
    {
        nginx.stop();
        nginx.port = test::free_port();
        nginx.start(options);
    }

    // One run of a flow by an installer built for this server, its CA and the release key,
    // with its home in `at`.
    template<typename Flow>
    test::FlowRun run_flow(const fs::path &at, RunResult (Flow::*entry)(),
                           const std::function<void(Flow &)> &while_running = {})
    {
        load_configuration(
            test::linux_home_inputs(at, nginx.url(), tls / "ca.pem", keys.public_key_pem));
        return test::run_flow<Flow>(entry, while_running);
    }

    test::FlowRun install(const fs::path &at)
    {
        return run_flow<Installer>(at, &Installer::install_application);
    }
    test::FlowRun update(const fs::path &at,
                         const std::function<void(Updater &)> &while_running = {})
    {
        return run_flow<Updater>(at, &Updater::update_application, while_running);
    }

    // What an installation put on disk: the application, the components and the binaries.
    static std::map<std::string, std::string> installed_tree(const fs::path &home)
    {
        std::map<std::string, std::string> tree;
        for (const char *folder : {".local/opt/Quorvantis", "data/Quorvantis/Pictoriva"})
            for (auto &[path, value] : tree_of(home / folder))
                if (path.find("configuration.json") == std::string::npos)
                    tree[std::string(folder) + "/" + path] = value;
        return tree;
    }

    // The components and the binaries of an installation: what a failed models update keeps
    // (the application, updated before, is then at the new version).
    static std::map<std::string, std::string> components_tree(const fs::path &home)
    {
        std::map<std::string, std::string> tree;
        for (const auto &[path, value] : installed_tree(home))
            if (path.starts_with("data/"))
                tree[path] = value;
        return tree;
    }

    static fs::path models(const fs::path &at)
    {
        return at / "data/Quorvantis/Pictoriva/components/models";
    }

    // The tree a fresh installation of 1.1.0 makes.
    std::map<std::string, std::string> reference_tree()
    {
        const fs::path reference = base / "reference";
        fs::remove_all(reference);
        const test::FlowRun run = install(reference);
        EXPECT_TRUE(run.ok) << run.message << run.output;
        return installed_tree(reference);
    }

    // 1.0.0 installed at `home` from the release that has nothing newer.
    void install_first_release()
    {
        serve(first_release);
        fs::remove_all(home);
        const test::FlowRun first = install(home);
        ASSERT_TRUE(first.ok) << first.message << first.output;
    }

    QTemporaryDir temp;
    fs::path base = temp.path().toStdString();
    fs::path www = base / "www";
    fs::path first_release = base / "first";
    fs::path next_release = base / "next";
    fs::path home = base / "home";
    fs::path key_file = base / "release.pem";
    const release::KeyPair keys = release::generate_ed25519_key_pair();
    test::NginxServer nginx {nginx_helpers, tls, base / "nginx", www};
};

// The updated files have the bytes, modes and modification times of a fresh installation, also
// those whose bytes did not change; the publisher's folder keeps what is not the product's.
TEST_F(DeltaUpdate, FetchesOnlyChangedMembersAndInstallsWhatAFullInstallWould)
{
    serve(first_release);
    start_nginx();
    install_first_release();
    const auto before = installed_tree(home);
    const fs::path publisher = home / ".local/opt/Quorvantis";
    const std::map<std::string, std::string> not_the_products {
        {"OtherProduct/other", "the publisher's other product"}, {"notes.txt", "the user's own"}};
    for (const auto &[path, content] : not_the_products)
        write_file(publisher / path, content);
    serve_next();
    const std::uint64_t archive_size = fs::file_size(www / models_archive.substr(1));

    const test::FlowRun updated = update(home);
    ASSERT_TRUE(updated.ok) << updated.message << updated.output;
    for (const auto &[path, content] : not_the_products) {
        EXPECT_EQ(read_file(publisher / path), content) << path;
        fs::remove(publisher / path);
    }
    fs::remove(publisher / "OtherProduct");
    // Only ranges of the models archive, well under half of it; the unchanged application
    // archive only for its directory.
    const auto responses = logged_responses(nginx.access_log(), models_archive);
    EXPECT_EQ(installed_tree(home), reference_tree());
    EXPECT_NE(installed_tree(home), before);

    ASSERT_FALSE(responses.empty());
    std::uint64_t fetched = 0;
    for (const auto &[status, bytes] : responses) {
        EXPECT_EQ(status, 206);
        fetched += bytes;
    }
    EXPECT_LT(fetched, archive_size / 2);
    EXPECT_GT(fetched, 2 * kModelFileSize);
    EXPECT_EQ(logged_responses(nginx.access_log(), models_archive + ".manifest.json").size(), 1u);
    EXPECT_NE(updated.output.find("[INFO]: models_1.1.0.zip applied from 3 changed members."),
              std::string::npos)
        << updated.output;
    EXPECT_NE(updated.output.find("[INFO]: qilm_1.1.0.zip applied from 0 changed members."),
              std::string::npos)
        << updated.output;

    // The record follows the new files: the added one is in it, the removed one is not.
    const nlohmann::json config
        = nlohmann::json::parse(read_file(home / "config/Quorvantis/Pictoriva/configuration.json"));
    const auto &record = config.at("installed_files").at("models");
    EXPECT_TRUE(record.contains("models/extra/new.bin"));
    EXPECT_FALSE(record.contains("models/readme.txt"));
    EXPECT_EQ(record.at("models/layer3.bin").at("sha256"),
              release::sha256_of_file((base / "in/models/layer3.bin").string()));
}

// A file changed on disk since it was recorded is fetched again, not linked into the update.
// It lies next to a member the release changed: the two ranges go in one request.
TEST_F(DeltaUpdate, AnInstalledFileChangedSinceItsRecordIsFetchedAgain)
{
    serve(first_release);
    start_nginx();
    install_first_release();
    const fs::path layer4 = models(home) / "layer4.bin";
    std::string changed = read_file(layer4);
    changed[10] ^= 0x01;
    write_file(layer4, changed); // same size, new modification time
    serve_next();

    const test::FlowRun updated = update(home);
    ASSERT_TRUE(updated.ok) << updated.message << updated.output;
    EXPECT_NE(updated.output.find("[INFO]: models_1.1.0.zip applied from 4 changed members."),
              std::string::npos)
        << updated.output;
    // The directory, extra/new.bin, layer3.bin with layer4.bin, layer7.bin.
    EXPECT_NE(updated.output.find("[INFO]: Fetching 4 parts of models_1.1.0.zip"),
              std::string::npos)
        << updated.output;
    EXPECT_EQ(logged_responses(nginx.access_log(), models_archive).size(), 4u);
    EXPECT_EQ(installed_tree(home), reference_tree());
}

// Each reason to fetch the whole archive, said in a diagnostic line; the update then ends as a
// whole-archive update would.
TEST_F(DeltaUpdate, FallsBackToTheWholeArchiveAndSaysWhy)
{
    const fs::path models_path = www / models_archive.substr(1);
    const fs::path manifest_path = www / (models_archive.substr(1) + ".manifest.json");
    const struct
    {
        const char *label;
        std::vector<std::string> nginx_options;
        std::function<void()> change;
        std::string reason;
        bool succeeds;
    } rows[] = {
        {"a server without ranges", {"--no-ranges"}, {}, "the server ignores range requests", true},
        {"a manifest that does not match its record",
         {},
         [&] {
             // One digit of a member's digest changed: same size, other bytes.
             std::string text = read_file(manifest_path);
             const std::size_t digit = text.find("\"sha256\":\"") + 10;
             text[digit] = text[digit] == '0' ? '1' : '0';
             write_file(manifest_path, text);
         },
         "does not match its record in the versions file",
         true},
        {"no manifest on the server",
         {},
         [&] { fs::remove(manifest_path); },
         "the member manifest could not be fetched",
         true},
        // The changed member with one byte of its data flipped (same size): refused as it is
        // inflated, and the whole archive, tampered too, fails its checksum.
        {"a tampered member",
         {},
         [&] {
             const release::MemberManifest manifest = release::read_member_manifest(
                 read_file(manifest_path), fs::file_size(models_path));
             std::string archive = read_file(models_path);
             for (const release::ManifestMember &member : manifest.members)
                 if (member.name == "models/layer3.bin")
                     archive[member.range.offset + member.range.length / 2] ^= 0x01;
             write_file(models_path, archive);
         },
         "a fetched member failed its check",
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        serve(first_release);
        start_nginx();
        install_first_release();
        const auto before = components_tree(home);
        serve_next();
        if (row.change)
            row.change();
        start_nginx(row.nginx_options);

        const test::FlowRun updated = update(home);
        EXPECT_EQ(updated.ok, row.succeeds) << updated.message << updated.output;
        EXPECT_NE(updated.output.find("[INFO]: Fetching the whole models_1.1.0.zip: "),
                  std::string::npos)
            << updated.output;
        EXPECT_NE(updated.output.find(row.reason), std::string::npos) << updated.output;
        const auto whole = logged_responses(nginx.access_log(), models_archive);
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(whole.back().first, 200);
        if (row.succeeds) {
            EXPECT_EQ(installed_tree(home), reference_tree());
        } else {
            EXPECT_EQ(components_tree(home), before);
            EXPECT_NE(updated.output.find("Checksum mismatch for models_1.1.0.zip"),
                      std::string::npos);
        }
        nginx.stop();
    }
}

// nginx at 256 KiB/s: the changed members take several seconds, and the run is cancelled while
// they arrive. The models stay at 1.0.0 and nothing of the attempt is left; the next run
// fetches the parts again and ends as an uninterrupted one.
TEST_F(DeltaUpdate, AnInterruptedUpdateLeavesThePreviousFilesAndStartsOverCleanly)
{
    serve(first_release);
    start_nginx();
    install_first_release();
    const auto before = components_tree(home);
    serve_next();
    start_nginx({"--limit-rate", "256k"});
    const fs::path parts = home / "cache/QuorvantisTemp/models_1.1.0.zip.parts";
    auto first_seen = std::chrono::steady_clock::time_point {};
    const test::FlowRun cut = update(home, [&](Updater &updater) {
        if (!fs::exists(parts))
            return;
        const auto now = std::chrono::steady_clock::now();
        if (first_seen == decltype(first_seen) {})
            first_seen = now;
        else if (now - first_seen > std::chrono::milliseconds(1500))
            updater.terminate_thread();
    });
    ASSERT_FALSE(cut.ok) << cut.output;
    // Cut while the parts arrived, not before or after.
    EXPECT_NE(cut.output.find("parts of models_1.1.0.zip"), std::string::npos) << cut.output;
    EXPECT_EQ(cut.output.find("models_1.1.0.zip applied"), std::string::npos) << cut.output;
    EXPECT_EQ(components_tree(home), before);
    EXPECT_FALSE(fs::exists(parts));
    EXPECT_FALSE(fs::exists(home / "data/Quorvantis/Pictoriva/components/.models.delta-update"));

    start_nginx();
    const test::FlowRun resumed = update(home);
    ASSERT_TRUE(resumed.ok) << resumed.message << resumed.output;
    EXPECT_NE(resumed.output.find("[INFO]: models_1.1.0.zip applied from 3 changed members."),
              std::string::npos)
        << resumed.output;
    EXPECT_EQ(installed_tree(home), reference_tree());
}

} // namespace
