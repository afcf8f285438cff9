// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// A release published with the release tool, copied file by file to a second tree (what a sync
// to another server or an object store does) and served by two nginx instances over TLS: the
// mirrors of an installer built with both base URLs, the primary first. Each case is an attack
// on the channel or a failure of one mirror, and the Linux install sequence either installs
// the genuine, newest release or refuses with its line:
//   - the primary down: everything comes from the second mirror, the primary asked for nothing
//     after the versions file;
//   - the primary serving a tampered archive: that archive and every later one come from the
//     second mirror;
//   - the primary frozen on an older signed release: the newer one of the second mirror wins;
//   - the records expired on every mirror: refused, naming the expiry and the mirror; signed
//     again by the publisher: installed;
//   - the primary trickling bytes: abandoned below the throughput floor once, the second mirror
//     used for everything after it.

#include "release_tree.h"
#include "support/files.h"
#include "support/flow_run.h"
#include "support/nginx_server.h"
#include "vesk/engine/flows/installer.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/release_signature.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>

using namespace vesk;
using vesk::test::logged_responses;
using vesk::test::read_file;
using vesk::test::write_file;
namespace fs = std::filesystem;

namespace {

const fs::path nginx_helpers = fs::path(PICTORIVA_SOURCE_DIR) / "tests/support/nginx";
const fs::path tls = E2E_TLS_DIRECTORY;

// One nginx serving one tree, on a port of its own.
using Mirror = test::NginxServer;

class ReleaseChannel : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        write_file(key_file, keys.private_key_pem);
        fs::create_directories(base / "in");
        fs::copy(fs::path(QILM_DEMO_PRODUCT_DIR) / "1.0.0/Pictoriva", base / "in/Pictoriva",
                 fs::copy_options::recursive);
        write_file(base / "in/models/restoration.bin", std::string(3 * 1048576, 'r'));
        write_file(base / "in/installer", "#!/bin/sh\n");
        fs::permissions(base / "in/installer", fs::perms::owner_all);
        primary.helpers = secondary.helpers = nginx_helpers;
        primary.tls = secondary.tls = tls;
        primary.prefix = base / "nginx-primary";
        primary.root = base / "www-primary";
        secondary.prefix = base / "nginx-secondary";
        secondary.root = base / "www-secondary";
    }

    void TearDown() override
    {
        primary.stop();
        secondary.stop();
    }

    void publish(const std::string &version, std::optional<std::int64_t> now = std::nullopt,
                 int valid_days = 90)
    {
        release::PublishRequest request;
        request.root = www;
        request.os = *release::TargetOs::from_name("Linux");
        request.version = version;
        request.application_folder = base / "in/Pictoriva";
        request.models_folder = base / "in/models";
        request.installer = base / "in/installer";
        request.signing_key = key_file;
        request.now = now;
        request.valid_days = valid_days;
        const release::PublishResult result = release::publish(request);
        ASSERT_TRUE(result) << result.error;
    }

    // The publisher's tree copied file by file to a mirror's root, as a sync does.
    void sync_to(const Mirror &mirror)
    {
        fs::remove_all(mirror.root);
        fs::copy(www, mirror.root, fs::copy_options::recursive);
    }

    // One installation by an installer built with both mirrors, the primary first, into a
    // fresh home.
    test::FlowRun install()
    {
        fs::remove_all(home);
        auto inputs = test::linux_home_inputs(home, primary.url() + " " + secondary.url(),
                                              tls / "ca.pem", keys.public_key_pem);
        // The floor of a slow link, low enough for a test: 1 KiB/s for 2 s.
        inputs.build.low_speed_bytes_per_second = 1024;
        inputs.build.low_speed_seconds = 2;
        load_configuration(inputs);
        return test::run_flow<Installer>(&Installer::install_application);
    }

    std::string installed_versions() const
    {
        return read_file(home / "config/Quorvantis/Pictoriva/configuration.json");
    }

    static bool contains(const std::string &output, const std::string &line)
    {
        return output.find(line) != std::string::npos;
    }

    QTemporaryDir temp;
    fs::path base = temp.path().toStdString();
    fs::path www = base / "www";
    fs::path home = base / "home";
    fs::path key_file = base / "release.pem";
    const release::KeyPair keys = release::generate_ed25519_key_pair();
    Mirror primary, secondary;
    const std::string application = "/application/1.0.0/Linux/qilm_1.0.0.zip";
    const std::string models = "/models/1.0.0/Linux/models_1.0.0.zip";
};

TEST_F(ReleaseChannel, ThePrimaryDownEverythingComesFromTheSecondMirror)
{
    publish("1.0.0");
    sync_to(secondary);
    secondary.start();
    // The primary's port answers nothing.
    const test::FlowRun run = install();
    ASSERT_TRUE(run.ok) << run.message << run.output;
    EXPECT_TRUE(contains(run.output, "[WARNING]: Mirror " + primary.url() + " skipped: "))
        << run.output;
    EXPECT_TRUE(contains(run.output, "[INFO]: Release serial 1 from " + secondary.url()));
    // Down for the versions file, the primary is asked for no archive before the second mirror.
    EXPECT_TRUE(contains(run.output,
                         "[INFO]: Fetching qilm_1.0.0.zip from " + secondary.url() + application))
        << run.output;
    EXPECT_FALSE(contains(run.output, "[INFO]: Fetching qilm_1.0.0.zip from " + primary.url()))
        << run.output;
    EXPECT_FALSE(contains(run.output, "[WARNING]: Mirror failed for")) << run.output;
    EXPECT_EQ(logged_responses(secondary.access_log(), application),
              (std::vector<std::pair<int, std::uint64_t>> {
                  {200, fs::file_size(www / application.substr(1))}}));
    EXPECT_TRUE(contains(installed_versions(), "\"application_version\": \"1.0.0\""));
}

TEST_F(ReleaseChannel, ATamperedArchiveOnThePrimaryComesFromTheSecondMirror)
{
    publish("1.0.0");
    sync_to(primary);
    sync_to(secondary);
    std::string tampered = read_file(primary.root / application.substr(1));
    tampered[tampered.size() / 2] ^= 0x20;
    write_file(primary.root / application.substr(1), tampered);
    primary.start();
    secondary.start();

    const test::FlowRun run = install();
    ASSERT_TRUE(run.ok) << run.message << run.output;
    EXPECT_TRUE(contains(run.output, "[ERROR]: Checksum mismatch for qilm_1.0.0.zip"));
    EXPECT_TRUE(contains(run.output,
                         "[WARNING]: Mirror failed for qilm_1.0.0.zip: " + primary.url()
                             + application + "; trying " + secondary.url() + application))
        << run.output;
    EXPECT_EQ(logged_responses(primary.access_log(), application).size(), 1u);
    EXPECT_EQ(logged_responses(secondary.access_log(), application).size(), 1u);
    // The run keeps to the mirror that answered: the other archives came from it alone.
    EXPECT_TRUE(logged_responses(primary.access_log(), models).empty());
    EXPECT_EQ(logged_responses(secondary.access_log(), models).size(), 1u);
    EXPECT_TRUE(read_file(home / ".local/opt/Quorvantis/Pictoriva/qilm")
                == read_file(base / "in/Pictoriva/qilm"));
}

TEST_F(ReleaseChannel, APrimaryFrozenOnAnOlderReleaseLosesToTheNewerOne)
{
    publish("1.0.0");
    sync_to(primary); // kept at serial 1 from here on
    publish("1.1.0");
    sync_to(secondary);
    primary.start();
    secondary.start();

    const test::FlowRun run = install();
    ASSERT_TRUE(run.ok) << run.message << run.output;
    EXPECT_TRUE(contains(run.output,
                         "[WARNING]: Mirror " + primary.url()
                             + " offers release serial 1, older than serial 2 from "
                             + secondary.url()))
        << run.output;
    EXPECT_TRUE(contains(installed_versions(), "\"application_version\": \"1.1.0\""))
        << installed_versions();
    EXPECT_EQ(read_file(home / "config/Quorvantis/Pictoriva/release_serial"), "2\n");
    // The frozen primary does not have the new archives: each came from the second mirror.
    const std::string newer = "/application/1.1.0/Linux/qilm_1.1.0.zip";
    const auto asked_primary = logged_responses(primary.access_log(), newer);
    ASSERT_EQ(asked_primary.size(), 1u);
    EXPECT_EQ(asked_primary.front().first, 404);
    EXPECT_EQ(logged_responses(secondary.access_log(), newer).size(), 1u);
}

TEST_F(ReleaseChannel, RecordsExpiredOnEveryMirrorAreRefusedUntilThePublisherSignsAgain)
{
    // Published 100 days ago, valid for 10.
    const std::int64_t published_at = std::time(nullptr) - 100 * 86400;
    publish("1.0.0", published_at, 10);
    sync_to(primary);
    sync_to(secondary);
    primary.start();
    secondary.start();

    const std::string expired_at = release::format_utc_time(published_at + 10 * 86400);
    const test::FlowRun refused = install();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, "Error initializing installer.");
    EXPECT_TRUE(contains(refused.output,
                         "[ERROR]: Error getting the latest version: Release "
                         "expired: "
                             + primary.url() + "/versions.yaml expired at " + expired_at))
        << refused.output;
    EXPECT_TRUE(contains(refused.output,
                         "[WARNING]: Mirror " + secondary.url() + " skipped: Release expired: "
                             + secondary.url() + "/versions.yaml expired at " + expired_at));
    EXPECT_FALSE(fs::exists(home / ".local/opt")) << "nothing was created";

    // The publisher signs the same release again; the sync carries it to both mirrors.
    release::ResignRequest again;
    again.root = www;
    again.signing_key = key_file;
    const release::PublishResult resigned = release::resign(again);
    ASSERT_TRUE(resigned) << resigned.error;
    sync_to(primary);
    sync_to(secondary);
    const test::FlowRun accepted = install();
    ASSERT_TRUE(accepted.ok) << accepted.message << accepted.output;
    EXPECT_EQ(read_file(home / "config/Quorvantis/Pictoriva/release_serial"), "2\n");
}

TEST_F(ReleaseChannel, APrimaryThatTricklesIsAbandonedForTheSecondMirror)
{
    publish("1.0.0");
    sync_to(primary);
    sync_to(secondary);
    // 200 bytes a second: below the floor of 1 KiB/s.
    primary.start({"--limit-rate", "200"});
    secondary.start();

    const test::FlowRun run = install();
    ASSERT_TRUE(run.ok) << run.message << run.output;
    EXPECT_TRUE(contains(run.output,
                         "Operation too slow. Less than 1024 bytes/sec transferred "
                         "the last 2 seconds"))
        << run.output;
    EXPECT_TRUE(contains(run.output, "[INFO]: Release serial 1 from " + secondary.url()))
        << run.output;
    // The primary trickled once, with the versions file, and was given up for the rest of the
    // run: no archive was asked of it, so the floor was paid once, not once per file.
    EXPECT_EQ(logged_responses(primary.access_log(), "/versions.yaml").size(), 1u);
    for (const std::string &path : {application, models}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(logged_responses(primary.access_log(), path).empty());
        EXPECT_EQ(logged_responses(secondary.access_log(), path).size(), 1u);
    }
}

} // namespace
