// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// A signed release published with the release tool and served by a real nginx over TLS, installed
// by the Linux install sequence of an installer built with the release's public key: each
// refusal (signature, serial, archive) stops the run before anything is extracted from what it
// refused, the good release installs, and a download cut at half way goes on with a range
// request (nginx's log shows the 206) unless the file changed or the server ignores ranges.

#include "release_tree.h"
#include "support/files.h"
#include "support/flow_run.h"
#include "support/nginx_server.h"
#include "vesk/engine/flows/installer.h"
#include "vesk/engine/release/release_signature.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <thread>

using namespace vesk;
using vesk::test::logged_responses;
using vesk::test::read_file;
using vesk::test::write_file;
namespace fs = std::filesystem;

namespace {

// Helper scripts that the nginx fixture runs, found in the source tree.
const fs::path nginx_helpers = fs::path(PICTORIVA_SOURCE_DIR) / "tests/support/nginx";
const fs::path tls = E2E_TLS_DIRECTORY;

std::string random_bytes(std::size_t size)
{
    // Seeded with the size, so the same size always gives the same bytes. Each 64-bit draw is cut
    // to its low byte.
    std::mt19937_64 generator(size);
    std::string bytes(size, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// Each test gets a fresh temporary tree and key pair, and release 1.0.0 is published into www
// before the test body runs. Tests start nginx themselves, so they can choose its options.
class SignedRelease : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // The members below were built from temp.path() before this point. They are declared after
        // temp, so temp exists by the time their initializers run.
        base = temp.path().toStdString();
        // The private key must be on disk before publish() reads it through signing_key.
        write_file(key_file, keys.private_key_pem);
        // The product: the demo application, models large enough to take several seconds at
        // the slowed pace, and an installer stand-in.
        fs::create_directories(base / "in");
        fs::copy(fs::path(QILM_DEMO_PRODUCT_DIR) / "1.0.0/Pictoriva", base / "in/Pictoriva",
                 fs::copy_options::recursive);
        // Random bytes barely compress, so the models archive stays near 8 MiB. At 2 MiB/s that is
        // slow enough to cut half way.
        write_file(base / "in/models/restoration.bin", models_content);
        write_file(base / "in/installer", "#!/bin/sh\n");
        // Owner read, write and execute only; this replaces any other permission bits.
        fs::permissions(base / "in/installer", fs::perms::owner_all);
        // The one publish of each test. The good install later records its serial, 1.
        publish("1.0.0");
    }

    // Runs even after a failed ASSERT, so no nginx outlives its test.
    void TearDown() override { stop_nginx(); }

    void publish(const std::string &version)
    {
        release::PublishRequest request;
        request.root = www;
        request.os = *release::TargetOs::from_name("Linux");
        request.version = version;
        request.application_folder = base / "in/Pictoriva";
        request.models_folder = base / "in/models";
        request.installer = base / "in/installer";
        request.signing_key = key_file;
        const release::PublishResult result = release::publish(request);
        // A failure here returns only from publish(). Google Test then sees a fatal failure after
        // SetUp and skips the test body.
        ASSERT_TRUE(result) << result.error;
    }

    // A fresh nginx (and access log) on a fresh port, with these options of start-nginx.
    void start_nginx(const std::vector<std::string> &options = {})
    {
        // Stopping first lets a test call this once per table row.
        nginx.stop();
        // A new port per start, so the configuration must be loaded again after each start.
        nginx.port = test::free_port();
        nginx.start(options);
    }

    void stop_nginx() { nginx.stop(); }

    fs::path access_log() const { return nginx.access_log(); }

    // One installation by an installer built for this server, its CA and the release key, with
    // its home in `home`; `while_running` is polled until the run ends.
    test::FlowRun install(const std::function<void(Installer &)> &while_running = {})
    {
        // Loads the configuration before each run, because nginx.url() changes with every
        // start_nginx().
        load_configuration(
            test::linux_home_inputs(home, nginx.url(), tls / "ca.pem", keys.public_key_pem));
        return test::run_flow<Installer>(&Installer::install_application, while_running,
                                         std::chrono::milliseconds(20));
    }

    fs::path installed_executable() const { return home / ".local/opt/Quorvantis/Pictoriva/qilm"; }
    fs::path installed_models() const
    {
        return home / "data/Quorvantis/Pictoriva/components/models/restoration.bin";
    }
    // Where the models archive is downloaded. A cut download leaves its partial file here.
    fs::path models_download() const { return home / "cache/QuorvantisTemp/models_1.0.0.zip"; }

    QTemporaryDir temp;
    fs::path base;
    fs::path www = fs::path(temp.path().toStdString()) / "www";
    fs::path home = fs::path(temp.path().toStdString()) / "home";
    fs::path key_file = fs::path(temp.path().toStdString()) / "release.pem";
    // Built per fixture. The installer gets only the public half, through the configuration.
    const release::KeyPair keys = release::generate_ed25519_key_pair();
    // 8 × 1048576 = 8388608 bytes.
    const std::string models_content = random_bytes(8 * 1048576);
    test::NginxServer nginx {nginx_helpers, tls, fs::path(temp.path().toStdString()) / "nginx",
                             www};
};

TEST_F(SignedRelease, EveryRefusalStopsBeforeAnythingIsExtractedAndTheGoodReleaseInstalls)
{
    const release::KeyPair other = release::generate_ed25519_key_pair();
    const std::string application = "application/1.0.0/Linux/qilm_1.0.0.zip";
    const std::string models = "models/1.0.0/Linux/models_1.0.0.zip";
    // The published files are kept so each row can start from the untouched release.
    const std::string kept_versions = read_file(www / "versions.yaml");
    const std::string kept_signature = read_file(www / "versions.yaml.sig");
    const std::string kept_application = read_file(www / application);
    const std::string kept_models = read_file(www / models);
    // Where an accepted serial is kept. The serial row writes 2 here, and the good install writes
    // 1.
    const fs::path serial_file = home / "config/Quorvantis/Pictoriva/release_serial";

    const struct
    {
        const char *label;
        std::function<void()> change;
        std::string message;
        std::string reason;
    } rows[] = {
        {"signature by another key",
         [&] {
             // A well-formed signature file over the real versions.yaml, made with the wrong key,
             // so only the key check can refuse it.
             write_file(www / "versions.yaml.sig",
                        release::encode_signature_file(
                            release::sign_ed25519(other.private_key_pem, kept_versions)));
         },
         "Error initializing installer.",
         "[ERROR]: Error getting the latest version: Release signature invalid: "},
        {"no signature", [&] { fs::remove(www / "versions.yaml.sig"); },
         "Error initializing installer.",
         "[ERROR]: Error getting the latest version: Release signature missing: "},
        {"a serial older than the one accepted here", [&] { write_file(serial_file, "2\n"); },
         "Error initializing installer.",
         "[ERROR]: Error getting the latest version: Release serial too old: versions.yaml has "
         "serial 1, this machine has accepted serial 2"},
        {"application archive with one byte changed",
         [&] {
             std::string changed = kept_application;
             // Flipping bit 0x20 of the middle byte keeps the size but changes the SHA-256.
             changed[changed.size() / 2] ^= 0x20;
             write_file(www / application, changed);
         },
         "Unable to download the application, please check your internet connection. If the "
         "problem persists, please try again later, it may be a temporary issue on our end.",
         "[ERROR]: Checksum mismatch for qilm_1.0.0.zip"},
        {"models archive truncated",
         [&] { write_file(www / models, kept_models.substr(0, kept_models.size() / 2)); },
         "Unable to download the models, please check your internet connection. If the problem "
         "persists, please try again later, it may be a temporary issue on our end.",
         "[ERROR]: Checksum mismatch for models_1.0.0.zip"},
    };
    start_nginx();
    // Every row restores all four files and empties home first, so changes never stack. This also
    // drops an earlier serial file.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        fs::remove_all(home);
        write_file(www / "versions.yaml", kept_versions);
        write_file(www / "versions.yaml.sig", kept_signature);
        write_file(www / application, kept_application);
        write_file(www / models, kept_models);
        row.change();

        const test::FlowRun run = install();
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.message, row.message);
        EXPECT_NE(run.output.find(row.reason), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(installed_models()));
        // The signature and serial refusals happen while the installer starts, before any install
        // folder is made.
        if (row.message == "Error initializing installer.") {
            EXPECT_FALSE(fs::exists(home / ".local/opt")) << "nothing was created";
        }
        // Only the application refusal checks the executable. When the models are refused, the
        // application may already be in place.
        if (row.reason.find("qilm_1.0.0.zip") != std::string::npos) {
            EXPECT_FALSE(fs::exists(installed_executable()));
        }
        // The refused archive is not kept either.
        EXPECT_FALSE(fs::exists(home / "cache/QuorvantisTemp/qilm_1.0.0.zip"));
        EXPECT_FALSE(fs::exists(models_download()));
    }

    fs::remove_all(home);
    // Restores the release untouched after the last refusal row.
    write_file(www / "versions.yaml", kept_versions);
    write_file(www / "versions.yaml.sig", kept_signature);
    write_file(www / application, kept_application);
    write_file(www / models, kept_models);
    const test::FlowRun good = install();
    ASSERT_TRUE(good.ok) << good.message << good.output;
    // Compared with == rather than EXPECT_EQ, so a failure does not print two 8 MiB strings.
    EXPECT_TRUE(read_file(installed_models()) == models_content);
    EXPECT_EQ(fs::status(installed_executable()).permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);
    // The good install records the serial it accepted, 1 from the single publish.
    EXPECT_EQ(read_file(serial_file), "1\n");
}

// nginx at 2 MiB/s: the 8 MiB models archive takes about four seconds, and the run is
// cancelled once half of it is on disk.
TEST_F(SignedRelease, ADownloadCutAtHalfWayGoesOnWithARangeRequest)
{
    const std::string models_path = "/models/1.0.0/Linux/models_1.0.0.zip";
    const std::uint64_t models_size = fs::file_size(www / models_path.substr(1));
    const struct
    {
        const char *label;
        std::vector<std::string> nginx_options;
        std::function<void()> between_runs;
        int second_status;
    } rows[] = {
        {"the same file", {"--limit-rate", "2m"}, {}, 206},
        {"the file replaced on the server (same bytes, new file)",
         {"--limit-rate", "2m"},
         [&] {
             // The replacement keeps the same bytes and size, so only its modification time
             // differs.
             const fs::path file = www / models_path.substr(1);
             const std::string bytes = read_file(file);
             // nginx builds Last-Modified and ETag from whole seconds. Waiting over a second makes
             // the replaced file look new, so the resumed request gets a full 200.
             std::this_thread::sleep_for(std::chrono::milliseconds(1100));
             write_file(file.string() + ".new", bytes);
             // The rename swaps the file in one step, so nginx never serves a half-written copy.
             fs::rename(file.string() + ".new", file);
         },
         200},
        {"a server without range support", {"--limit-rate", "2m", "--no-ranges"}, {}, 200},
    };
    // Each row uses a fresh home and a fresh nginx with its own options. The access log then holds
    // only this row's two requests.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        fs::remove_all(home);
        start_nginx(row.nginx_options);
        const test::FlowRun cut = install([&](Installer &installer) {
            std::error_code error;
            // When the file does not exist yet, file_size sets error and returns the largest
            // value. The !error check keeps that from counting as half.
            if (fs::file_size(models_download(), error) >= models_size / 2 && !error)
                installer.terminate_thread();
        });
        ASSERT_FALSE(cut.ok);
        ASSERT_TRUE(fs::exists(models_download()));
        const std::uint64_t kept = fs::file_size(models_download());
        EXPECT_GE(kept, models_size / 2);
        // The cut must leave a real partial file, neither short of half nor complete.
        EXPECT_LT(kept, models_size);
        if (row.between_runs)
            row.between_runs();

        const test::FlowRun resumed = install();
        ASSERT_TRUE(resumed.ok) << resumed.message << resumed.output;
        EXPECT_TRUE(read_file(installed_models()) == models_content);
        // Each logged response to the models path, as status and bytes sent, in order.
        const auto responses = logged_responses(access_log(), models_path);
        ASSERT_EQ(responses.size(), 2u);
        EXPECT_EQ(responses[0].first, 200);
        EXPECT_EQ(responses[1].first, row.second_status);
        // With a resumed range, only the rest is sent. For example, models_size 8400000 with
        // 4300000 kept gives 4100000 bytes. Otherwise the whole file is sent again.
        EXPECT_EQ(responses[1].second, row.second_status == 206 ? models_size - kept : models_size);
        // Stops this row's server before the next row starts its own.
        stop_nginx();
    }
}

} // namespace
