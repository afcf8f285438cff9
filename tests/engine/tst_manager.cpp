// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Base manager: progress pair, compact configuration form, configuration file rewrite, and
// the versions file fetched over real HTTPS.

#include "engine_fixture.h"
#include "vesk/engine/installed/compact_json.h"
#include "vesk/engine/installed/configuration_file.h"
#include "vesk/engine/release/catalog.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/release_rollout.h"
#include "vesk/engine/release/release_signature.h"
#include "vesk/engine/release/versions_file.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <sys/resource.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <numeric>

using namespace vesk;
using namespace vesk::test;

namespace {

// The percentage truncates: 7/8 gives 87 (87.5) and 1/3 gives 33. Nothing clamps it, so 6/5 gives
// 120. An end of 0 gives 0 whatever the current value, so no division by zero takes place.
TEST(Progress, PercentageTruncatesAndIsNotClamped)
{
    // A null second argument, since only the progress members are used here.
    Installer engine(current_configuration(), nullptr);
    const struct
    {
        int current, end, expected;
    } rows[] = {{0, 0, 0}, {5, 0, 0}, {7, 8, 87}, {6, 5, 120}, {5, 5, 100}, {1, 3, 33}};
    for (const auto &row : rows) {
        engine.set_progress(row.current, row.end);
        EXPECT_EQ(engine.get_progress(), row.expected) << row.current << "/" << row.end;
        // progress_pair keeps the raw values, including those the percentage turns into 0 or into
        // more than 100.
        EXPECT_EQ(engine.progress_pair(), std::make_pair(row.current, row.end));
    }
}

TEST(CompactJson, OneLineAsciiWithEscapes)
{
    const auto value = nlohmann::ordered_json::parse(
        R"({"b": 1, "a": [true, null, 2.5, "x"], "é": "naïve \"q\" \\ \n\t\u0001", "emoji": "😀", "o": {}})");
    EXPECT_EQ(
        to_compact_ascii_json(value),
        R"({"b": 1, "a": [true, null, 2.5, "x"], "\u00e9": "na\u00efve \"q\" \\ \n\t\u0001", )"
        R"("emoji": "\ud83d\ude00", "o": {}})");
}

// Fixture for the configuration file on Linux: the config home is a folder of the temporary home,
// and the file is expected in the installer's directory beneath it.
class ConfigurationFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        configuration
            = configure("Linux", home.path(), {{"XDG_CONFIG_HOME", home.path() + "/config"}},
                        "https://localhost:1");
        // Built from the XDG_CONFIG_HOME set just above. The tests read and write this file
        // directly.
        directory = home.path().toStdString() + "/config/Quorvantis/Pictoriva";
        file = directory / "configuration.json";
    }

    QTemporaryDir home;
    std::shared_ptr<const Configuration> configuration;
    std::filesystem::path directory;
    std::filesystem::path file;
    RecordingSink sink;
};

// Unknown keys keep their places, and an empty argument keeps the stored version, so the model
// stays m1. The already escaped é stays escaped, and the raw emoji is written back as a surrogate
// pair.
TEST_F(ConfigurationFileTest, ForeignFileIsRewrittenCompactlyWithExtrasInOrder)
{
    write_file(file,
               "{\n  \"zeta\": [1, 2],\n  \"application_version\": \"1.0\",\n"
               "  \"install_directory\": \"/opt/P\\u00e9\",\n  \"model_version\": \"m1\",\n"
               "  \"binaries_version\": \"b1\",\n  \"alpha\": {\"k\": \"\U0001F600\"}\n}\n");
    // The read must succeed first, so any refusal below can come only from the update.
    ASSERT_TRUE(VeskBaseManager::read_application_config(*configuration).has_value());
    ASSERT_TRUE(VeskBaseManager::update_application_config(*configuration, "2.0", "", "b2"));
    EXPECT_EQ(
        read_file(file),
        R"({"zeta": [1, 2], "application_version": "2.0", "install_directory": "/opt/P\u00e9", )"
        R"("model_version": "m1", "binaries_version": "b2", "alpha": {"k": "\ud83d\ude00"}})");

    // Nothing to change still rewrites in the compact form.
    write_file(file, "{ \"application_version\" : \"3\" }");
    // All three arguments are empty, so no value changes, yet the loosely spaced input still comes
    // back in the compact form.
    ASSERT_TRUE(VeskBaseManager::update_application_config(*configuration, "", "", ""));
    EXPECT_EQ(read_file(file), R"({"application_version": "3"})");
}

// A missing file gives two error lines, one from the read and one from the update, and no file is
// created.
TEST_F(ConfigurationFileTest, MissingOrEmptyConfigurationIsReportedNotWritten)
{
    const vesk::ConfigurationFile configuration_file(*configuration, sink);
    EXPECT_FALSE(configuration_file.update_versions("2.0", "", ""));
    const std::string output = sink.take();
    EXPECT_NE(output.find("[ERROR]: Error reading versions from file: "), std::string::npos);
    EXPECT_NE(output.find("[ERROR]: Error updating application config: Current configuration is "
                          "not available."),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file));

    // An empty object, text that is not JSON and a top-level array are each refused and left byte
    // for byte as written.
    for (const char *content : {"{}", "not json", "[1, 2]"}) {
        write_file(file, content);
        EXPECT_FALSE(configuration_file.update_versions("2.0", "", "")) << content;
        EXPECT_EQ(read_file(file), content);
    }
}

TEST_F(ConfigurationFileTest, WriteFailureLeavesThePreviousFile)
{
    // A file-size limit makes the write fail the way a full disk does, even for root.
    const std::string previous
        = R"({"application_version": "1.0", "padding": ")" + std::string(4000, 'x') + "\"}";
    // Over 4000 bytes, so no rewrite can fit under the 1024-byte limit set below. This write
    // happens before the limit is set.
    write_file(file, previous);
    // Ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1024;
    // An ASSERT here returns before the limit has changed, so no later code runs under it.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool updated
        = vesk::ConfigurationFile(*configuration, sink).update_versions("2.0", "", "");
    const std::string output = sink.take();
    // Restored right after the call and before any check, so nothing else in the process runs
    // under the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(updated);
    EXPECT_NE(output.find("[ERROR]: Error updating application config: "), std::string::npos);
    EXPECT_EQ(read_file(file), previous);
    // No partial file left beside it either.
    int entries = 0;
    // Only the configuration file may remain in the directory. Any other file left beside it would
    // make the count 2.
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(directory))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// The reader alone: each system takes its own section, and a document without it is refused.
// The record is read from a file that others may have written: what it names is removed (by an
// update or the uninstall) only where it is a plain path below the install directory, reached
// without a link, to a file still of the recorded size and modification time.
TEST(InstalledFilesRecord, OnlyPlainPathsToFilesStillAsRecordedAreTheInstallers)
{
    namespace fs = std::filesystem;
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path root = temp.path().toStdString();
    const fs::path install_dir = root / "Quorvantis";
    const fs::path outside = root / "outside";
    write_file(install_dir / "Common/ours.dll", "ours");
    write_file(install_dir / "Common/changed.dll", "changed since");
    write_file(outside / "precious", "precious");
    // A directory link and a file link inside the install directory, both pointing to the outside
    // folder.
    fs::create_directory_symlink(outside, install_dir / "Link");
    fs::create_symlink(outside / "precious", install_dir / "Common/link-to-precious");
    // Records a file's current size and time, using 0 for both when no stamp is available. The
    // third field is the same for every entry, so only path, size and time set the entries apart.
    const auto as_recorded = [](const fs::path &file) {
        const std::optional<InstalledFile> stamp = file_stamp(file);
        return InstalledFile {stamp ? stamp->size : 0, stamp ? stamp->mtime : 0,
                              std::string(64, '0')};
    };
    const InstalledFile outside_file = as_recorded(outside / "precious");
    InstalledFile changed = as_recorded(install_dir / "Common/changed.dll");
    // One byte more than the file on disk, so this entry no longer matches it.
    changed.size += 1;
    // Only the first entry should survive. changed.dll no longer matches its size and missing.dll
    // names no file. The next two leave the install directory, Link/precious passes through a
    // directory link, and link-to-precious is itself a link. The last two name ours.dll in
    // spellings that are not plain, so they are not counted again.
    const InstalledFiles record {
        {"Common/ours.dll", as_recorded(install_dir / "Common/ours.dll")},
        {"Common/changed.dll", changed},
        {"Common/missing.dll", as_recorded(install_dir / "Common/ours.dll")},
        {"../outside/precious", outside_file},
        {(outside / "precious").string(), outside_file},
        {"Link/precious", outside_file},
        {"Common/link-to-precious", outside_file},
        {"Common//ours.dll", as_recorded(install_dir / "Common/ours.dll")},
        {"Common/./ours.dll", as_recorded(install_dir / "Common/ours.dll")},
    };
    EXPECT_EQ(recorded_files_in_place(install_dir, record),
              std::vector<std::string> {"Common/ours.dll"});
}

TEST(VersionsFileReader, EachSystemReadsItsOwnSection)
{
    // One document with a section for each system, each listing a different application version.
    const std::string document = "WINDOWS: {APPLICATION: [w]}\nDARWIN: {APPLICATION: [d]}\n"
                                 "LINUX: {APPLICATION: [l]}\n";
    const struct
    {
        TargetOs os;
        const char *version;
    } rows[] = {{TargetOs::Windows, "w"}, {TargetOs::Darwin, "d"}, {TargetOs::Linux, "l"}};
    for (const auto &row : rows) {
        const VersionSection section = read_version_section(document, row.os);
        EXPECT_EQ(section.versions("APPLICATION"), (std::vector<QString> {row.version}))
            << os_name(row.os).toStdString();
    }
    // A document without the requested system's section throws instead of giving an empty section.
    EXPECT_THROW(read_version_section("WINDOWS: {APPLICATION: [w]}\n", TargetOs::Linux),
                 std::exception);
}

// Fixture that serves scripted versions files from a local HTTPS server and collects the engine's
// diagnostic lines in a sink.
class VersionsFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The engine member was built before this configuration was loaded, so set_up hands it the
        // loaded configuration again.
        configure("Windows", home.path(), {}, QString::fromStdString(server.base_url()));
        set_up(engine);
    }

    // An engine for Windows of the loaded configuration, its lines in the sink.
    void set_up(Installer &fresh, TargetOs os = TargetOs::Windows)
    {
        fresh.set_target_os(os);
        fresh.set_configuration(current_configuration());
        fresh.set_diagnostics(sink);
    }

    // Answers the next versions request with body and asks the engine for its section. It then
    // takes the lines written meanwhile, so the next call starts with an empty sink.
    std::optional<VersionSection> fetch(const std::string &body, std::string *output)
    {
        server.script("/versions.yaml", {Reply::body(body)});
        auto section = engine.get_available_versions();
        *output = sink->take();
        return section;
    }

    QTemporaryDir home;
    // Served from the system temporary directory; the replies these tests use are scripted.
    HttpsTestServer server {std::filesystem::temp_directory_path()};
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    Installer engine {current_configuration(), nullptr};
};

// Only the WINDOWS section is read, and the DARWIN section before it is ignored. A quoted version
// and a quoted key read like plain ones, and a name that is not a kind in the section gives no
// list.
TEST_F(VersionsFile, PlatformSectionIsSelectedByUpperCaseName)
{
    std::string output;
    const auto section = fetch("DARWIN: {APPLICATION: [9]}\nWINDOWS:\n  APPLICATION: [1.0.0, "
                               "'2.0.1']\n  MODEL: [m1]\n  \"BINARIES\": [b1, b2]\n",
                               &output);
    ASSERT_TRUE(section.has_value()) << output;
    EXPECT_EQ(section->versions("APPLICATION"), (std::vector<QString> {"1.0.0", "2.0.1"}));
    EXPECT_EQ(section->versions("BINARIES"), (std::vector<QString> {"b1", "b2"}));
    EXPECT_FALSE(section->versions("DARWIN").has_value());
}

TEST_F(VersionsFile, BadDocumentsGiveNullAndTheErrorLine)
{
    // Every row must give no section plus the error line with its text; rows with empty text check
    // only the prefix. The laughs document would expand to 9 to the 9th, 387420489 strings, but
    // any anchor or alias is refused outright. The limit row is a short header followed by 1 MiB
    // of comment, which is just over 1048576 bytes.
    const struct
    {
        const char *label;
        std::string body;
        const char *error_text;
    } rows[] = {
        {"missing platform key", "DARWIN: {APPLICATION: [1]}\n", "missing key 'WINDOWS'"},
        {"empty document", "", "No data found in the response"},
        {"null document", "~\n", "No data found in the response"},
        {"deep nesting", std::string(10000, '['), ""},
        {"invalid YAML", "WINDOWS: [unclosed\n", ""},
        {"object tag", "WINDOWS: !!python/object:os.system {APPLICATION: [1]}\n",
         "unsupported YAML tag"},
        {"billion laughs (578 bytes)",
         "a: &a [\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\",\"lol\"]\n"
         "b: &b [*a,*a,*a,*a,*a,*a,*a,*a,*a]\n"
         "c: &c [*b,*b,*b,*b,*b,*b,*b,*b,*b]\n"
         "d: &d [*c,*c,*c,*c,*c,*c,*c,*c,*c]\n"
         "e: &e [*d,*d,*d,*d,*d,*d,*d,*d,*d]\n"
         "f: &f [*e,*e,*e,*e,*e,*e,*e,*e,*e]\n"
         "g: &g [*f,*f,*f,*f,*f,*f,*f,*f,*f]\n"
         "h: &h [*g,*g,*g,*g,*g,*g,*g,*g,*g]\n"
         "i: &i [*h,*h,*h,*h,*h,*h,*h,*h,*h]\n"
         "WINDOWS: {APPLICATION: *i, MODEL: [m], BINARIES: [b]}\n",
         "the versions file uses YAML anchors or aliases"},
        {"aliases as keys and values of the platform section",
         "k: &k APPLICATION\nv: &v [1, 2]\nWINDOWS: {*k : *v, MODEL: *v, BINARIES: *v}\n",
         "the versions file uses YAML anchors or aliases"},
        {"a merge key", "base: &base {MODEL: [m]}\nWINDOWS: {<<: *base, APPLICATION: [1]}\n",
         "the versions file uses YAML anchors or aliases"},
        {"an anchor without an alias",
         "WINDOWS: &w {APPLICATION: [1], MODEL: [m], BINARIES: [b]}\n",
         "the versions file uses YAML anchors or aliases"},
        {"an anchored version", "WINDOWS: {APPLICATION: [&v 1], MODEL: [m], BINARIES: [b]}\n",
         "the versions file uses YAML anchors or aliases"},
        // Found by the versions-file fuzz target: a mapping that holds itself made the check
        // for plain data recurse until the stack overflowed.
        {"an alias inside its own anchor", "WINDOWS: &w {APPLICATION: [1], LINUX: *w}\n",
         "the versions file uses YAML anchors or aliases"},
        {"longer than the limit", "WINDOWS: {APPLICATION: [1]}\n#" + std::string(1024 * 1024, 'x'),
         "The response from "},
        {"not a mapping", "- WINDOWS\n", ""},
        // Found by the versions-file fuzz target: bytes that are not UTF-8 came back changed.
        {"kind not UTF-8", "WINDOWS:\n  APPLICATION\xff: [1.0.0]\n",
         "the versions file is not UTF-8 text"},
        {"version not UTF-8", "WINDOWS:\n  APPLICATION: [1.0.\xc3]\n",
         "the versions file is not UTF-8 text"},
        {"encoded surrogate", "WINDOWS:\n  APPLICATION: [\xed\xa0\x80]\n",
         "the versions file is not UTF-8 text"},
        // Found by the versions-file fuzz target: an empty key with the bare tag became a
        // component kind without a name.
        {"kind empty and tagged", "WINDOWS:\n\n\n\n\n\n\n\n\n\n {APSHA2EL: [m], !, BINAIES: [b]}\n",
         "section 'WINDOWS' has a key that is not a component name"},
        {"kind quoted empty", "WINDOWS: {'': [1], MODEL: [m], BINARIES: [b]}\n",
         "section 'WINDOWS' has a key that is not a component name"},
        {"kind null", "WINDOWS: {~: [1], MODEL: [m], BINARIES: [b]}\n",
         "section 'WINDOWS' has a key that is not a component name"},
        {"kind with a tag of its own", "WINDOWS: {!!str APPLICATION: [1], MODEL: [m]}\n",
         "section 'WINDOWS' has a key that is not a component name"},
        {"kind a sequence", "WINDOWS: {[APPLICATION]: [1], MODEL: [m]}\n",
         "section 'WINDOWS' has a key that is not a component name"},
    };
    // One fetch per row against the same engine, each taking its own output.
    for (const auto &row : rows) {
        std::string output;
        EXPECT_FALSE(fetch(row.body, &output).has_value()) << row.label;
        EXPECT_NE(output.find(std::string("[ERROR]: Error getting the latest version: ")
                              + row.error_text),
                  std::string::npos)
            << row.label << ": " << output;
    }
}

// An endless body is cut off at 1048576 bytes, and the error names the full URL and the limit.
TEST_F(VersionsFile, AnEndlessVersionsFileIsCutOffAtTheLimit)
{
    server.script("/versions.yaml", {Reply::endless()});
    EXPECT_FALSE(engine.get_available_versions().has_value());
    const std::string output = sink->take();
    EXPECT_NE(output.find("[ERROR]: Error getting the latest version: The response from "
                          + server.base_url()
                          + "/versions.yaml is longer than the limit of 1048576 bytes"),
              std::string::npos)
        << output;
}

TEST_F(VersionsFile, HttpErrorGivesNull)
{
    server.script("/versions.yaml", {Reply::status(404)});
    EXPECT_FALSE(engine.get_available_versions().has_value());
    // Only the prefix is checked; the wording after it for a 404 is not fixed here.
    EXPECT_NE(sink->take().find("Error getting the latest version: "), std::string::npos);
}

// initialize() needs APPLICATION, MODEL and BINARIES each to hold a version; an empty or a missing
// list gives the error line. An empty section is reported as 'Latest versions could not be
// retrieved.'
TEST_F(VersionsFile, InitializeNeedsEveryListWithAVersion)
{
    const struct
    {
        std::string body;
        bool ok;
        const char *line;
    } rows[] = {
        {"WINDOWS: {APPLICATION: [1, 2], MODEL: [m], BINARIES: [b]}", true, ""},
        {"WINDOWS: {APPLICATION: [1], MODEL: [], BINARIES: [b]}", false,
         "[ERROR]: Error getting the latest version: "},
        {"WINDOWS: {APPLICATION: [1], BINARIES: [b]}", false,
         "[ERROR]: Error getting the latest version: "},
        {"WINDOWS: {}", false, "[ERROR]: Latest versions could not be retrieved."},
    };
    for (const auto &row : rows) {
        // A fresh installer per row, so a version taken in one row cannot carry into the next.
        Installer fresh(current_configuration(), nullptr);
        set_up(fresh);
        server.script("/versions.yaml", {Reply::body(row.body)});
        EXPECT_EQ(fresh.initialize(), row.ok) << row.body;
        const std::string output = sink->take();
        EXPECT_NE(output.find(row.line), std::string::npos) << row.body << ": " << output;
        if (row.ok) {
            // The last listed version is taken, so APPLICATION [1, 2] gives 2.
            EXPECT_EQ(fresh.latest_application_version, QString("2"));
            EXPECT_EQ(fresh.latest_model_version, QString("m"));
        }
    }
}

// An installer that knows only the lists reads them from a file with a rollout section as
// before; this one installs the versions released to every installation, and refuses a
// malformed section like any malformed record.
TEST_F(VersionsFile, NewInstallationsTakeTheVersionsReleasedToEveryInstallation)
{
    const std::string lists
        = "WINDOWS: {APPLICATION: [\"1\", \"2\"], MODEL: [m, n], BINARIES: [b]}\n";
    const std::string body
        = lists + "ROLLOUT: {WINDOWS: {\"2\": {PERCENT: 30}, n: {WITHDRAWN: true}}}\n";
    // The rollout section leaves the lists exactly as they read without it.
    EXPECT_EQ(read_version_section(body, TargetOs::Windows).lists,
              read_version_section(lists, TargetOs::Windows).lists);

    Installer fresh(current_configuration(), nullptr);
    set_up(fresh);
    server.script("/versions.yaml", {Reply::body(body)});
    ASSERT_TRUE(fresh.initialize()) << sink->take();
    // Version 2 is offered to only 30 percent and n is withdrawn. A new installation therefore
    // takes 1 and m, the last versions released to everyone.
    EXPECT_EQ(fresh.latest_application_version, QString("1"));
    EXPECT_EQ(fresh.latest_model_version, QString("m"));
    EXPECT_EQ(fresh.latest_binaries_version, QString("b"));

    Installer refused(current_configuration(), nullptr);
    set_up(refused);
    server.script("/versions.yaml",
                  {Reply::body(lists
                               + "ROLLOUT: {WINDOWS: {\"2\": {PERCENT: "
                                 "300}}}\n")});
    // A share of 300 is outside 0 to 100 and refuses the whole file.
    EXPECT_FALSE(refused.initialize());
    EXPECT_NE(sink->take().find("[ERROR]: Error getting the latest version: the rollout share of 2 "
                                "is not a whole number from 0 to 100: \"300\""),
              std::string::npos);

    Installer nothing(current_configuration(), nullptr);
    set_up(nothing);
    server.script("/versions.yaml",
                  {Reply::body(lists
                               + "ROLLOUT: {WINDOWS: {\"1\": {WITHDRAWN: true}, \"2\": "
                                 "{PERCENT: 30}}}\n")});
    // With 1 withdrawn and 2 at 30 percent, no APPLICATION version reaches every installation.
    EXPECT_FALSE(nothing.initialize());
    EXPECT_NE(sink->take().find("the list 'APPLICATION' has no version released to every "
                                "installation"),
              std::string::npos);
}

// A build with a release key: the versions file is verified before it is read.
class SignedVersionsFile : public VersionsFile
{
protected:
    // Replaces the base SetUp with a Linux configuration that trusts the test CA and holds this
    // fixture's public key. It also sets the path where accepted serials are stored under the
    // config home.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        auto inputs = test::configuration_inputs(
            "Linux", {{"XDG_CONFIG_HOME", home.path() + "/config"}}, home.path(),
            home.path() + "/vesk", QString::fromStdString(server.base_url()),
            QString::fromStdString(TestCertificates::get().ca_file));
        inputs.build.release_public_key = QString::fromStdString(keys.public_key_pem);
        load_configuration(inputs);
        serial_file = home.path().toStdString() + "/config/Quorvantis/Pictoriva/release_serial";
    }

    static std::string signature_of(const std::string &text, const std::string &private_key)
    {
        // A detached ed25519 signature of the exact text, written in the signature file's
        // encoding.
        return release::encode_signature_file(release::sign_ed25519(private_key, text));
    }

    // initialize() with the versions file and signature file the server answers with.
    bool initialize_with(const std::string &versions, const Reply &signature, std::string *output)
    {
        // Both files are scripted before the installer runs. Each call uses a fresh Linux
        // installer, so only the serial file carries state between calls.
        server.script("/versions.yaml", {Reply::body(versions)});
        server.script("/versions.yaml.sig", {signature});
        Installer fresh(current_configuration(), nullptr);
        set_up(fresh, TargetOs::Linux);
        const bool ok = fresh.initialize();
        *output = sink->take();
        return ok;
    }

    const release::KeyPair keys = release::generate_ed25519_key_pair();
    const release::KeyPair other_keys = release::generate_ed25519_key_pair();
    std::filesystem::path serial_file;
};

std::string versions_with_serial(const std::string &serial)
{
    // An empty serial leaves out the INTEGRITY section altogether, which the no-serial row relies
    // on.
    return "LINUX: {APPLICATION: [\"1.0\"], MODEL: [\"1.0\"], BINARIES: [\"1.0\"]}\n"
           "WINDOWS: {APPLICATION: [\"1.0\"], MODEL: [\"1.0\"], BINARIES: [\"1.0\"]}\n"
        + (serial.empty() ? std::string() : "INTEGRITY: {SERIAL: " + serial + "}\n");
}

TEST_F(SignedVersionsFile, EachRefusalFailsInitializeNamingItsReason)
{
    // Serial 5, which the older-serial row compares with a stored 7.
    const std::string good = versions_with_serial("5");
    std::string changed = good;
    // Turns the first 1.0 into 2.0, so one byte differs from the signed text.
    changed[changed.find("1.0")] = '2';
    // Valid YAML aliases placed in front of the good text, while the signature covers the good
    // text alone.
    const std::string aliases = "a: &a [x, x]\nb: [*a, *a]\n" + good;
    const std::string url = server.base_url() + "/versions.yaml.sig";
    const struct
    {
        const char *label;
        std::string versions;
        Reply signature;
        const char *stored_serial; // nullptr: none stored yet
        std::string reason;
    } rows[] = {
        {"missing signature", good, Reply::status(404), nullptr,
         "Release signature missing: " + url + " answered 404"},
        {"signed by another key", good, Reply::body(signature_of(good, other_keys.private_key_pem)),
         nullptr,
         "Release signature invalid: versions.yaml is not signed by this installer's release "
         "key"},
        {"one byte changed after signing", changed,
         Reply::body(signature_of(good, keys.private_key_pem)), nullptr,
         "Release signature invalid: versions.yaml is not signed by this installer's release "
         "key"},
        {"not a signature", good, Reply::body("c2lnbmF0dXJl\n"), nullptr,
         "Release signature invalid: the signature file does not hold one base64 ed25519 "
         "signature"},
        // Checked before a byte of it is parsed: the aliases are never looked at.
        {"unsigned hostile document", aliases,
         Reply::body(signature_of(good, keys.private_key_pem)), nullptr,
         "Release signature invalid: "},
        {"older serial", good, Reply::body(signature_of(good, keys.private_key_pem)), "7\n",
         "Release serial too old: versions.yaml has serial 5, this machine has accepted serial 7"},
        {"no serial", versions_with_serial(""),
         Reply::body(signature_of(versions_with_serial(""), keys.private_key_pem)), nullptr,
         "Release serial missing: the signed versions.yaml has no INTEGRITY/SERIAL"},
        {"unreadable serial store", good, Reply::body(signature_of(good, keys.private_key_pem)),
         "seven\n",
         "Release serial unreadable: " + serial_file.string() + " does not hold a release serial"},
    };
    // Each row starts from its own serial store and must leave it as it was, since a refusal
    // writes no serial.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        std::filesystem::remove(serial_file);
        if (row.stored_serial)
            write_file(serial_file, row.stored_serial);
        std::string output;
        EXPECT_FALSE(initialize_with(row.versions, row.signature, &output));
        EXPECT_NE(output.find("[ERROR]: Error getting the latest version: " + row.reason),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find("[ERROR]: Latest versions could not be retrieved."),
                  std::string::npos)
            << output;
        // With nothing stored, the store is expected to read as empty afterwards.
        EXPECT_EQ(read_file(serial_file), row.stored_serial ? row.stored_serial : "");
    }
}

// Serials 3 and then 8 are accepted and stored, and 8 again is accepted too, so an equal serial
// passes. Then 4 is refused after 8, and the store keeps 8.
TEST_F(SignedVersionsFile, AcceptedSerialsOnlyGrow)
{
    std::string output;
    for (const auto &[serial, stored] :
         {std::pair {"3", "3\n"}, std::pair {"8", "8\n"}, std::pair {"8", "8\n"}}) {
        const std::string versions = versions_with_serial(serial);
        EXPECT_TRUE(initialize_with(
            versions, Reply::body(signature_of(versions, keys.private_key_pem)), &output))
            << output;
        EXPECT_EQ(read_file(serial_file), stored);
    }
    const std::string older = versions_with_serial("4");
    EXPECT_FALSE(
        initialize_with(older, Reply::body(signature_of(older, keys.private_key_pem)), &output));
    EXPECT_EQ(read_file(serial_file), "8\n");
}

// Once per process: the check runs in a process of its own, which prints only this test's lines.
TEST_F(VersionsFile, WithoutAReleaseKeyNothingIsVerifiedAndTheInstallerSaysSoOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string versions = versions_with_serial("");
    // The death-test pattern is matched against standard error, so standard output is joined to
    // it. Two fetches need two scripted replies. _Exit skips stdio flushing, hence the explicit
    // fflush. The child exits 0 only if both fetches succeed and no signature file was asked for.
    // The anchored pattern allows the warning exactly once.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            server.script("/versions.yaml", {Reply::body(versions), Reply::body(versions)});
            // The installer's own lines: standard output.
            Installer installer(current_configuration(), nullptr);
            installer.set_target_os(TargetOs::Windows);
            const bool both
                = installer.get_available_versions() && installer.get_available_versions();
            std::fflush(stdout);
            std::_Exit(both && server.hits("/versions.yaml.sig") == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "^\\[WARNING\\]: This installer was built without a release public key: the signature of "
        "versions.yaml is not verified.\n$");
}

// The expiry of the signed records: the one text form the publisher writes, read back exactly,
// and the time it is compared with.
TEST(ReleaseExpiry, TimesAreReadOnlyInTheFormThePublisherWrites)
{
    // Only YYYY-MM-DDTHH:MM:SSZ with an upper-case Z is read, from 1970 on. Each accepted time
    // formats back to the same text; for example 1700000000 is 2023-11-14T22:13:20Z. The leap day
    // of 2024 is accepted, while February 29 of 2023 is refused.
    const struct
    {
        const char *text;
        std::optional<std::int64_t> seconds;
    } rows[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2023-11-14T22:13:20Z", 1700000000},
        {"2024-02-29T23:59:59Z", 1709251199}, // a leap day
        {"9999-12-31T23:59:59Z", 253402300799},
        {"2023-02-29T00:00:00Z", std::nullopt}, // no such day
        {"2023-11-14T24:00:00Z", std::nullopt},
        {"2023-11-14T22:60:00Z", std::nullopt},
        {"2023-13-01T00:00:00Z", std::nullopt},
        {"1969-12-31T23:59:59Z", std::nullopt},
        {"2023-11-14T22:13:20+01:00", std::nullopt},
        {"2023-11-14T22:13:20.5Z", std::nullopt},
        {"2023-11-14 22:13:20Z", std::nullopt},
        {"2023-11-14T22:13:20z", std::nullopt},
        {"1700000000", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(release::parse_utc_time(row.text), row.seconds);
        if (row.seconds) {
            EXPECT_EQ(release::format_utc_time(*row.seconds), row.text);
        }
    }

    // In the integrity section: read back as written; a malformed time refuses the whole file.
    release::ReleaseIntegrity integrity;
    // Emitted as a quoted time string. A section without EXPIRES reads as no expiry. A bare date,
    // a list and a plain number of seconds each throw runtime_error.
    integrity.serial = 4;
    integrity.expires = 1700000000;
    YAML::Emitter out;
    out << YAML::BeginMap;
    release::emit_release_integrity(out, integrity);
    out << YAML::EndMap;
    EXPECT_NE(std::string(out.c_str()).find("EXPIRES: \"2023-11-14T22:13:20Z\""), std::string::npos)
        << out.c_str();
    EXPECT_EQ(release::read_release_integrity(YAML::Load(out.c_str())).expires, 1700000000);
    EXPECT_EQ(release::read_release_integrity(YAML::Load("INTEGRITY: {SERIAL: 1}")).expires,
              std::nullopt);
    for (const char *bad : {"INTEGRITY: {EXPIRES: \"2023-11-14\"}", "INTEGRITY: {EXPIRES: [1]}",
                            "INTEGRITY: {EXPIRES: 1700000000}"})
        EXPECT_THROW(release::read_release_integrity(YAML::Load(bad)), std::runtime_error) << bad;
}

// An archive's uncompressed size: read as written, none in a record published without it, and a
// value that is not a plain number refuses the file like a malformed size does.
TEST(ReleaseRollout,
     TheOfferIsTheLastVersionAboveTheInstalledOneThatTheBucketIsOfferedAndNotWithdrawn)
{
    using release::VersionRollout;
    // List order, not the version text, decides what counts as above, so m7 sits between 1.1.0 and
    // 1.2.0. A bucket is inside a share when it is below it: 29 is inside 30, 30 is not, and no
    // bucket is inside 0. A new installation takes a partially shared version only when it is
    // marked for fresh installs.
    const std::vector<std::string> list {"1.0.0", "1.1.0", "m7", "1.2.0"};
    const struct
    {
        const char *label;
        std::map<std::string, VersionRollout> rollout;
        std::string installed;
        int bucket;
        std::optional<std::string> offered; // what offered_version gives
        std::optional<std::string> fresh; // what a new installation takes
    } rows[] = {
        {"no entries: the last listed", {}, "1.0.0", 99, "1.2.0", "1.2.0"},
        {"on the last: itself", {}, "1.2.0", 0, "1.2.0", "1.2.0"},
        {"inside the share", {{"1.2.0", {.percent = 30}}}, "1.0.0", 29, "1.2.0", "m7"},
        {"outside the share: the last one released to all",
         {{"1.2.0", {.percent = 30}}},
         "1.0.0",
         30,
         "m7",
         "m7"},
        {"a share of 0", {{"1.2.0", {.percent = 0}}}, "m7", 0, "m7", "m7"},
        {"fresh installs take a partial share when told",
         {{"1.2.0", {.percent = 30, .fresh_installs = true}}},
         "1.0.0",
         50,
         "m7",
         "1.2.0"},
        {"withdrawn: skipped", {{"1.2.0", {.withdrawn = true}}}, "1.0.0", 0, "m7", "m7"},
        {"on a withdrawn one: the next higher",
         {{"1.1.0", {.withdrawn = true}}},
         "1.1.0",
         0,
         "1.2.0",
         "1.2.0"},
        {"on the withdrawn last: stays, never lower",
         {{"1.2.0", {.withdrawn = true}}},
         "1.2.0",
         0,
         "1.2.0",
         "m7"},
        {"nothing above offered: stays",
         {{"m7", {.withdrawn = true}}, {"1.2.0", {.percent = 10}}},
         "1.1.0",
         10,
         "1.1.0",
         "1.1.0"},
        {"not listed (taken off by hand): the last offered, as before",
         {},
         "2.0.0",
         0,
         "1.2.0",
         "1.2.0"},
        {"not listed and nothing offered",
         {{"1.0.0", {.withdrawn = true}},
          {"1.1.0", {.withdrawn = true}},
          {"m7", {.withdrawn = true}},
          {"1.2.0", {.withdrawn = true}}},
         "2.0.0",
         0,
         std::nullopt,
         std::nullopt},
    };
    // In the row with m7 withdrawn and 1.2.0 at 10 percent, bucket 10 falls outside, so 1.1.0
    // stays and is also what a new installation gets.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        const release::ReleaseRollout rollout {row.rollout};
        EXPECT_EQ(release::offered_version(list, row.installed, row.bucket, rollout), row.offered);
        EXPECT_EQ(release::fresh_install_version(list, rollout), row.fresh);
    }
}

// Reading, emitting and reading again must give the same entries for each system. An unknown key
// and a null system section are accepted, and a quoted 100 reads as a number. Every refused row
// throws runtime_error.
TEST(ReleaseRollout, TheSectionIsReadAsWrittenAndRefusedWhenMalformed)
{
    const struct
    {
        const char *label;
        std::string text;
        bool refused;
    } rows[] = {
        {"absent", "LINUX: {APPLICATION: [a]}\n", false},
        {"share, flags and a key of a later publisher",
         "ROLLOUT:\n  LINUX:\n    \"1.2.0\": {PERCENT: 30, FRESH_INSTALLS: true, LATER: x}\n"
         "    \"1.1.0\": {WITHDRAWN: true}\n  WINDOWS: ~\n",
         false},
        {"a quoted share", "ROLLOUT: {LINUX: {\"1\": {PERCENT: \"100\"}}}\n", false},
        {"share above 100", "ROLLOUT: {LINUX: {\"1\": {PERCENT: 101}}}\n", true},
        {"negative share", "ROLLOUT: {LINUX: {\"1\": {PERCENT: -1}}}\n", true},
        {"fractional share", "ROLLOUT: {LINUX: {\"1\": {PERCENT: 30.5}}}\n", true},
        {"flag not a boolean", "ROLLOUT: {LINUX: {\"1\": {WITHDRAWN: yes}}}\n", true},
        {"entry not a mapping", "ROLLOUT: {LINUX: {\"1\": 30}}\n", true},
        {"section a list", "ROLLOUT: [LINUX]\n", true},
        {"OS not a mapping", "ROLLOUT: {LINUX: [1]}\n", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        if (row.refused) {
            EXPECT_THROW(release::read_release_rollout(YAML::Load(row.text)), std::runtime_error);
            continue;
        }
        const release::RolloutSection read = release::read_release_rollout(YAML::Load(row.text));
        YAML::Emitter out;
        out << YAML::BeginMap;
        release::emit_release_rollout(out, read);
        out << YAML::EndMap;
        const release::RolloutSection again
            = release::read_release_rollout(YAML::Load(read.empty() ? "" : out.c_str()));
        EXPECT_EQ(again.size(), read.size());
        for (const auto &[os, entries] : read)
            EXPECT_EQ(again.at(os).versions, entries.versions) << os;
    }
    // The fields land as written: share and fresh flag on one entry, only the withdrawn flag on
    // the other.
    const auto read = release::read_release_rollout(
        YAML::Load("ROLLOUT:\n  LINUX:\n    \"1.2.0\": {PERCENT: 30, FRESH_INSTALLS: true}\n"
                   "    \"1.1.0\": {WITHDRAWN: true}\n"));
    EXPECT_EQ(read.at("LINUX").versions.at("1.2.0"),
              (release::VersionRollout {.percent = 30, .fresh_installs = true}));
    EXPECT_EQ(read.at("LINUX").versions.at("1.1.0"), (release::VersionRollout {.withdrawn = true}));
}

// Buckets come from a random source, evenly: a bucket taken as a byte modulo 100 would favour
// 0 to 55 half again over the rest.
TEST(ReleaseRollout, BucketsAreDrawnEvenlyOverTheWholeRange)
{
    // The 56-and-44 split below assumes 100 buckets, so 40000 draws give about 400 per bucket.
    std::array<int, release::kRolloutBuckets> counts {};
    constexpr int kDraws = 40000;
    for (int draw = 0; draw < kDraws; ++draw) {
        const int bucket = release::draw_rollout_bucket();
        ASSERT_TRUE(release::is_rollout_bucket(bucket)) << bucket;
        ++counts[static_cast<std::size_t>(bucket)];
    }
    for (int bucket = 0; bucket < release::kRolloutBuckets; ++bucket)
        EXPECT_GT(counts[static_cast<std::size_t>(bucket)], 0) << bucket;
    // A byte modulo 100 would give each of 0 to 55 three of the 256 byte values, and each of 56 to
    // 99 only two, a ratio of 1.5. The two ranges' means must differ by less than 10 percent.
    const double low = std::accumulate(counts.begin(), counts.begin() + 56, 0.0) / 56;
    const double high = std::accumulate(counts.begin() + 56, counts.end(), 0.0) / 44;
    EXPECT_LT(std::abs(low - high) / high, 0.1) << low << " against " << high;
}

TEST(ReleaseIntegrityRecord, TheUncompressedSizeIsOptionalAndAPlainNumber)
{
    // Every record uses this same digest text, so only the size field varies between rows.
    const std::string digest(64, 'a');
    const auto record_with = [&digest](const std::string &extra) {
        return "INTEGRITY:\n  ARCHIVES:\n    a.zip:\n      SIZE: 10\n      SHA256: \"" + digest
            + "\"\n" + extra;
    };
    const struct
    {
        const char *label;
        std::string text;
        std::optional<std::uint64_t> size; // nullopt with refused: the file is refused
        bool refused;
    } rows[] = {
        {"absent", record_with(""), std::nullopt, false},
        {"written", record_with("      UNCOMPRESSED_SIZE: 181204\n"), 181204, false},
        {"zero", record_with("      UNCOMPRESSED_SIZE: 0\n"), 0, false},
        {"null", record_with("      UNCOMPRESSED_SIZE: ~\n"), std::nullopt, false},
        {"negative", record_with("      UNCOMPRESSED_SIZE: -1\n"), std::nullopt, true},
        {"text", record_with("      UNCOMPRESSED_SIZE: lots\n"), std::nullopt, true},
        {"a list", record_with("      UNCOMPRESSED_SIZE: [1]\n"), std::nullopt, true},
        {"beyond 64 bits", record_with("      UNCOMPRESSED_SIZE: 99999999999999999999\n"),
         std::nullopt, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        if (row.refused) {
            EXPECT_THROW(release::read_release_integrity(YAML::Load(row.text)), std::runtime_error);
            continue;
        }
        const release::ReleaseIntegrity read
            = release::read_release_integrity(YAML::Load(row.text));
        ASSERT_NE(read.find("a.zip"), nullptr);
        EXPECT_EQ(read.find("a.zip")->uncompressed_size, row.size);
        // Written back as read.
        YAML::Emitter out;
        out << YAML::BeginMap;
        release::emit_release_integrity(out, read);
        out << YAML::EndMap;
        // Each accepted record must emit and read back to archives equal to those first read.
        EXPECT_EQ(release::read_release_integrity(YAML::Load(out.c_str())).archives, read.archives);
    }
}

TEST(ReleaseExpiry, AClockBeforeTheBuildCountsAsTheBuildTime)
{
    // A file is expired once the clock reaches its expiry: one second earlier passes, and that
    // very second fails. A clock earlier than the build time counts as the build time, so setting
    // it back cannot revive a file that expired before the build. A clock of 0 therefore passes a
    // file that expires a day after the build.
    const std::int64_t day = 86400;
    const std::int64_t built = 1700000000;
    const struct
    {
        const char *label;
        std::int64_t expires, clock;
        std::optional<std::string> reason;
    } rows[] = {
        {"current", built + 10 * day, built + day, std::nullopt},
        {"one second left", built + 10 * day, built + 10 * day - 1, std::nullopt},
        {"expired at this very second", built + 10 * day, built + 10 * day,
         "expired at 2023-11-24T22:13:20Z (now 2023-11-24T22:13:20Z)"},
        {"expired before the build, clock set back to a time it was current", built - day,
         built - 2 * day,
         "expired at 2023-11-13T22:13:20Z (now 2023-11-14T22:13:20Z, the time this installer "
         "was built: the clock says 2023-11-12T22:13:20Z)"},
        {"clock at zero", built + day, 0, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(release::expiry_refusal(row.expires, row.clock, built), row.reason);
    }
}

TEST(Mirrors, TheBuildSettingListsThemInOrderAndTheFirstIsThePrimary)
{
    // Mirrors are split on spaces, semicolons, tabs and newlines, with the blanks dropped, and
    // kept in the order written. The first one sets the base, versions file and license URLs.
    const struct
    {
        const char *setting;
        QStringList mirrors;
    } rows[] = {
        {"https://a.example/p", {"https://a.example/p"}},
        {"https://a.example/p https://b.example", {"https://a.example/p", "https://b.example"}},
        {" https://a.example;https://b.example ;\n\thttps://c.example ",
         {"https://a.example", "https://b.example", "https://c.example"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.setting);
        auto inputs
            = test::configuration_inputs("Linux", {}, "/home/u", "/home/u/vesk", row.setting);
        const Configuration configuration = make_configuration(inputs);
        EXPECT_EQ(configuration.server.mirrors, row.mirrors);
        EXPECT_EQ(configuration.server.base_url, row.mirrors.front());
        EXPECT_EQ(configuration.server.version_file_url, row.mirrors.front() + "/versions.yaml");
        EXPECT_EQ(configuration.server.license_file_url,
                  row.mirrors.front() + "/assets/qilm_license_agreement.md");
    }
}

// Two mirrors of a signed release: which release the catalog takes, and the lines it writes.
class MirroredRelease : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    // The configuration of an installer built with these mirrors, at `built`.
    std::shared_ptr<const Configuration> configuration(const QString &mirrors,
                                                       std::int64_t built = 0)
    {
        // Each call builds a fresh configuration. built is the build time the expiry check falls
        // back on.
        auto inputs
            = test::configuration_inputs("Linux", {{"XDG_CONFIG_HOME", home.path() + "/config"}},
                                         home.path(), home.path() + "/vesk", mirrors,
                                         QString::fromStdString(TestCertificates::get().ca_file));
        inputs.build.release_public_key = QString::fromStdString(keys.public_key_pem);
        inputs.build.build_time = built;
        return std::make_shared<const Configuration>(make_configuration(inputs));
    }

    // Serves a signed versions file whose application version is `version`.
    void publish(HttpsTestServer &server, const std::string &version, int serial,
                 std::optional<std::int64_t> expires,
                 const std::string &private_key = std::string())
    {
        // The expiry line is added only when one is given, which makes a file like those published
        // before expiries. The signature covers the exact text, made with this fixture's key
        // unless another key is passed.
        std::string text = "LINUX: {APPLICATION: [\"" + version
            + "\"], MODEL: [\"m\"], BINARIES: [\"b\"]}\nINTEGRITY:\n  SERIAL: "
            + std::to_string(serial) + "\n";
        if (expires)
            text += "  EXPIRES: \"" + release::format_utc_time(*expires) + "\"\n";
        write_file(server.root() / "versions.yaml", text);
        write_file(server.root() / "versions.yaml.sig",
                   release::encode_signature_file(release::sign_ed25519(
                       private_key.empty() ? keys.private_key_pem : private_key, text)));
    }

    struct Fetched
    {
        std::optional<QString> application; // the version of the release taken
        std::string output;
    };

    // Runs the catalog with a clock fixed at the given time. It returns the last APPLICATION
    // version of the release taken, if any, along with the lines written.
    Fetched fetch(const Configuration &configuration, std::int64_t clock)
    {
        RecordingSink sink;
        const Outcome<Release> release
            = ReleaseCatalog(configuration, sink, [clock] { return clock; }).fetch(TargetOs::Linux);
        Fetched fetched;
        if (release)
            fetched.application = release.value().section.versions("APPLICATION")->back();
        fetched.output = sink.take();
        return fetched;
    }

    static QString url(const HttpsTestServer &server)
    {
        return QString::fromStdString(server.base_url());
    }

    QTemporaryDir home;
    QTemporaryDir primary_root, secondary_root;
    HttpsTestServer primary {primary_root.path().toStdString()};
    HttpsTestServer secondary {secondary_root.path().toStdString()};
    const release::KeyPair keys = release::generate_ed25519_key_pair();
    // A fixed time instead of the real clock, so the expiries compare the same way on every run.
    const std::int64_t now = 1800000000;
    const std::int64_t week = 7 * 86400;
};

// Among mirrors whose file is present, correctly signed and current, the highest serial wins and
// an equal serial goes to the primary. Each skipped or older mirror gets a warning.
TEST_F(MirroredRelease, TheHighestValidSerialOfTheReachableMirrorsWins)
{
    const release::KeyPair other = release::generate_ed25519_key_pair();
    const std::string p = primary.base_url(), s = secondary.base_url();
    const struct
    {
        const char *label;
        std::function<void()> prepare;
        std::optional<QString> taken;
        std::vector<std::string> lines;
    } rows[] = {
        {"both current, the primary newer",
         [&] {
             publish(primary, "p", 6, now + week);
             publish(secondary, "s", 5, now + week);
         },
         "p",
         {"[WARNING]: Mirror " + s + " offers release serial 5, older than serial 6 from " + p,
          "[INFO]: Release serial 6 from " + p}},
        {"the primary frozen on an older release",
         [&] {
             publish(primary, "p", 3, now + week);
             publish(secondary, "s", 5, now + week);
         },
         "s",
         {"[WARNING]: Mirror " + p + " offers release serial 3, older than serial 5 from " + s,
          "[INFO]: Release serial 5 from " + s}},
        {"equal serials: the primary's",
         [&] {
             publish(primary, "p", 5, now + week);
             publish(secondary, "s", 5, now + week);
         },
         "p",
         {"[INFO]: Release serial 5 from " + p}},
        {"the primary signed by another key",
         [&] {
             publish(primary, "p", 9, now + week, other.private_key_pem);
             publish(secondary, "s", 5, now + week);
         },
         "s",
         {"[WARNING]: Mirror " + p
              + " skipped: Release signature invalid: versions.yaml is not "
                "signed by this installer's release key",
          "[INFO]: Release serial 5 from " + s}},
        {"the primary's newer file expired",
         [&] {
             publish(primary, "p", 9, now - 1);
             publish(secondary, "s", 5, now + week);
         },
         "s",
         {"[WARNING]: Mirror " + p + " skipped: Release expired: " + p
              + "/versions.yaml expired at " + release::format_utc_time(now - 1),
          "[INFO]: Release serial 5 from " + s}},
        {"the primary without the file",
         [&] {
             std::filesystem::remove(primary.root() / "versions.yaml");
             publish(secondary, "s", 5, now + week);
         },
         "s",
         {"[WARNING]: Mirror " + p + " skipped: 404 error for url " + p + "/versions.yaml",
          "[INFO]: Release serial 5 from " + s}},
        {"expired on every mirror",
         [&] {
             // With both files expired, the secondary gets a warning and the error line carries
             // the primary's expiry.
             publish(primary, "p", 5, now - week);
             publish(secondary, "s", 5, now - 1);
         },
         std::nullopt,
         {"[WARNING]: Mirror " + s + " skipped: Release expired: " + s
              + "/versions.yaml expired at " + release::format_utc_time(now - 1) + " (now "
              + release::format_utc_time(now) + ")",
          "[ERROR]: Error getting the latest version: Release expired: " + p
              + "/versions.yaml expired at " + release::format_utc_time(now - week) + " (now "
              + release::format_utc_time(now) + "); the publisher has to sign it again"}},
    };
    // The primary is listed first in the setting, which is what makes it the primary.
    const auto both = configuration(url(primary) + " " + url(secondary));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        // Clears the stored serial. Otherwise, after the first row accepts 6, the second row's
        // best of 5 would be refused as too old.
        std::filesystem::remove_all(home.path().toStdString() + "/config");
        row.prepare();
        const Fetched fetched = fetch(*both, now);
        EXPECT_EQ(fetched.application, row.taken) << fetched.output;
        for (const std::string &line : row.lines)
            EXPECT_NE(fetched.output.find(line), std::string::npos) << line << "\n"
                                                                    << fetched.output;
    }
}

TEST_F(MirroredRelease, APrimaryThatIsDownIsSkippedAndTheSerialCheckStillHolds)
{
    publish(secondary, "s", 5, now + week);
    const QString down = url(primary);
    // The stopped server keeps its URL, so the setting names a mirror that no longer answers.
    primary.stop();
    const auto mirrors = configuration(down + ";" + url(secondary));
    Fetched fetched = fetch(*mirrors, now);
    EXPECT_EQ(fetched.application, "s") << fetched.output;
    EXPECT_NE(fetched.output.find("[WARNING]: Mirror " + down.toStdString() + " skipped: "),
              std::string::npos)
        << fetched.output;
    // The serial taken from the secondary is stored for later fetches.
    EXPECT_EQ(read_file(home.path().toStdString() + "/config/Quorvantis/Pictoriva/release_serial"),
              "5\n");

    // Every mirror's file older than the one accepted here: refused as with one server.
    publish(secondary, "s", 4, now + week);
    // The store holds 5 from the first fetch, and the one reachable mirror now offers only 4.
    fetched = fetch(*mirrors, now);
    EXPECT_EQ(fetched.application, std::nullopt);
    EXPECT_NE(fetched.output.find("[ERROR]: Error getting the latest version: Release serial too "
                                  "old: versions.yaml has serial 4, this machine has accepted "
                                  "serial 5"),
              std::string::npos)
        << fetched.output;
}

// One server: the expiry against the clock and the build time, and files from before expiry
// times existed.
TEST_F(MirroredRelease, AnExpiredFileIsRefusedEvenWithTheClockSetBack)
{
    // Built at now, so in the set-back row the clock a week earlier counts as now, and a file that
    // expired a second before is still refused.
    const std::int64_t built = now;
    const struct
    {
        const char *label;
        std::optional<std::int64_t> expires;
        std::int64_t clock;
        bool taken;
    } rows[] = {
        {"current", now + week, now, true},
        {"expired", now - 1, now + week, false},
        {"expired before the build, the clock set back to when it was current", now - 1, now - week,
         false},
        {"no expiry: a release published before expiry times existed", std::nullopt, now, true},
    };
    const auto single = configuration(url(primary), built);
    int serial = 1;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        // The store is kept between rows, so each row publishes a higher serial than the last one
        // that could have been stored.
        publish(primary, "p", serial++, row.expires);
        const Fetched fetched = fetch(*single, row.clock);
        EXPECT_EQ(fetched.application.has_value(), row.taken) << fetched.output;
        if (!row.taken) {
            EXPECT_NE(fetched.output.find("[ERROR]: Error getting the latest version: Release "
                                          "expired: "
                                          + primary.base_url() + "/versions.yaml expired at "
                                          + release::format_utc_time(*row.expires)),
                      std::string::npos)
                << fetched.output;
        }
    }
}

} // namespace
