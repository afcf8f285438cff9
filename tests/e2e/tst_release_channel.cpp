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
// And the offer of a version: rolled out to a share of the installations (each with the bucket
// the product draws and keeps in its configuration), widened, withdrawn.

#include "release_tree.h"
#include "support/files.h"
#include "support/flow_run.h"
#include "support/nginx_server.h"
#include "vesk/engine/flows/installer.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/engine/installed/compact_json.h"
#include "vesk/engine/installed/configuration_file.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/release_signature.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>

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
                 int valid_days = 90, std::optional<int> rollout_percent = std::nullopt)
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
        request.rollout_percent = rollout_percent;
        const release::PublishResult result = release::publish(request);
        ASSERT_TRUE(result) << result.error;
    }

    // The publisher changes the offer of a published version: a share, or its withdrawal.
    void change_offer(const std::string &version, std::optional<int> percent)
    {
        release::OfferRequest request;
        request.root = www;
        request.os = *release::TargetOs::from_name("Linux");
        request.version = version;
        request.rollout_percent = percent;
        request.withdraw = !percent;
        request.signing_key = key_file;
        const release::PublishResult result = release::change_offer(request);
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

// Installations of the product, each with the configuration file an installation of `version`
// leaves (without a bucket, as one made before rollouts existed), asked by the real updater
// what the release served by the primary offers them.
class Installations
{
public:
    Installations(const fs::path &folder, const Configuration &base, int count,
                  const QString &version)
    {
        for (int index = 0; index < count; ++index) {
            auto configuration = std::make_shared<Configuration>(base);
            configuration->paths.user_data_dir
                = QString::fromStdString((folder / std::to_string(index)).string());
            nlohmann::ordered_json config;
            for (const char *key : {"application_version", "model_version", "binaries_version"})
                config[key] = version.toStdString();
            config["install_directory"] = (folder / "opt").string();
            write_file(folder / std::to_string(index) / "configuration.json",
                       to_compact_ascii_json(config));
            configurations_.push_back(std::move(configuration));
        }
    }

    struct Answer
    {
        int bucket = -1; // the one the configuration keeps afterwards
        QString offered; // the application version the updater would bring; the installed one
                         // when nothing is offered
        bool operator==(const Answer &) const = default;
    };

    // Each installation's answer, from Updater::initialize against the server.
    std::vector<Answer> ask() const
    {
        std::vector<Answer> answers;
        for (const auto &configuration : configurations_) {
            Updater updater(configuration, nullptr);
            updater.set_target_os(TargetOs::Linux);
            const auto sink = std::make_shared<test::RecordingSink>();
            updater.set_diagnostics(sink);
            EXPECT_TRUE(updater.initialize()) << sink->take();
            const auto kept = ConfigurationFile(*configuration, *sink).read();
            answers.push_back({kept ? rollout_bucket_of(*kept).value_or(-1) : -1,
                               updater.latest_application_version.value_or(QString())});
        }
        return answers;
    }

private:
    std::vector<std::shared_ptr<Configuration>> configurations_;
};

int offered_count(const std::vector<Installations::Answer> &answers, const QString &version)
{
    return static_cast<int>(std::count_if(answers.begin(), answers.end(), [&](const auto &answer) {
        return answer.offered == version;
    }));
}

TEST_F(ReleaseChannel, ARolloutOffersTheVersionToItsShareOfTheInstallations)
{
    publish("1.0.0");
    publish("1.1.0", std::nullopt, 90, 30);
    sync_to(primary);
    primary.start();
    EXPECT_TRUE(contains(read_file(www / "versions.yaml"),
                         "ROLLOUT:\n  LINUX:\n    \"1.1.0\":\n      PERCENT: 30"))
        << read_file(www / "versions.yaml");

    // A new installation takes the version released to every installation, and draws its
    // bucket.
    fs::remove_all(home);
    load_configuration(
        test::linux_home_inputs(home, primary.url(), tls / "ca.pem", keys.public_key_pem));
    const test::FlowRun fresh = test::run_flow<Installer>(&Installer::install_application);
    ASSERT_TRUE(fresh.ok) << fresh.message << fresh.output;
    const nlohmann::ordered_json installed = nlohmann::ordered_json::parse(installed_versions());
    EXPECT_EQ(installed["application_version"], "1.0.0");
    EXPECT_TRUE(rollout_bucket_of(installed)) << installed_versions();

    // A thousand installations of 1.0.0, asked twice: each draws its bucket once and keeps it,
    // and gets the same answer both times; about 30 % are offered 1.1.0.
    Installations installations(base / "installations", *current_configuration(), 1000, "1.0.0");
    const std::vector<Installations::Answer> first = installations.ask();
    const std::vector<Installations::Answer> second = installations.ask();
    EXPECT_EQ(first, second);
    const int offered = offered_count(first, "1.1.0");
    EXPECT_GE(offered, 250);
    EXPECT_LE(offered, 350);
    EXPECT_EQ(offered_count(first, "1.0.0"), 1000 - offered) << "nothing but 1.0.0 and 1.1.0";
    std::set<int> buckets;
    for (const auto &answer : first) {
        ASSERT_TRUE(answer.bucket >= 0 && answer.bucket < 100);
        EXPECT_EQ(answer.offered == "1.1.0", answer.bucket < 30) << answer.bucket;
        buckets.insert(answer.bucket);
    }
    EXPECT_GT(buckets.size(), 90u) << "buckets from a random source cover the range";

    // Widened to 60 %: every installation that had the offer keeps it, and more get it.
    change_offer("1.1.0", 60);
    sync_to(primary);
    const std::vector<Installations::Answer> widened = installations.ask();
    for (std::size_t index = 0; index < first.size(); ++index) {
        EXPECT_EQ(widened[index].bucket, first[index].bucket);
        EXPECT_EQ(widened[index].offered == "1.1.0", first[index].bucket < 60);
    }

    // The installed product follows its own bucket: out of the share it stays, inside it is
    // updated.
    const QString config_path = QString::fromStdString(
        (home / "config/Quorvantis/Pictoriva/configuration.json").string());
    auto set_bucket = [&](int bucket) {
        nlohmann::ordered_json config = nlohmann::ordered_json::parse(installed_versions());
        config[ROLLOUT_BUCKET_KEY] = bucket;
        write_file(config_path.toStdString(), to_compact_ascii_json(config));
    };
    set_bucket(75);
    const std::string before = installed_versions();
    const test::FlowRun outside = test::run_flow<Updater>(&Updater::update_application);
    ASSERT_TRUE(outside.ok) << outside.message << outside.output;
    EXPECT_EQ(outside.message, "Pictoriva is already up-to-date!");
    EXPECT_EQ(installed_versions(), before);
    set_bucket(59);
    const test::FlowRun inside = test::run_flow<Updater>(&Updater::update_application);
    ASSERT_TRUE(inside.ok) << inside.message << inside.output;
    EXPECT_EQ(nlohmann::ordered_json::parse(installed_versions())["application_version"], "1.1.0");
    EXPECT_EQ(read_file(home / ".local/opt/Quorvantis/Pictoriva/qilm"),
              read_file(base / "in/Pictoriva/qilm"));
}

TEST_F(ReleaseChannel, AWithdrawnVersionIsOfferedToNoneAndItsInstallationsGetTheNextHigher)
{
    publish("1.0.0");
    publish("1.1.0");
    publish("1.2.0");
    change_offer("1.1.0", std::nullopt);
    sync_to(primary);
    primary.start();
    load_configuration(
        test::linux_home_inputs(home, primary.url(), tls / "ca.pem", keys.public_key_pem));
    const Configuration &configuration = *current_configuration();

    // On 1.0.0 and on the withdrawn 1.1.0 alike, 1.2.0 is offered to every installation.
    Installations on_1_0(base / "on-1.0.0", configuration, 50, "1.0.0");
    Installations on_1_1(base / "on-1.1.0", configuration, 50, "1.1.0");
    EXPECT_EQ(offered_count(on_1_0.ask(), "1.2.0"), 50);
    EXPECT_EQ(offered_count(on_1_1.ask(), "1.2.0"), 50);

    // 1.2.0 withdrawn too: nothing above 1.1.0 is offered, and nobody goes back to a lower
    // version, neither from 1.1.0 nor from 1.2.0; 1.0.0 stays where it is.
    change_offer("1.2.0", std::nullopt);
    sync_to(primary);
    Installations on_1_2(base / "on-1.2.0", configuration, 50, "1.2.0");
    EXPECT_EQ(offered_count(on_1_0.ask(), "1.0.0"), 50);
    EXPECT_EQ(offered_count(on_1_1.ask(), "1.1.0"), 50);
    EXPECT_EQ(offered_count(on_1_2.ask(), "1.2.0"), 50);

    // A new installation takes 1.0.0, the one version still offered.
    fs::remove_all(home);
    load_configuration(
        test::linux_home_inputs(home, primary.url(), tls / "ca.pem", keys.public_key_pem));
    const test::FlowRun fresh = test::run_flow<Installer>(&Installer::install_application);
    ASSERT_TRUE(fresh.ok) << fresh.message << fresh.output;
    EXPECT_TRUE(contains(installed_versions(), "\"application_version\": \"1.0.0\""));
    EXPECT_TRUE(
        logged_responses(primary.access_log(), "/application/1.2.0/Linux/qilm_1.2.0.zip").empty());
}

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
