// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The install sequences end to end on an engine thread, against the HTTPS test server: the
// Windows sequence with a recording platform, the Linux sequence for real, the macOS sequence
// with stand-in osascript/ditto/chown programs that record their arguments.

#include "engine_fixture.h"
#include "vesk/engine/release/release_signature.h"
#include "vesk/support/host_path.h"

#include <QProcess>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vesk;
using namespace vesk::test;
namespace fs = std::filesystem;

namespace {

// The configuration's installed-file record (after the members it always had) names exactly
// `files` files, each with the size and SHA-256 of what is on disk below its component's folder.
void expect_record_of_disk(const std::string &config,
                           const std::map<std::string, fs::path> &destinations, std::size_t files)
{
    // at() rather than operator[] makes a configuration without the record throw out of the test
    // instead of yielding an empty object. The record maps each component's name to an object of
    // relative path against {size, sha256}.
    const nlohmann::json record = nlohmann::json::parse(config).at("installed_files");
    // One count across all components. Comparing it with `files` at the end catches extra entries
    // in any listed component. A component absent from `destinations` is never walked, so its
    // entries are not counted.
    std::size_t seen = 0;
    for (const auto &[component, destination] : destinations) {
        SCOPED_TRACE(component);
        // An ASSERT in a void helper returns only from this helper. The calling test goes on with
        // the failure recorded.
        ASSERT_TRUE(record.contains(component));
        for (const auto &[path, entry] : record.at(component).items()) {
            // The record's keys are joined below the component's folder. std::filesystem's
            // operator/ would replace `destination` with an absolute key, so the sizes compared
            // are those of whatever that key names.
            const fs::path file = destination / path;
            // fs::file_size throws when the recorded file is missing. A record naming an absent
            // file therefore ends the test with an exception rather than a failed expectation.
            EXPECT_EQ(entry.at("size").get<std::uint64_t>(), fs::file_size(file)) << path;
            // The digest text is compared as a string, so the record must write it exactly as
            // sha256_of_file returns it, in the same case and with no prefix.
            EXPECT_EQ(entry.at("sha256").get<std::string>(),
                      vesk::release::sha256_of_file(file.string()))
                << path;
            // An entry is counted whether or not its size and digest matched. The final count only
            // checks how many entries there are.
            ++seen;
        }
    }
    // For example, the Windows success path passes 4: the files recorded over the application,
    // models and binaries components together.
    EXPECT_EQ(seen, files);
}

// The last status line of every successful run, whatever the system. The success, Linux and macOS
// tests compare the journal's final status with it.
const QString kSuccess = QStringLiteral("Pictoriva - 2.0.1 installed successfully.");

// One installation in a fresh temporary root (or a folder of that name below it): server,
// platform, reporter and engine.
class InstallRun
{
public:
    // Members are built in declaration order before this body runs. served_dir comes before
    // server, which takes its path, and reporter comes before installer, which takes its address.
    // Reordering the fields would hand them unbuilt objects.
    explicit InstallRun(const QString &os_name, const QString &root_below_temp = {}) : os(os_name)
    {
        // An empty name puts the root at the temporary folder itself. Otherwise the root is that
        // name below it, which lets a home with spaces or characters outside ASCII be tested.
        const QString r = root_below_temp.isEmpty() ? temp.path() : temp.filePath(root_below_temp);
        // The root as a std::filesystem path, for the tests' own checks on disk. The QString `r`
        // goes to configure_sandbox.
        root = host_path(r);
        // The configuration is built for this system below `r`, with the environment held by `env`
        // and this run's server as the download source. Tests that read `configuration->paths`
        // rely on it.
        configuration = configure_sandbox(os, r, env, server.base_url());
        // The installer is fully set up here, before any run. A test may still replace the
        // platform, the configuration or the install folder before calling run().
        installer.set_target_os(os_of(os));
        installer.set_configuration(configuration);
        installer.set_platform(platform);
        installer.set_diagnostics(sink);
        // The installer was built with the reporter's address, and the reporter gets the
        // installer's. Both are members of this object, so neither pointer outlives the other.
        reporter.engine = &installer;
        // The default versions. The journals expect the last entry of each list, 2.0.1, m2 and b3,
        // in the status lines.
        serve_versions("APPLICATION: [1.0.0, 2.0.1]\n  MODEL: [m1, m2]\n  BINARIES: [b3]");
        serve_release();
    }

    void serve_versions(const std::string &section) { serve_versions_section(server, section); }

    // The URL path of an archive starts with "/". Callers that join it below the served folder
    // strip it with substr(1), or operator/ would discard the folder.
    std::string archive_url(const std::string &kind) const { return release_archive_url(os, kind); }

    void serve_release() { serve_release_archives(server.root(), os); }

    void corrupt(const std::string &kind)
    {
        // The download itself succeeds and only the extraction fails. That is why the "archive
        // corrupt" rows expect an installing error rather than a download error.
        write_file(server.root() / archive_url(kind).substr(1), "this is not a zip archive");
    }

    // Starts the run like the install page does and waits for an exit receiver to end it.
    QStringList run()
    {
        // Emptied first so that `output` holds this run's diagnostics only. The test that runs
        // twice reads the second run's lines.
        sink->clear();
        // This starts the install on the engine's own thread. run() then waits here on the calling
        // thread.
        installer.start_install_worker();
        // The predicate turns true once the installer holds no current thread. `ended` records
        // whether that happened before the wait returned.
        const bool ended = process_events_until([&] { return !installer.get_current_thread(); });
        output = sink->take();
        EXPECT_TRUE(ended) << "the run did not end";
        // take() hands over the journal of reporter calls and leaves it empty, so a second run()
        // returns only its own calls.
        return reporter.take();
    }

    // This looks up one entry of application_directories(). That throws until the versions are
    // known (see DirectoryMap), so it is only used after run().
    QString path(const QString &key) const { return installer.application_directories()[key]; }

    QTemporaryDir temp;
    QTemporaryDir served_dir;
    fs::path root;
    QString os;
    ScopedEnvironment env;
    // The served folder is a second temporary folder, apart from `temp`. What the tests write
    // below root never appears on the server.
    HttpsTestServer server {served_dir.path().toStdString()};
    std::shared_ptr<const Configuration> configuration;
    // Recording by default, so the Windows sequence runs on any host. Tests that install for real
    // pass create_host_platform() to set_platform.
    std::shared_ptr<RecordingPlatform> platform = std::make_shared<RecordingPlatform>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    RecordingReporter reporter;
    Installer installer {current_configuration(), &reporter};
    std::string output;
};

TEST(WindowsSequence, SuccessPath)
{
    InstallRun install("Windows");
    // The shared folders are made administrators-only before anything is written below them.
    std::vector<bool> written_before;
    // The handler is called once for each folder restricted. It records whether the binaries
    // folder existed, or whether the downloads folder held anything, at that moment.
    install.platform->restrict_handler = [&](const std::string &, bool) {
        // On a POSIX host the backslashes are ordinary characters, so each Windows-style tail is
        // one name below root. On Windows they are separators.
        const fs::path downloads = install.root / "Temp\\QuorvantisTemp";
        written_before.push_back(
            fs::exists(install.root / "ProgramData\\Quorvantis\\Pictoriva\\binaries")
            || (fs::exists(downloads) && !fs::is_empty(downloads)));
        return platform::Result::success();
    };
    // Each line is one reporter call in order, for example "status <text>", "step" or
    // "install.show_finish_page".
    const QStringList journal = install.run();
    // Streaming the journal and the diagnostics makes a failed run readable without rerunning it.
    ASSERT_EQ(journal.last(), "install.show_finish_page")
        << journal.join('\n').toStdString() << install.output;
    EXPECT_EQ(journal.mid(0, 2), (QStringList {"clear_task", "clear_total"}));
    EXPECT_EQ(lines_starting(journal, "status "),
              (QStringList {"Fetching latest versions...", "Downloading Pictoriva - 2.0.1",
                            "Installing Pictoriva - 2.0.1", "Downloading AI Models [m2]",
                            "Installing AI Models [m2]", "Downloading Application Binaries [b3]",
                            "Installing Application Binaries", "Writing Application Configuration",
                            "Setting User Permissions", "Creating registry entries",
                            "Creating Start Menu shortcut", "Creating Desktop shortcut",
                            "Finalizing installation", kSuccess}));
    // Six "step" calls match the single announcement of six steps in the next line. One extra or
    // missing step would break the progress total.
    EXPECT_EQ(journal.count("step"), 6);
    EXPECT_EQ(install.reporter.announced_steps(), std::vector<int> {6});
    EXPECT_EQ(journal.count("install.show_finish_page"), 1);
    EXPECT_NE(install.output.find("[INFO]: Pictoriva installed successfully."), std::string::npos);
    // Each reporter call reached the reporter on the GUI thread, although the run itself is on the
    // engine's thread.
    EXPECT_TRUE(install.reporter.calls_off_gui_thread().isEmpty());

    // The expected paths mix separators as the configuration writes them: the temporary root with
    // "/", and the Windows tail with backslashes.
    const QString r = install.temp.path();
    const QString install_dir = r + "/Program Files\\Quorvantis";
    const QString executable_dir = install_dir + "\\Pictoriva";
    const QString binaries = r + "/ProgramData\\Quorvantis\\Pictoriva\\binaries";
    const QString icon = executable_dir + "\\vesk\\assets\\ui\\icons\\qilm.ico";

    // The registry entry: thirteen values, in order, with their types.
    ASSERT_EQ(install.platform->registry_writes.size(), 1u);
    const auto &[key, values] = install.platform->registry_writes.front();
    EXPECT_EQ(key, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictoriva");
    using platform::RegistryValue;
    const std::string installer_path = (binaries + "\\installer.exe").toStdString();
    // Eight fixed values, then EstimatedSize, then four more: 8 + 1 + 4 = 13.
    ASSERT_EQ(values.size(), 13u);
    const std::vector<RegistryValue> expected_head {
        RegistryValue::string("DisplayName", "Pictoriva"),
        RegistryValue::string("DisplayVersion", "2.0.1"),
        RegistryValue::string("InstallLocation", executable_dir.toStdString()),
        RegistryValue::string("Publisher", "Quorvantis"),
        RegistryValue::string("UninstallString", "\"" + installer_path + "\""),
        RegistryValue::string("QuietUninstallString", "\"" + installer_path + "\" /quiet"),
        RegistryValue::string("DisplayIcon", icon.toStdString()),
        RegistryValue::dword("IconIndex", 0)};
    // Compared as one vector, so both the values and their order must match.
    EXPECT_EQ(std::vector<RegistryValue>(values.begin(), values.begin() + 8), expected_head);
    // The size depends on what was extracted, so only its name and type are fixed.
    EXPECT_EQ(values[8].name, "EstimatedSize");
    EXPECT_EQ(values[8].type, RegistryValue::Type::Dword);
    const std::vector<RegistryValue> expected_tail {
        RegistryValue::dword("NoModify", 1), RegistryValue::dword("NoRepair", 1),
        RegistryValue::string("InstallDate", Installer::get_install_date().toStdString()),
        RegistryValue::string("URLInfoAbout", "https://www.quorvantis.test/pictoriva")};
    EXPECT_EQ(std::vector<RegistryValue>(values.begin() + 9, values.end()), expected_tail);
    // The date is eight digits, year, month and day, taken from the current date.
    EXPECT_EQ(Installer::get_install_date(), QDate::currentDate().toString("yyyyMMdd"));

    // Both all-users links with their four properties.
    ASSERT_EQ(install.platform->links.size(), 2u);
    const std::string link_paths[]
        = {(r + "/ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Pictoriva\\Pictoriva.lnk")
               .toStdString(),
           (r + "/Public\\Desktop\\Pictoriva.lnk").toStdString()};
    // The links are recorded in the order made, the Start Menu one and then the Desktop one,
    // matching the order of the status lines.
    for (int i = 0; i < 2; ++i) {
        const platform::ShellLink &link = install.platform->links[static_cast<std::size_t>(i)];
        EXPECT_EQ(link.link_path, link_paths[i]);
        EXPECT_EQ(link.target_path, (executable_dir + "\\qilm.exe").toStdString());
        EXPECT_EQ(link.description, "Pictoriva");
        // The ",0" index matches the IconIndex value of 0 in the registry entry.
        EXPECT_EQ(link.icon_location, (icon + ",0").toStdString());
        EXPECT_EQ(link.working_directory, executable_dir.toStdString());
    }

    // Users read and run the product. The ProgramData folders, which hold the installer copy
    // that the uninstall entry runs elevated, belong to administrators alone: the publisher's
    // folder itself (whoever owns it could rename the product's folder away), the product's
    // folder with everything inside, both before the first file is written there.
    using Call = std::vector<std::string>;
    // Exactly one process runs: icacls grants the well-known Users group (S-1-5-32-545) read and
    // execute, inherited by files (OI) and folders (CI), recursively (/T). The grant is on the
    // install folder.
    EXPECT_EQ(install.platform->processes,
              (std::vector<Call> {{"icacls", install_dir.toStdString(), "/grant",
                                   "*S-1-5-32-545:(OI)(CI)(RX)", "/T"}}));
    // The publisher's folder comes first with the flag false, then the product's folder with it
    // true. No other folder is restricted.
    EXPECT_EQ(install.platform->restricted,
              (std::vector<std::pair<std::string, bool>> {
                  {(r + "/ProgramData\\Quorvantis").toStdString(), false},
                  {(r + "/ProgramData\\Quorvantis\\Pictoriva").toStdString(), true}}));
    // Two entries, one for each restrict call, and both false. Nothing was written below either
    // folder before it was restricted.
    EXPECT_EQ(written_before, (std::vector<bool> {false, false}));

    // Files really extracted, configuration written, downloads removed.
    EXPECT_EQ(read_file(install.root / "Program Files\\Quorvantis/Pictoriva/qilm.exe"), "MZ");
    // The path is built with backslashes and slashes as the configuration joins them, so the same
    // text works on both hosts.
    EXPECT_TRUE(fs::exists(install.root
                           / "ProgramData\\Quorvantis\\Pictoriva\\components/models"
                             "/model.bin"));
    EXPECT_TRUE(fs::exists(install.root
                           / "ProgramData\\Quorvantis\\Pictoriva\\binaries"
                             "/installer.exe"));
    const std::string config
        = read_file(install.root / "LocalAppData\\Quorvantis\\Pictoriva\\configuration.json");
    // The configuration writes its keys in this order with ", " between them. JSON escaping
    // doubles each backslash, so a folder "a\b" appears in the file as "a\\b".
    const std::string head
        = R"({"application_version": "2.0.1", "model_version": "m2", "binaries_version": "b3", )"
          R"("install_directory": ")"
        + QString(install_dir).replace("\\", "\\\\").toStdString() + "\", ";
    // Only the head is compared here. The installed-file record that follows is checked against
    // the disk next.
    EXPECT_EQ(config.substr(0, head.size()), head);
    // The application record is relative to the install folder, not the product folder, so its
    // keys include the product's own folder name.
    expect_record_of_disk(
        config,
        {{"application", install.root / "Program Files\\Quorvantis"},
         {"models", install.root / "ProgramData\\Quorvantis\\Pictoriva\\components"},
         {"binaries", install.root / "ProgramData\\Quorvantis\\Pictoriva\\binaries"}},
        4);
    // The body runs once for each entry left, so an empty folder passes. directory_iterator throws
    // on a missing folder, so the folder must also still exist.
    for (const auto &entry : fs::directory_iterator(install.root / "Temp\\QuorvantisTemp"))
        ADD_FAILURE() << "left behind: " << entry.path();
}

TEST(WindowsSequence, EveryFailingStepGivesItsStatusLineAndMessage)
{
    // Appended to each download failure's message. Installing failures carry a different advice.
    const QString download_advice
        = ", please check your internet connection. If the problem persists, please try again "
          "later, it may be a temporary issue on our end.";
    // Each row changes a fresh run before it starts, then names the last status line and the
    // single error page expected.
    const struct
    {
        const char *label;
        std::function<void(InstallRun &)> provoke;
        QString status;
        QString message;
    } rows[] = {
        {"versions file missing",
         [](InstallRun &run) { run.server.script("/versions.yaml", {Reply::status(404)}); },
         "Error initializing installer.", "Error initializing installer."},
        {"application 503 four times",
         [](InstallRun &run) {
             // Four 503 replies. The extra checks below expect exactly four requests, so the retry
             // policy asks four times before giving up.
             run.server.script(
                 run.archive_url("application"),
                 {Reply::status(503), Reply::status(503), Reply::status(503), Reply::status(503)});
         },
         "Error downloading the application.",
         "Unable to download the application" + download_advice},
        {"application connection reset",
         [](InstallRun &run) {
             // The server drops the connection part-way through the body. This must give the same
             // outcome as a missing archive.
             run.server.script(run.archive_url("application"), {Reply::reset_mid_body()});
         },
         "Error downloading the application.",
         "Unable to download the application" + download_advice},
        {"application stalls",
         [](InstallRun &run) {
             // The body stops for eight seconds part-way through. The outcome expected is the
             // download error, not a hang.
             run.server.script(run.archive_url("application"),
                               {Reply::stall_mid_body(std::chrono::seconds(8))});
         },
         "Error downloading the application.",
         "Unable to download the application" + download_advice},
        {"application missing",
         [](InstallRun &run) {
             // A single 404. The extra checks expect one request only, so unlike a 503 it is not
             // asked again.
             run.server.script(run.archive_url("application"), {Reply::status(404)});
         },
         "Error downloading the application.",
         "Unable to download the application" + download_advice},
        {"application archive corrupt", [](InstallRun &run) { run.corrupt("application"); },
         "Error Installing the application.",
         "Unable to install the application, please check whether the Installer has the necessary "
         "permissions to install to the specified directory."},
        {"models missing",
         [](InstallRun &run) {
             run.server.script(run.archive_url("models"), {Reply::status(404)});
         },
         "Error downloading application models.",
         "Unable to download the models" + download_advice},
        {"models archive corrupt", [](InstallRun &run) { run.corrupt("models"); },
         "Error Installing Application Models.",
         "Unable to install the models, Installer may not have the necessary permissions."},
        {"binaries missing",
         [](InstallRun &run) {
             run.server.script(run.archive_url("binaries"), {Reply::status(404)});
         },
         "Error downloading application binaries.",
         "Unable to download the binaries" + download_advice},
        {"binaries archive corrupt", [](InstallRun &run) { run.corrupt("binaries"); },
         "Error Installing Application Binaries.",
         "Unable to install the binaries, Installer may not have the necessary permissions."},
        {"configuration file cannot be written",
         [](InstallRun &run) {
             // A folder where the file must go: it cannot be replaced by a file.
             fs::create_directories(run.root
                                    / "LocalAppData\\Quorvantis\\Pictoriva\\configuration.json");
         },
         "Error exporting application configuration to file.",
         "Unable to export application configuration to file, Installer may not have the "
         "necessary permissions."},
        {"icacls fails",
         [](InstallRun &run) {
             // icacls is reported as started but failing with exit code 5. Its error text ends in
             // the byte 0xff, which is not valid UTF-8.
             run.platform->process_handler
                 = [](const std::string &, const std::vector<std::string> &) {
                       platform::ProcessResult result;
                       result.started = true;
                       result.exit_code = 5;
                       // The expected warning ends the line right after "Access is denied.", so
                       // the 0xff byte does not reach the log as it stands.
                       result.standard_error = "Access is denied.\xff";
                       return result;
                   };
         },
         "Warning: Unable to set user permissions on installation folder.",
         "Unable to set user permissions on installation folder, Installer may not have the "
         "necessary permissions."},
        {"protecting the ProgramData folders fails",
         [](InstallRun &run) {
             // Only the product's folder, the second restrict call, is refused. The publisher's
             // folder before it succeeds.
             run.platform->restrict_handler = [](const std::string &directory, bool) {
                 return directory.ends_with("Pictoriva")
                     ? platform::Result::failure("Access is denied.")
                     : platform::Result::success();
             };
         },
         "Error creating application folders.",
         "Unable to create the application folders, Installer may not have the necessary "
         "permissions."},
        {"registry refuses",
         [](InstallRun &run) {
             run.platform->registry_result = platform::Result::failure("Access is denied.");
         },
         "Error creating registry entries.",
         "Unable to create registry entries, Installer may not have the necessary permissions."},
        {"shell link fails",
         [](InstallRun &run) {
             // With no suffix set, the first link made, the Start Menu one, fails.
             run.platform->link_result = platform::Result::failure("COM error");
         },
         "Error creating Start Menu shortcut.",
         "Unable to create Start Menu shortcut, Installer may not have the necessary "
         "permissions."},
        {"desktop link fails",
         [](InstallRun &run) {
             run.platform->link_result = platform::Result::failure("COM error");
             // The failure is limited to the Desktop link. The Start Menu link succeeds, and the
             // status names the Desktop step.
             run.platform->failing_link_suffix = "Desktop\\Pictoriva.lnk";
         },
         "Error creating Desktop shortcut.",
         "Unable to create Desktop shortcut, Installer may not have the necessary permissions."},
    };
    // Each row gets its own InstallRun, so the server's hit counts, the platform's records and the
    // folders never carry over between rows.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        InstallRun install("Windows");
        row.provoke(install);
        const QStringList journal = install.run();
        ASSERT_FALSE(journal.isEmpty());
        EXPECT_EQ(lines_starting(journal, "status ").last(), row.status) << install.output;
        // Exactly one error page, with the row's message.
        EXPECT_EQ(lines_starting(journal, "install.show_error_page "), QStringList {row.message});
        EXPECT_EQ(journal.last(), "install.show_error_page " + row.message);
        EXPECT_EQ(journal.count("install.show_finish_page"), 0);
        ASSERT_EQ(install.reporter.results().size(), 1u);
        EXPECT_EQ(install.reporter.results().front().end, RunResult::End::failed);
        // The worker thread is gone after a failure, as after a success.
        EXPECT_EQ(install.installer.get_current_thread(), nullptr);
        EXPECT_NE(install.output.find("[ERROR]: Error installing Pictoriva."), std::string::npos);

        // A std::string, so the comparisons below compare text. Comparing the const char* directly
        // with == would compare pointers.
        const std::string label = row.label;
        if (label == "versions file missing") {
            EXPECT_FALSE(fs::exists(install.root / "LocalAppData\\Quorvantis\\Pictoriva"))
                << "nothing is created before the versions are known";
        }
        if (label == "application missing") {
            // One request for a 404, against four for the 503 row just below.
            EXPECT_EQ(install.server.hits(install.archive_url("application")), 1);
        }
        if (label == "application 503 four times") {
            EXPECT_EQ(install.server.hits(install.archive_url("application")), 4);
        }
        if (label == "models missing") {
            // The application extracted before the models download failed stays on disk.
            EXPECT_TRUE(fs::exists(install.root / "Program Files\\Quorvantis/Pictoriva/qilm.exe"))
                << "nothing is rolled back";
        }
        if (label == "protecting the ProgramData folders fails") {
            // The ProgramData folders are protected before any download, so a refusal there
            // fetches nothing.
            EXPECT_EQ(install.server.hits(install.archive_url("application")), 0)
                << "nothing is downloaded or written";
            EXPECT_FALSE(fs::exists(install.root / "ProgramData\\Quorvantis\\Pictoriva\\binaries"));
            EXPECT_NE(install.output.find("[ERROR]: Error protecting the ProgramData folders: "
                                          "Access is denied.\n"),
                      std::string::npos);
        }
        if (label == "icacls fails") {
            // The failing icacls is the last process, and neither registry entries nor links
            // follow. A status beginning "Warning:" still ends the run.
            EXPECT_EQ(install.platform->processes.size(), 1u);
            EXPECT_TRUE(install.platform->registry_writes.empty());
            EXPECT_TRUE(install.platform->links.empty());
            EXPECT_NE(install.output.find("[WARNING]: Failed to set user permissions on install "
                                          "dir: Access is denied.\n"),
                      std::string::npos);
        }
    }
}

// Checked before the server is asked anything: an install folder that cannot be made there (a
// file in its place) is refused with the folder's name, and nothing is fetched or written.
TEST(WindowsSequence, AnInstallFolderThatCannotBeWrittenIsRefusedBeforeTheServerIsAsked)
{
    InstallRun install("Windows");
    write_file(install.root / "blocker", "a file where a folder is needed");
    // The folder asked for lies below a file, so it cannot be created. The message carries the
    // system's reason, "Not a directory".
    const QString install_dir = install.temp.path() + "/blocker/Quorvantis";
    install.installer.set_app_install_dir(install_dir);
    const QStringList journal = install.run();
    EXPECT_EQ(lines_starting(journal, "status "),
              QStringList {"Error writing to the installation folders."});
    EXPECT_EQ(journal.last(),
              "install.show_error_page Unable to install Pictoriva: the folder " + install_dir
                  + " cannot be written (Not a directory). Please choose another "
                    "folder or check its permissions.");
    // The versions file was never requested. The check on the folder comes first.
    EXPECT_EQ(install.server.hits("/versions.yaml"), 0);
    EXPECT_TRUE(install.platform->restricted.empty()) << "no folder was prepared";
    // Even the downloads folder was not created.
    EXPECT_FALSE(fs::exists(install.root / "Temp\\QuorvantisTemp"));
}

// With the records of a release, its disks are checked before the first archive is asked for,
// and the refusal names each disk as Windows does, with its figures.
TEST(WindowsSequence, TooLittleSpaceIsRefusedBeforeAnArchiveIsFetched)
{
    InstallRun install("Windows");
    // With records, the versions give the archive sizes, which the space check needs before
    // fetching anything.
    serve_versions_with_records(install.server,
                                "APPLICATION: [1.0.0, 2.0.1]\n  MODEL: [m1, m2]\n  BINARIES: [b3]");
    // Every path is placed on the same volume, C:, with 3 × 1048576 bytes free. The message shows
    // that as "3 MB", so MB here means 1048576 bytes.
    install.platform->volume_finder = [](const std::string &) {
        return platform::Volume {"C:", "\\\\?\\Volume{c}\\", 3 * 1048576};
    };
    const QStringList journal = install.run();
    EXPECT_EQ(lines_starting(journal, "status ").last(), "Not enough disk space.");
    EXPECT_EQ(journal.last(),
              "install.show_error_page Not enough disk space: needs 17 MB on C:, "
              "3 MB free. Free some space and try again.");
    // The versions were fetched once, because the records come from them. No archive was fetched.
    EXPECT_EQ(install.server.hits("/versions.yaml"), 1);
    for (const char *kind : {"application", "models", "binaries"})
        EXPECT_EQ(install.server.hits(install.archive_url(kind)), 0) << kind;
    EXPECT_FALSE(fs::exists(install.root / "Program Files\\Quorvantis"));
}

// An extraction that fails for another reason than space keeps the archive it verified; the
// log says where, and the next run extracts it without fetching it again. An archive that was
// not verified (no record) goes.
TEST(LinuxInstall, AVerifiedArchiveOfAFailedExtractionIsKeptForTheNextRun)
{
    InstallRun install("Linux");
    // A member name that the extraction refuses on every system.
    make_zip(install.server.root() / install.archive_url("models").substr(1),
             {{"models/model.bin", "weights"}, {"models/a:b", "refused"}});
    serve_versions_with_records(install.server,
                                "APPLICATION: [1.0.0, 2.0.1]\n  MODEL: [m1, m2]\n  BINARIES: [b3]");
    // The cache file is named after the component and its version, here models and m2.
    const fs::path archive = install.root / "home/.cache/QuorvantisTemp/models_m2.zip";
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const QStringList journal = install.run();
        EXPECT_EQ(journal.last(),
                  "install.show_error_page Unable to install the models, "
                  "Installer may not have the necessary permissions.");
        EXPECT_TRUE(fs::exists(archive));
        EXPECT_NE(install.output.find("[INFO]: The verified archive " + archive.string()
                                      + " is kept; the next run extracts it without fetching it "
                                        "again."),
                  std::string::npos)
            << install.output;
        // Still one request after the second attempt. That run extracted the kept archive without
        // fetching it again.
        EXPECT_EQ(install.server.hits(install.archive_url("models")), 1);
    }
    // `output` holds the second run's diagnostics only, as run() clears the sink first.
    EXPECT_NE(install.output.find("[INFO]: Using " + archive.string()
                                  + ", complete and verified, kept from an earlier run."),
              std::string::npos);
    EXPECT_FALSE(
        fs::exists(install.root / "home/.local/share/Quorvantis/Pictoriva/components/models"))
        << "what the failed extraction wrote is removed";

    // Without records nothing was verified: the archive goes with the failed extraction.
    serve_versions_section(install.server,
                           "APPLICATION: [1.0.0, 2.0.1]\n  MODEL: [m1, m2]\n  BINARIES: [b3]");
    // With a verified archive kept, a later run without records must not reuse it. The failed
    // extraction removes it instead.
    install.run();
    EXPECT_FALSE(fs::exists(archive));
}

// A folder from the folder dialog ("/" on every system) or from /dir, in any form a person may
// write it, reaches the registry, the shortcuts, icacls, the configuration file and the
// explorer.exe line in Windows' own form.
TEST(WindowsSequence, InstallFolderTextTakesTheSystemsForm)
{
    const struct
    {
        const char *given;
        const char *folder; // as the system writes it
        const char *granted; // where the grant of read and execute goes
    } rows[] = {
        {"C:/Apps/Quorvantis", "C:\\Apps\\Quorvantis", "C:\\Apps\\Quorvantis"},
        {"C:\\Apps/Quorvantis\\\\", "C:\\Apps\\Quorvantis", "C:\\Apps\\Quorvantis"},
        {"d:/Apps//./old/../Quorvantis/", "d:\\Apps\\Quorvantis", "d:\\Apps\\Quorvantis"},
        // The root of a drive or share holds everyone's files: the grant stays with the product.
        {"E:/", "E:\\", "E:\\Pictoriva"},
        {"//server/share/Apps/", "\\\\server\\share\\Apps", "\\\\server\\share\\Apps"},
        {"\\\\server\\share\\", "\\\\server\\share", "\\\\server\\share\\Pictoriva"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.given);
        // One object per row, alive for the whole row. The last check of the row reads the product
        // through host_path(row.folder), which is a name in the current directory on this host.
        ScopedCurrentDirectory here;
        InstallRun install("Windows");
        install.installer.set_app_install_dir(row.given);
        // The text is normalized as soon as it is set, before any run. For example,
        // "d:/Apps//./old/../Quorvantis/" drops the empty and "." parts, collapses "old/..", turns
        // each "/" into "\" and drops the trailing separator, while the drive letter keeps its
        // case.
        EXPECT_EQ(install.installer.install_directory(), row.folder);
        const QStringList journal = install.run();
        ASSERT_EQ(journal.last(), "install.show_finish_page")
            << journal.join('\n').toStdString() << install.output;
        // Called after the finished run. The platform records the launch in `detached`.
        install.installer.launch_application();

        const std::string folder = row.folder;
        // A folder already ending in a backslash gets none added: "E:\" gives "E:\Pictoriva",
        // while "\\server\share" gives "\\server\share\Pictoriva".
        const std::string product = folder + (folder.ends_with('\\') ? "" : "\\") + "Pictoriva";
        const std::string executable = product + "\\qilm.exe";
        const std::string icon = product + "\\vesk\\assets\\ui\\icons\\qilm.ico";
        ASSERT_EQ(install.platform->registry_writes.size(), 1u);
        const auto &values = install.platform->registry_writes.front().second;
        // Index 2 is InstallLocation and index 6 is DisplayIcon, by the order the success path
        // checks.
        EXPECT_EQ(values[2], platform::RegistryValue::string("InstallLocation", product));
        EXPECT_EQ(values[6], platform::RegistryValue::string("DisplayIcon", icon));
        ASSERT_EQ(install.platform->links.size(), 2u);
        for (const platform::ShellLink &link : install.platform->links) {
            EXPECT_EQ(link.target_path, executable);
            EXPECT_EQ(link.working_directory, product);
            EXPECT_EQ(link.icon_location, icon + ",0");
        }
        ASSERT_EQ(install.platform->processes.size(), 1u);
        // The second argument of the single icacls call is the folder granted. For a drive or
        // share root it is the product's own folder.
        EXPECT_EQ(install.platform->processes[0][1], row.granted);
        EXPECT_EQ(install.platform->detached,
                  (std::vector<std::vector<std::string>> {{"explorer.exe", executable}}));
        const std::string config
            = read_file(install.root / "LocalAppData\\Quorvantis\\Pictoriva\\configuration.json");
        // The configuration stores the normalized folder, with its backslashes doubled by JSON
        // escaping.
        EXPECT_NE(config.find("\"install_directory\": \""
                              + QString(row.folder).replace("\\", "\\\\").toStdString() + "\""),
                  std::string::npos)
            << config;
        EXPECT_NE(install.output.find("[INFO]: Set read & execute permissions on "
                                      + std::string(row.granted) + " for all users."),
                  std::string::npos)
            << install.output;
        // The product went into that folder (a file name of this directory here).
        EXPECT_EQ(read_file(host_path(row.folder) / "Pictoriva/qilm.exe"), "MZ");
    }
}

TEST(DirectoryMap, NeedsTheVersions)
{
    InstallRun install("Windows");
    try {
        install.installer.application_directories();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &error) {
        // Only std::runtime_error is caught. Any other exception leaves the test and fails it.
        EXPECT_STREQ(error.what(), "Latest application version is not set.");
    }
}

// The home's name in the file system and as the configuration file's ASCII form writes it.
struct HomeRoot
{
    // The home's folder below the temporary folder. The default, empty, puts the home at the
    // temporary folder itself.
    QString name;
    std::string in_configuration;
};

class LinuxSequence : public testing::TestWithParam<HomeRoot>
{ };

// A home with spaces and characters outside ASCII (beyond U+FFFF too) goes through the same path
// code as the Windows sequence: names become file-system paths in one place.
INSTANTIATE_TEST_SUITE_P(
    Homes, LinuxSequence,
    testing::Values(HomeRoot {},
                    HomeRoot {QStringLiteral(u"Zoë Ångström/日本語 🎞"),
                              "/Zo\\u00eb \\u00c5ngstr\\u00f6m/\\u65e5\\u672c\\u8a9e "
                              "\\ud83c\\udf9e"}));

TEST_P(LinuxSequence, InstallsForRealIntoTheHome)
{
    InstallRun install("Linux", GetParam().name);
    // The real platform replaces the recording one, so shortcuts and file modes are truly made on
    // disk.
    install.installer.set_platform(platform::create_host_platform());
    const QStringList journal = install.run();
    ASSERT_EQ(journal.last(), "install.show_finish_page")
        << journal.join('\n').toStdString() << install.output;
    EXPECT_EQ(journal.count("step"), 6);
    const QStringList statuses = lines_starting(journal, "status ");
    // Linux has no registry step but keeps the "Start Menu shortcut" status for its menu entry.
    // Six steps still run.
    EXPECT_FALSE(statuses.contains("Creating registry entries"));
    EXPECT_TRUE(statuses.contains("Creating Start Menu shortcut"));
    EXPECT_EQ(statuses.last(), kSuccess);

    const fs::path home = install.root / "home";
    const fs::path executable = home / ".local/opt/Quorvantis/Pictoriva/qilm";
    ASSERT_TRUE(fs::exists(executable));
    // The executable bit for the owner survives extraction.
    EXPECT_NE(fs::status(executable).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_TRUE(fs::exists(home / ".local/share/Quorvantis/Pictoriva/binaries/installer"));
    EXPECT_TRUE(fs::exists(home / ".local/share/Quorvantis/Pictoriva/components/models/model.bin"));
    const std::string config = read_file(home / ".config/Quorvantis/Pictoriva/configuration.json");
    // The expected install folder is the temporary path, then the home's escaped name, then the
    // rest. With the default home the middle part is empty.
    const std::string head
        = R"({"application_version": "2.0.1", "model_version": "m2", "binaries_version": "b3", )"
          R"("install_directory": ")"
        + install.temp.path().toStdString() + GetParam().in_configuration
        + "/home/.local/opt/Quorvantis\", ";
    EXPECT_EQ(config.substr(0, head.size()), head);
    expect_record_of_disk(config,
                          {{"application", home / ".local/opt/Quorvantis"},
                           {"models", home / ".local/share/Quorvantis/Pictoriva/components"},
                           {"binaries", home / ".local/share/Quorvantis/Pictoriva/binaries"}},
                          4);
    // Every download was removed. fs::is_empty throws on a missing folder, so the cache folder
    // must remain.
    EXPECT_TRUE(fs::is_empty(home / ".cache/QuorvantisTemp"));

    for (const fs::path &entry : {home / ".local/share/applications/Pictoriva.desktop",
                                  home / "Desktop/Pictoriva.desktop"}) {
        ASSERT_TRUE(fs::exists(entry)) << entry;
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        // desktop-file-validate must be on PATH. If it never starts, waitForFinished returns false
        // and the assertion below stops the test.
        validate.start("desktop-file-validate", {QString::fromStdString(entry.string())});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
        const std::string text = read_file(entry);
        // Each entry names the executable by its absolute path.
        EXPECT_NE(text.find(executable.string()), std::string::npos) << text;
    }
}

// A mirror that accepts connections and then stalls, or fails, costs that once per run: the run
// keeps to the mirror that answered and asks the other first for no other file. Each row is
// where the primary first stalls or fails. A stall is cut by the throughput floor (the read
// timeout is set beyond it), and the whole run stays within twice the floor, where asking the
// primary again for each file cost the floor several times over.
TEST(Mirrors, AMirrorThatStallsOrFailsIsAskedFirstNoMoreInTheRun)
{
    using std::chrono::minutes;
    // The throughput floor in seconds. The whole run must finish within twice this, 8 seconds.
    constexpr int floor_seconds = 4;
    struct Row
    {
        const char *name;
        std::string kind; // "versions" or an archive
        std::vector<Reply> replies;
        // Requests expected on the primary for the failing file: 1 for a stall, 4 for a 503
        // retried.
        int primary_hits; // of that file
    };
    const std::vector<Row> rows {
        {"stalls at the versions file", "versions",
         std::vector<Reply>(4, Reply::stall_before_headers(minutes(5))), 1},
        {"stalls at the application archive", "application",
         std::vector<Reply>(4, Reply::stall_before_headers(minutes(5))), 1},
        {"stalls in the middle of the models archive", "models",
         std::vector<Reply>(4, Reply::stall_mid_body(minutes(5))), 1},
        // An error status is tried again by the retry policy first.
        {"fails at the application archive", "application",
         std::vector<Reply>(4, Reply::status(503)), 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        InstallRun install("Linux");
        // The primary serves the same folder as the run's server, so every file can come from
        // either mirror.
        HttpsTestServer primary {install.server.root()};
        // A copy, so the server settings can be changed. The base URLs are separated by a space,
        // and the primary comes first.
        auto configuration = std::make_shared<Configuration>(
            *configure_sandbox("Linux", install.temp.path(), install.env,
                               primary.base_url() + " " + install.server.base_url()));
        // The read timeout of 60 seconds lies far beyond the floor. Only the floor can cut a
        // five-minute stall within the 8-second bound.
        configuration->server.timeout_seconds = 60;
        configuration->server.low_speed_seconds = floor_seconds;
        install.installer.set_configuration(configuration);
        install.installer.set_platform(platform::create_host_platform());
        const std::string path
            = row.kind == "versions" ? "/versions.yaml" : install.archive_url(row.kind);
        // Only the primary is scripted, so the second mirror answers each file normally.
        primary.script(path, row.replies);

        const auto start = std::chrono::steady_clock::now();
        const QStringList journal = install.run();
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(journal.last(), "install.show_finish_page")
            << journal.join('\n').toStdString() << install.output;
        // Asking the primary again for each archive would cost 4 seconds each time, and three
        // archives would pass 8 seconds.
        EXPECT_LT(seconds, 2.0 * floor_seconds) << install.output;
        EXPECT_EQ(primary.hits(path), row.primary_hits) << install.output;
        for (const std::string kind : {"application", "models", "binaries"}) {
            SCOPED_TRACE(kind);
            const std::string archive = install.archive_url(kind);
            // From the primary only what came before its failure, and the failing file once.
            const bool before = (row.kind == "models" && kind == "application");
            const bool failing = archive == path;
            EXPECT_EQ(primary.hits(archive), failing ? row.primary_hits : before ? 1 : 0);
            EXPECT_EQ(install.server.hits(archive), before ? 0 : 1);
        }
    }
}

// A proxy that cannot be reached is what the user can act on: the run's message names it.
TEST(Proxy, AProxyThatCannotBeReachedIsNamedInTheRunsMessage)
{
    InstallRun install("Linux");
    // A port where nothing listens any more.
    QTemporaryDir empty;
    // A server is started only to learn a free port, then stopped, so nothing listens there.
    HttpsTestServer gone {empty.path().toStdString()};
    const std::string down = "http://127.0.0.1:" + std::to_string(gone.port());
    gone.stop();
    install.installer.set_proxy(ProxySetting::given_proxy(QString::fromStdString(down)));
    const QStringList journal = install.run();
    ASSERT_TRUE(journal.last().startsWith("install.show_error_page "))
        << journal.join('\n').toStdString();
    // Only the text before the reason is fixed. The reason the system gives is taken from the
    // message itself.
    EXPECT_EQ(journal.last(),
              "install.show_error_page Error initializing installer. The proxy "
                  + QString::fromStdString(down)
                  + " cannot be reached: " + journal.last().section(" cannot be reached: ", 1));
    EXPECT_NE(install.output.find("[ERROR]: Error getting the latest version: The proxy " + down
                                  + " cannot be reached"),
              std::string::npos)
        << install.output;
    // Nothing reached the real server, as every request had to pass the proxy.
    EXPECT_EQ(install.server.hits("/versions.yaml"), 0);
}

// The install directory is by default the publisher's folder, which may hold the publisher's
// other products and the user's files. A fresh installation over an earlier one replaces the
// product's own folder (exactly the archive's files are in it afterwards) and the files the
// archive names; of the rest, only files that the earlier installation's record names and that
// are still as recorded go.
TEST(PublisherFolder, AFreshInstallationReplacesOnlyWhatIsTheProducts)
{
    // Each system gets its own fresh run, with its own folders, server and executable name.
    for (const QString os : {"Windows", "Linux"}) {
        SCOPED_TRACE(os.toStdString());
        InstallRun install(os);
        const std::string executable = os == "Windows" ? "qilm.exe" : "qilm";
        const std::vector<ZipMember> archive = application_with_shared_parts(executable, "2.0.1");
        make_zip(install.server.root() / install.archive_url("application").substr(1), archive);
        const fs::path publisher = host_path(install.configuration->paths.default_install_dir);
        // The publisher's other products and the user's files. They must be exactly as before
        // after the run.
        for (const auto &[path, content] : not_the_products_files())
            write_file(publisher / path, content);
        // The earlier installation: its folder, a file the new archive names again, and one
        // that only its record names.
        write_file(publisher / "Pictoriva" / executable, "application 1.0.0");
        // This lies inside the product's folder, which is replaced wholly, so it goes although no
        // record names it.
        write_file(publisher / "Pictoriva/only-in-1.0.0.txt", "old");
        write_file(publisher / "Pictoriva-readme.txt", "readme 1.0.0");
        write_file(publisher / "Common/pictoriva-1.0.0.dll", "shared library 1.0.0");
        // ordered_json keeps the keys in insertion order, as the installer writes them.
        nlohmann::ordered_json config {
            {"application_version", "1.0.0"},
            {"model_version", "m1"},
            {"binaries_version", "b1"},
            {"install_directory", install.configuration->paths.default_install_dir.toStdString()}};
        // Of the three recorded files, the first two were written just above and match their
        // entries, so they are expected to go. The third is recorded through record_entry with an
        // extra argument.
        config["installed_files"]["application"] = {
            {"Pictoriva-readme.txt", record_entry(publisher / "Pictoriva-readme.txt")},
            {"Common/pictoriva-1.0.0.dll", record_entry(publisher / "Common/pictoriva-1.0.0.dll")},
            {"Common/changed-since.dll", record_entry(publisher / "Common/changed-since.dll", 1)}};
        // This is the file an earlier installation leaves: the configuration's user data folder
        // joined with its file name, in that system's path form.
        write_file(host_path(join_path(install.configuration->os,
                                       {install.configuration->paths.user_data_dir,
                                        install.configuration->paths.config_filename})),
                   config.dump());

        const QStringList journal = install.run();
        ASSERT_EQ(journal.last(), "install.show_finish_page")
            << journal.join('\n').toStdString() << install.output;
        // The expected tree is the files that are not the product's plus every archive member,
        // where a member's content replaces a file of the same name.
        std::map<std::string, std::string> expected = not_the_products_files();
        for (const ZipMember &member : archive)
            expected[member.name] = member.content;
        // The whole tree below the publisher's folder is compared, so any file of version 1.0.0
        // left behind fails here.
        EXPECT_EQ(files_below(publisher), expected) << install.output;
    }
}

// An extraction into the publisher's folder that fails removes what it wrote there, never a
// folder that held the publisher's other files before it (the archive names one of its files).
TEST(PublisherFolder, AFailedExtractionRemovesOnlyWhatItWrote)
{
    for (const QString os : {"Windows", "Linux"}) {
        SCOPED_TRACE(os.toStdString());
        InstallRun install(os);
        const std::string executable = os == "Windows" ? "qilm.exe" : "qilm";
        std::vector<ZipMember> archive = application_with_shared_parts(executable, "2.0.1");
        // A last member whose bytes no longer match its checksum: the extraction fails after it
        // has written the others.
        archive.push_back({"Shared/zz.bin", "intact bytes", 0, true});
        const fs::path zip = install.server.root() / install.archive_url("application").substr(1);
        make_zip(zip, archive);
        std::string bytes = read_file(zip);
        // Both texts are 12 bytes long, so offsets and sizes stay valid and only the checksum no
        // longer matches. A missing text would make find return npos, and replace would throw.
        bytes.replace(bytes.find("intact bytes"), 12, "broken bytes");
        write_file(zip, bytes);
        const fs::path publisher = host_path(install.configuration->paths.default_install_dir);
        for (const auto &[path, content] : not_the_products_files())
            write_file(publisher / path, content);

        const QStringList journal = install.run();
        EXPECT_EQ(journal.last(),
                  "install.show_error_page Unable to install the application, please check "
                  "whether the Installer has the necessary permissions to install to the "
                  "specified directory.")
            << install.output;
        // Exactly what was there before: the archive's other members, written before the failure,
        // were removed too.
        EXPECT_EQ(files_below(publisher), not_the_products_files()) << install.output;
        // The extraction created Shared itself, so that folder goes with what it wrote.
        EXPECT_FALSE(fs::exists(publisher / "Shared")) << "a folder the extraction made";
    }
}

class DarwinSequence : public testing::Test
{
protected:
    void SetUp() override
    {
        // Processes the platform starts run as programs in the temp folder, which is also this
        // run's root.
        install.platform->process_handler = run_processes_in(install.temp.path());
        install.platform->program_finder = find_on_path;
        // Every character the shell could reinterpret, in one install directory.
        install_dir = install.temp.path()
            + "/Apps with space/it's/$(touch pwned1)/`touch pwned2`/new\nline/Quorvantis";
        // The path contains a space, a quote, $(…), backquotes and a newline. A shell that split
        // or expanded any path would run touch and leave pwned1 or pwned2 behind.
        install.installer.set_app_install_dir(install_dir);
    }

    // Declared before stand_ins, which is built from this run's root and environment.
    InstallRun install {"Darwin"};
    MacStandIns stand_ins {install.root, install.env};
    QString install_dir;
};

TEST_F(DarwinSequence, PrivilegedScriptTakesEveryPathAsOneWord)
{
    const QStringList journal = install.run();
    ASSERT_EQ(journal.last(), "install.show_finish_page")
        << journal.join('\n').toStdString() << install.output;
    EXPECT_EQ(journal.count("step"), 6);
    EXPECT_EQ(install.reporter.announced_steps(), std::vector<int> {6});
    EXPECT_EQ(lines_starting(journal, "status ").last(), kSuccess);

    const fs::path app_dir = fs::path(install_dir.toStdString()) / "Pictoriva.app";
    EXPECT_TRUE(fs::exists(app_dir / "Contents/MacOS/qilm"));
    // Neither file exists, so each path reached the programs as a single word.
    EXPECT_TRUE(fs::exists(install.root / "pwned1") == false);
    EXPECT_TRUE(fs::exists(install.root / "pwned2") == false);
    const QString component_dir = install.configuration->paths.component_dir;
    EXPECT_TRUE(fs::exists(fs::path(component_dir.toStdString()) / "models/model.bin"));
    EXPECT_TRUE(fs::exists(fs::path(install.configuration->paths.installer_path.toStdString())
                           / "Contents/MacOS/installer"));

    const auto calls = stand_ins.calls();
    const QString app = install_dir + "/Pictoriva.app";
    EXPECT_TRUE(stand_ins.called({"chown", "-R", "root:admin", app}));
    EXPECT_TRUE(stand_ins.called({"chown", "-R", "root:admin", component_dir}));
    // ditto extracts the downloaded application archive into the install folder with its resource
    // forks (--rsrc).
    EXPECT_TRUE(stand_ins.called(
        {"ditto", "-xk", "--rsrc", install.path("app_download_zip_path"), install_dir}));
    ASSERT_FALSE(calls.empty());
    // The first program called is ditto, before the privileged script.
    EXPECT_EQ(calls.front().first(), "ditto") << "the binaries are extracted first";
    const auto osascript = std::find_if(
        calls.begin(), calls.end(), [](const QStringList &call) { return call[0] == "osascript"; });
    ASSERT_NE(osascript, calls.end());
    // The third argument is the script text. It ends with the prompt asking for administrator
    // privileges.
    EXPECT_TRUE((*osascript)[2].endsWith(
        "with prompt \"Pictoriva Installer needs administrator privileges to install the "
        "application and AI models.\""));
}

TEST_F(DarwinSequence, RefusedPrivilegesEndTheRun)
{
    stand_ins.refuse_privileges();
    const QStringList journal = install.run();
    EXPECT_EQ(lines_starting(journal, "status ").last(),
              "Error during installation of Pictoriva - 2.0.1.");
    EXPECT_EQ(journal.last(), "install.show_error_page Elevated installation failed");
    // -128 is the AppleScript error for a dialog the user cancelled. The log carries osascript's
    // text as it came.
    EXPECT_NE(install.output.find("[ERROR]: Admin installation failed: 0:1: execution error: "
                                  "User canceled. (-128)"),
              std::string::npos);
    EXPECT_NE(install.output.find("[ERROR]: Installation was cancelled. Administrator privileges "
                                  "are required to install the application."),
              std::string::npos)
        << install.output;
}

} // namespace
