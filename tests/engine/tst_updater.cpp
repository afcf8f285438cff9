// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The update runs end to end on an engine thread, against the HTTPS test server and a previous
// installation made in a temporary root: the Windows procedure with a recording platform, the
// Linux procedure with real files and desktop entries, the macOS procedure with stand-in
// osascript/ditto/chown. A failed replacement must leave the previous files as they were.

#include "engine_fixture.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/engine/installed/compact_json.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <set>

using namespace vesk;
using namespace vesk::test;
namespace fs = std::filesystem;

namespace {

// A configuration without its installed-file record, and the components that record names.
std::pair<std::string, std::vector<std::string>> split_record(const std::string &text)
{
    // Parsed as ordered_json so the keys keep their written order; the re-serialized remainder can
    // then equal configuration_text's output, which writes its keys in a fixed order.
    nlohmann::ordered_json config = nlohmann::ordered_json::parse(text);
    std::vector<std::string> components;
    // With no record present, components stays empty and the configuration comes back
    // re-serialized but otherwise whole.
    if (config.contains("installed_files")) {
        // items() walks the ordered object in insertion order, so a full update yields
        // application, models, binaries, the order the first Windows test checks.
        for (const auto &[component, files] : config["installed_files"].items())
            components.push_back(component);
        // Removed so that comparing the rest against configuration_text ignores the per-file
        // entries, whose contents depend on the extracted files.
        config.erase("installed_files");
    }
    // Re-serialized in the same compact form configuration_text uses, so the two strings can be
    // compared directly.
    return {to_compact_ascii_json(config), components};
}

// Appended after "Unable to download <component>" in every expected download-failure message,
// which is why it starts with a comma.
const QString kDownloadAdvice
    = ", please check your internet connection. If the problem persists, please try again "
      "later, it may be a temporary issue on our end.";
// Appended after "Unable to update <component>" (or Registry, or shortcuts) in the expected
// messages of failed replacement steps.
const QString kPermissionsAdvice = ", Updater may not have the necessary permissions.";
// Expected last journal entry of a successful update: the reporter's call name, a space, then the
// page text.
const QString kUpdated = "update.show_finish_page Pictoriva Updated Successfully!";

// Converts through QString::toStdString, so the path bytes are the UTF-8 form of the QString.
fs::path host(const QString &path)
{
    return fs::path(path.toStdString());
}

// Every file below the folders with its content (a digest when large, to keep reports short):
// what "byte-identical" compares.
std::map<std::string, std::string> snapshot(const std::vector<fs::path> &folders)
{
    // Keyed by the full path string: the comparison between two snapshots then shows which path
    // differs, whatever order the directory listing gave.
    std::map<std::string, std::string> files;
    for (const fs::path &folder : folders) {
        // A folder that does not exist adds nothing rather than throwing, so a snapshot of a
        // folder the update has not created yet is just empty.
        if (!fs::exists(folder))
            continue;
        for (const auto &entry : fs::recursive_directory_iterator(folder)) {
            // Only regular files are recorded: an empty folder left behind or removed does not
            // change a snapshot.
            if (!entry.is_regular_file())
                continue;
            const std::string content = read_file(entry.path());
            // Contents of 256 bytes or fewer are kept verbatim; larger ones shrink to their size
            // and std::hash, e.g. an 8 MiB file becomes "8388608 bytes, digest <hash>". The hash
            // only has to match within one process, which is all one test compares.
            files[entry.path().string()] = content.size() <= 256 ? content
                                                                 : std::to_string(content.size())
                    + " bytes, digest " + std::to_string(std::hash<std::string> {}(content));
        }
    }
    return files;
}

// Paths below root whose name says they are a moved-aside previous copy.
std::vector<std::string> leftovers_below(const fs::path &root)
{
    // recursive_directory_iterator throws if root is missing; callers pass the temporary root,
    // which exists for the run's life.
    std::vector<std::string> found;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        // Matches ".previous" anywhere in one entry's name, so ".Pictoriva.previous",
        // "notes.previous" and ".notes.previous-2b" all count; tests that assert an empty result
        // create none of these.
        if (entry.path().filename().string().find(".previous") != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

// Lowers the process's file-size limit for its life: writes beyond it fail the way they do on
// a full disk, for root too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignored, the
        // write fails with EFBIG instead, whose message "File too large" the disk-full rows look
        // for.
        std::signal(SIGXFSZ, SIG_IGN);
        // The current limits are kept so the destructor can put them back before the next row
        // writes its files.
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        // Only the soft limit is lowered; the hard limit stays as it was, so raising the soft
        // limit back in the destructor needs no privilege.
        lowered.rlim_cur = bytes;
        // Tests assert ok() before running, so a refused setrlimit fails the row instead of
        // letting the update run without the limit.
        ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // Restores both limits as saved; runs when the optional holding this object leaves its block,
    // before the assertions.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    bool ok() const { return ok_; }

private:
    // Zero-initialized so the destructor has defined values even if getrlimit failed.
    rlimit saved_ {};
    bool ok_ = false;
};

// A previous installation (application 1.0.0, models m1, binaries b1) and a published release
// (2.0.1, m2, b3) for one OS, in a fresh temporary root.
class UpdateRun
{
public:
    // The body relies on declaration order: temp, served_dir, env and server are all constructed
    // before it runs, and server is built from served_dir's path, which is declared earlier.
    explicit UpdateRun(const QString &os_name) : os(os_name)
    {
        // Every path the run writes lies below this temporary root, which leftovers_below and the
        // tests search.
        root = host(temp.path());
        const QString r = temp.path();
        // The configuration is made for this OS below the temporary root, with the environment
        // object and the test server's address, and is shared read-only with the updater.
        configuration = configure_sandbox(os, r, env, server.base_url());
        // /Applications is a system folder too.
        install_dir
            = os == "Darwin" ? r + "/Applications" : configuration->paths.default_install_dir;
        // The updater receives its OS, configuration, platform and diagnostics sink here, before
        // any run; tests that swap the platform call set_platform again afterwards.
        updater.set_target_os(os_of(os));
        updater.set_configuration(configuration);
        updater.set_platform(platform);
        updater.set_diagnostics(sink);
        reporter.engine = &updater;
        // Each list has an old and a new entry; the tests expect the last ones (2.0.1, m2, b3) to
        // be the published versions.
        serve_versions("APPLICATION: [1.0.0, 2.0.1]\n  MODEL: [m1, m2]\n  BINARIES: [b1, b3]");
        // Serves archives matching the published versions; tests that want a different archive
        // call serve or corrupt afterwards, overwriting the file.
        serve_release();
    }

    // The update's directory map for the published versions.
    DirectoryMap map() const
    {
        // Recomputed on every call from the current install_dir, so tests that change install_dir
        // after construction get a map for the new folder.
        return directory_map(
            installed_layout(*configuration, LayoutInputs::from_host(os_of(os), install_dir)),
            os_of(os), EngineFlow::update, {"2.0.1", "m2", "b3"});
    }
    // A file below a folder of the map, joined the way the extraction joins it.
    fs::path below(const char *key, const std::string &relative) const
    {
        // Joins the map's folder with relative using fs::path's operator/, the way the test
        // expects the extraction to place archive members.
        return host(map()[key]) / relative;
    }

    std::string executable_name() const
    {
        // Relative to the application folder; on Darwin the executable lies inside the bundle's
        // Contents/MacOS.
        return os == "Windows" ? "qilm.exe" : os == "Linux" ? "qilm" : "Contents/MacOS/qilm";
    }
    std::string application_folder() const
    {
        return os == "Darwin" ? "Pictoriva.app" : "Pictoriva";
    }
    std::string installer_file() const
    {
        return os == "Windows" ? "installer.exe"
            : os == "Linux"    ? "installer"
                               : "installer.app/Contents/MacOS/installer";
    }
    fs::path executable() const
    {
        // E.g. on Linux: <app_install_dir>/Pictoriva/qilm, the same relative path the served
        // application archive uses for its executable.
        return below("app_install_dir", application_folder() + "/" + executable_name());
    }
    // The installer copy inside the binaries folder, replaced by the binaries archive.
    fs::path installer() const { return below("app_binaries_dir", installer_file()); }
    fs::path model_file() const { return below("app_component_dir", "models/model.bin"); }
    // Joined with the target OS's separator rules, so on Windows this yields one host file name
    // containing backslashes.
    fs::path configuration_file() const
    {
        return host(join_path(
            os_of(os), {configuration->paths.user_data_dir, configuration->paths.config_filename}));
    }

    // The installation as the installer leaves it.
    void install_previous()
    {
        // Each file's content names its version, so a later read tells whether the update replaced
        // it.
        write_file(executable(), "application 1.0.0");
        // Not in the new application archive: its absence afterwards shows that the whole
        // application folder was replaced.
        write_file(below("app_install_dir", application_folder() + "/only-in-1.0.0.txt"), "old");
        write_file(model_file(), "weights m1");
        write_file(installer(), "installer b1");
        // Written before the configuration so the Windows run finds the product installed.
        write_windows_markers();
        write_configuration("1.0.0", "m1", "b1");
    }
    // Here a Windows path's backslashes are part of one file name: the markers the updater looks
    // for exist under exactly the names it reads (and an extraction does not make them).
    void write_windows_markers()
    {
        // Only the Windows map has these marker paths as single backslash-joined names that the
        // extraction does not produce.
        if (os != "Windows")
            return;
        // The executable and installer markers are files, the models marker a directory.
        write_file(host(map()["app_executable_path"]), "marker");
        fs::create_directories(host(map()["app_models_dir"]));
        write_file(host(map()["app_installer_path"]), "marker");
    }

    // The configuration file in the installer's own compact form.
    std::string configuration_text(const QString &application, const QString &model,
                                   const QString &binaries) const
    {
        // Keys are written in a fixed order (application, model, binaries, install directory);
        // split_record's output is compared against this string.
        nlohmann::ordered_json config;
        config["application_version"] = application.toStdString();
        config["model_version"] = model.toStdString();
        config["binaries_version"] = binaries.toStdString();
        // Uses install_dir as it is at the time of the call, so tests must change install_dir
        // before writing the configuration.
        config["install_directory"] = install_dir.toStdString();
        return to_compact_ascii_json(config);
    }
    void write_configuration(const QString &application, const QString &model,
                             const QString &binaries)
    {
        write_file(configuration_file(), configuration_text(application, model, binaries));
    }

    // Replaces the versions section the server answers with; later calls overwrite earlier ones.
    void serve_versions(const std::string &section) { serve_versions_section(server, section); }

    std::string archive_url(const std::string &kind) const { return release_archive_url(os, kind); }

    void serve(const std::string &kind, const std::vector<ZipMember> &members)
    {
        // The archive URL starts with "/"; dropping it keeps the joined path below the server
        // root, since fs::path's operator/ would otherwise replace the root with an absolute path.
        make_zip(server.root() / archive_url(kind).substr(1), members);
    }

    void serve_release()
    {
        // The application archive holds the executable and an icon below the product folder; only
        // 2.0.1's files, so 1.0.0's extra file must disappear.
        serve("application",
              {{application_folder() + "/" + executable_name(), "application 2.0.1", 0100755},
               {application_folder() + "/vesk/assets/ui/icons/qilm.png", "png"}});
        // The models archive holds only models/model.bin, which model_file() reads.
        serve("models", {{"models/model.bin", "weights m2"}});
        serve("binaries", {{installer_file(), "installer b3", 0100755}});
    }

    void corrupt(const std::string &kind)
    {
        // The download still succeeds; only reading the archive fails, which puts the failure in
        // the replacement step.
        write_file(server.root() / archive_url(kind).substr(1), "this is not a zip archive");
    }

    int archive_hits() const
    {
        // Sums requests for all three archives: 0 means nothing was downloaded, 1 means exactly
        // one component was fetched.
        return server.hits(archive_url("application")) + server.hits(archive_url("models"))
            + server.hits(archive_url("binaries"));
    }

    // Starts the run like the update page does and waits for an exit receiver to end it.
    QStringList run()
    {
        // Cleared so output holds only this run's diagnostics; several tests run the same object
        // twice.
        sink->clear();
        updater.start_update_worker();
        // Pumps the event loop until the updater no longer reports a worker thread, so reporter
        // calls delivered to the GUI thread are recorded meanwhile.
        const bool ended = process_events_until([&] { return !updater.get_current_thread(); });
        // Taken before the assertion so a run that did not end still leaves its diagnostics in
        // output for the failure messages.
        output = sink->take();
        EXPECT_TRUE(ended) << "the run did not end";
        return reporter.take();
    }

    // Temporary root for the installation, configuration and user data.
    QTemporaryDir temp;
    // Document root of the test server, kept apart from the installation root so snapshots of the
    // root do not include served archives.
    QTemporaryDir served_dir;
    fs::path root;
    QString os;
    QString install_dir;
    ScopedEnvironment env;
    // Constructed after served_dir, whose path it serves.
    HttpsTestServer server {served_dir.path().toStdString()};
    std::shared_ptr<const Configuration> configuration;
    // Shared with the updater; tests read what it recorded and set its result fields and handlers
    // before running.
    std::shared_ptr<RecordingPlatform> platform = std::make_shared<RecordingPlatform>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    RecordingReporter reporter;
    // Declared after reporter, whose address it takes, so it is also destroyed before the
    // reporter.
    Updater updater {current_configuration(), &reporter};
    // Diagnostics text of the last run, searched for expected log lines.
    std::string output;
};

std::string journal_text(const QStringList &journal)
{
    // Joins the journal one entry per line for failure messages.
    return journal.join('\n').toStdString();
}

TEST(WindowsUpdate, EveryComponentIsReplacedAndTheEntryKeepsItsDate)
{
    UpdateRun update("Windows");
    update.install_previous();
    const QStringList journal = update.run();
    // ASSERT so the later checks do not run on a failed update; the journal and diagnostics are
    // printed on failure.
    ASSERT_EQ(journal.last(), kUpdated) << journal_text(journal) << update.output;
    EXPECT_EQ(journal.first(), "update.clear_task");
    // Each component is downloaded and then replaced before the next begins; the application comes
    // first, binaries last.
    EXPECT_EQ(
        lines_starting(journal, "update.status "),
        (QStringList {"Reading application configuration...", "Fetching latest versions...",
                      "Preparing Update for Pictoriva", "Downloading Pictoriva - 2.0.1",
                      "Updating Pictoriva to 2.0.1", "Downloading Pictoriva - Models [m2]",
                      "Updating Pictoriva Models to m2", "Downloading Pictoriva - Binaries [b3]",
                      "Updating Pictoriva Binaries to b3", "Setting user permissions",
                      "Pictoriva Updated Successfully."}));
    EXPECT_FALSE(lines_starting(journal, "update.statistics ").isEmpty());
    // The overall-progress signals of the shared routines reach nobody in this flow.
    EXPECT_TRUE(journal.filter(QRegularExpression("^update\\.(total|step)")).isEmpty());
    EXPECT_TRUE(update.reporter.calls_off_gui_thread().isEmpty());
    EXPECT_NE(update.output.find("[INFO]: Pictoriva updated successfully."), std::string::npos);

    // The entry is written again without its install date, with the new version.
    ASSERT_EQ(update.platform->registry_writes.size(), 1u);
    // Exactly one registry write is expected; its value order is fixed, so index 1 below is
    // DisplayVersion.
    const auto &[key, values] = update.platform->registry_writes.front();
    EXPECT_EQ(key, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictoriva");
    std::vector<std::string> names;
    for (const auto &value : values)
        names.push_back(value.name);
    // The list has no install date: the rewritten entry drops it.
    EXPECT_EQ(names,
              (std::vector<std::string> {"DisplayName", "DisplayVersion", "InstallLocation",
                                         "Publisher", "UninstallString", "QuietUninstallString",
                                         "DisplayIcon", "IconIndex", "EstimatedSize", "NoModify",
                                         "NoRepair", "URLInfoAbout"}));
    EXPECT_EQ(values[1], platform::RegistryValue::string("DisplayVersion", "2.0.1"));

    // Desktop link first, then the Start Menu one.
    ASSERT_EQ(update.platform->links.size(), 2u);
    EXPECT_TRUE(update.platform->links[0].link_path.ends_with("Public\\Desktop\\Pictoriva.lnk"));
    EXPECT_TRUE(update.platform->links[1].link_path.ends_with(
        "Start Menu\\Programs\\Pictoriva\\Pictoriva.lnk"));
    // The product stopped first; the permissions granted again after the files.
    const auto &processes = update.platform->processes;
    // At least two process calls: the first stops the product, every later one is an icacls grant.
    ASSERT_GT(processes.size(), 1u);
    EXPECT_EQ(processes[0], (std::vector<std::string> {"taskkill", "/F", "/IM", "qilm.exe"}));
    for (std::size_t i = 1; i < processes.size(); ++i)
        EXPECT_EQ(processes[i][0], "icacls");
    // The ProgramData folders are administrators-only again before anything is written there:
    // an installation made before they were keeps no grant that lets users change them.
    ASSERT_EQ(update.platform->restricted.size(), 2u);
    EXPECT_TRUE(update.platform->restricted[0].first.ends_with("ProgramData\\Quorvantis"));
    EXPECT_TRUE(update.platform->restricted[1].first.ends_with("Quorvantis\\Pictoriva"));
    EXPECT_TRUE(update.platform->restricted[1].second);

    // The application's folder is replaced as a whole.
    EXPECT_EQ(read_file(update.executable()), "application 2.0.1");
    EXPECT_FALSE(fs::exists(update.below("app_install_dir", "Pictoriva/only-in-1.0.0.txt")));
    EXPECT_EQ(read_file(update.model_file()), "weights m2");
    EXPECT_EQ(read_file(update.installer()), "installer b3");
    // The configuration minus its record must equal what configuration_text writes for the new
    // versions.
    const auto [config, recorded] = split_record(read_file(update.configuration_file()));
    EXPECT_EQ(config, update.configuration_text("2.0.1", "m2", "b3"));
    EXPECT_EQ(recorded, (std::vector<std::string> {"application", "models", "binaries"}));
    // The user temp folder, where the archives were downloaded, must be empty after success.
    EXPECT_TRUE(fs::is_empty(host(update.map()["app_user_temp_dir"])));
    EXPECT_EQ(leftovers_below(update.root), std::vector<std::string> {});
}

// An earlier version recorded the folder the dialog gave ("/", a trailing separator): the
// update writes the entry and the shortcuts again in Windows' own form (the configuration file
// keeps the text it has; every reader takes it in the system's form).
TEST(WindowsUpdate, AFolderRecordedWithSlashesComesBackInTheSystemsForm)
{
    ScopedCurrentDirectory here;
    UpdateRun update("Windows");
    // Set before install_previous so the configuration records this forward-slash form with its
    // trailing separator.
    update.install_dir = "C:/Apps/Quorvantis/";
    update.install_previous();
    const QStringList journal = update.run();
    ASSERT_EQ(journal.last(), kUpdated) << journal_text(journal) << update.output;

    // Expected form: slashes turned to backslashes, the trailing separator gone, the product
    // folder appended.
    const std::string product = "C:\\Apps\\Quorvantis\\Pictoriva";
    ASSERT_EQ(update.platform->registry_writes.size(), 1u);
    const auto &values = update.platform->registry_writes.front().second;
    // Index 2 is InstallLocation and index 6 DisplayIcon, by the value order checked in the first
    // Windows test.
    EXPECT_EQ(values[2], platform::RegistryValue::string("InstallLocation", product));
    EXPECT_EQ(values[6],
              platform::RegistryValue::string("DisplayIcon",
                                              product + "\\vesk\\assets\\ui\\icons\\qilm.ico"));
    ASSERT_EQ(update.platform->links.size(), 2u);
    for (const platform::ShellLink &link : update.platform->links) {
        EXPECT_EQ(link.target_path, product + "\\qilm.exe");
        EXPECT_EQ(link.working_directory, product);
    }
    // The grant applies to the install directory itself, in backslash form, and must appear
    // exactly once among the process calls.
    const std::vector<std::string> grant {"icacls", "C:\\Apps\\Quorvantis", "/grant",
                                          "*S-1-5-32-545:(OI)(CI)(RX)", "/T"};
    EXPECT_EQ(
        std::count(update.platform->processes.begin(), update.platform->processes.end(), grant), 1);
}

TEST(WindowsUpdate, EveryFailureEndsWithItsLineAndMessage)
{
    // One row per failure: how it is provoked and the last status, error page text and diagnostic
    // expected; an empty diagnostic is not checked.
    const struct
    {
        const char *label;
        std::function<void(UpdateRun &)> provoke;
        QString status; // the last status line
        QString message;
        std::string diagnostic;
    } rows[] = {
        {"no configuration file", [](UpdateRun &run) { fs::remove(run.configuration_file()); },
         "Error initializing updater.", "Error initializing updater.",
         "[ERROR]: Application configuration could not be read."},
        {"versions file missing",
         [](UpdateRun &run) { run.server.script("/versions.yaml", {Reply::status(404)}); },
         "Error initializing updater.", "Error initializing updater.",
         "[ERROR]: Latest versions could not be retrieved."},
        {"empty MODEL list",
         [](UpdateRun &run) {
             // An empty list leaves no latest model version, failing before any download.
             run.serve_versions("APPLICATION: [2.0.1]\n  MODEL: []\n  BINARIES: [b3]");
         },
         "Error initializing updater.", "Error initializing updater.",
         "[ERROR]: Error getting the latest version: the list 'MODEL' is empty"},
        {"latest version that is no plain version",
         [](UpdateRun &run) {
             // A version containing path separators is refused before it can become part of a
             // download path or folder name.
             run.serve_versions("APPLICATION: ['../../2.0.1']\n  MODEL: [m2]\n  BINARIES: [b3]");
         },
         "Error initializing updater.", "Error initializing updater.",
         "[ERROR]: Error getting the latest version: the version \"../../2.0.1\" in "
         "'APPLICATION' is not a plain version"},
        {"product not installed",
         [](UpdateRun &run) { fs::remove(host(run.map()["app_executable_path"])); },
         "Pictoriva is not installed.", "Pictoriva is not installed.", ""},
        {"configuration without install directory",
         [](UpdateRun &run) {
             // Overwrites the configuration with versions but no install directory; the failure
             // surfaces after the versions are fetched, so the last status is still the fetching
             // line.
             write_file(run.configuration_file(),
                        R"({"application_version": "1.0.0", "model_version": "m1", )"
                        R"("binaries_version": "b1"})");
         },
         "Fetching latest versions...",
         "Unable to update Pictoriva: The configuration file names no install directory.",
         "[ERROR]: Error updating: The configuration file names no install directory."},
        {"application 503 four times",
         [](UpdateRun &run) {
             // Four 503 replies; the row's extra check expects exactly four requests for this
             // archive before the download gives up.
             run.server.script(
                 run.archive_url("application"),
                 {Reply::status(503), Reply::status(503), Reply::status(503), Reply::status(503)});
         },
         "Error downloading Pictoriva.", "Unable to download Pictoriva" + kDownloadAdvice, ""},
        {"application connection reset",
         [](UpdateRun &run) {
             // The connection drops in the middle of the body, so the archive arrives incomplete.
             run.server.script(run.archive_url("application"), {Reply::reset_mid_body()});
         },
         "Error downloading Pictoriva.", "Unable to download Pictoriva" + kDownloadAdvice, ""},
        {"application archive corrupt", [](UpdateRun &run) { run.corrupt("application"); },
         "Updating Pictoriva to 2.0.1", "Unable to update Pictoriva" + kPermissionsAdvice, ""},
        {"registry refuses",
         [](UpdateRun &run) {
             // Registry writes report failure, so the application step fails after its files are
             // in place.
             run.platform->registry_result = platform::Result::failure("Access is denied.");
         },
         "Updating Pictoriva to 2.0.1", "Unable to update Registry" + kPermissionsAdvice,
         "[ERROR]: Error updating registry entries."},
        {"desktop link fails",
         [](UpdateRun &run) {
             // Links whose path ends with the desktop suffix fail; the Start Menu row below uses
             // the other suffix.
             run.platform->link_result = platform::Result::failure("COM error");
             run.platform->failing_link_suffix = "Desktop\\Pictoriva.lnk";
         },
         "Updating Pictoriva to 2.0.1", "Unable to create shortcuts" + kPermissionsAdvice,
         "[ERROR]: Error creating desktop shortcut."},
        {"Start Menu link fails",
         [](UpdateRun &run) {
             run.platform->link_result = platform::Result::failure("COM error");
             run.platform->failing_link_suffix = "Programs\\Pictoriva\\Pictoriva.lnk";
         },
         "Updating Pictoriva to 2.0.1", "Unable to create shortcuts" + kPermissionsAdvice,
         "[ERROR]: Error creating Start Menu shortcut."},
        {"models missing",
         [](UpdateRun &run) { run.server.script(run.archive_url("models"), {Reply::status(404)}); },
         "Error downloading Pictoriva Models.",
         "Unable to download Pictoriva Models" + kDownloadAdvice, ""},
        {"models archive corrupt", [](UpdateRun &run) { run.corrupt("models"); },
         "Updating Pictoriva Models to m2",
         "Unable to update Pictoriva Models" + kPermissionsAdvice, ""},
        {"binaries missing",
         [](UpdateRun &run) {
             run.server.script(run.archive_url("binaries"), {Reply::status(404)});
         },
         "Error downloading Pictoriva Binaries.",
         "Unable to download Pictoriva Binaries" + kDownloadAdvice, ""},
        {"binaries archive corrupt", [](UpdateRun &run) { run.corrupt("binaries"); },
         "Updating Pictoriva Binaries to b3",
         "Unable to update Pictoriva Binaries" + kPermissionsAdvice, ""},
    };
    // Each row gets a fresh run in its own temporary root, so no row sees another's files.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        UpdateRun update("Windows");
        update.install_previous();
        // Provoked after install_previous, so a row may remove or overwrite what the installation
        // wrote.
        row.provoke(update);
        // The first row removes the configuration file; only rows that still have it compare it
        // after the run.
        const bool configured = fs::exists(update.configuration_file());
        const std::string configuration
            = configured ? read_file(update.configuration_file()) : std::string();
        const QStringList journal = update.run();
        // ASSERT inside the loop ends the whole test, not just this row.
        ASSERT_FALSE(journal.isEmpty());
        EXPECT_EQ(lines_starting(journal, "update.status ").last(), row.status)
            << journal_text(journal) << update.output;
        EXPECT_EQ(journal.last(), "update.show_error_page " + row.message);
        // An error run must never also show the finish page.
        EXPECT_EQ(journal.filter("show_finish_page").size(), 0);
        // Even on failure the worker thread is gone when the run ends.
        EXPECT_EQ(update.updater.get_current_thread(), nullptr);
        EXPECT_NE(update.output.find("[ERROR]: Error updating Pictoriva."), std::string::npos);
        if (!row.diagnostic.empty()) {
            EXPECT_NE(update.output.find(row.diagnostic), std::string::npos) << update.output;
        }
        // The configuration still names the old versions, so the next run finds the same work.
        if (configured) {
            // Byte-for-byte the same file: a failed run must not record any new version, even for
            // components that succeeded.
            EXPECT_EQ(read_file(update.configuration_file()), configuration);
        }
        EXPECT_EQ(leftovers_below(update.root), std::vector<std::string> {});

        const std::string label = row.label;
        // A corrupt application archive leaves the previous executable in place.
        if (label == "application archive corrupt") {
            EXPECT_EQ(read_file(update.executable()), "application 1.0.0");
        }
        // Covers "models missing" and "models archive corrupt": the application and links were
        // already updated, the models stay at m1.
        if (label.starts_with("models")) {
            EXPECT_EQ(read_file(update.executable()), "application 2.0.1");
            EXPECT_EQ(update.platform->links.size(), 2u) << "already pointing at the new one";
            EXPECT_EQ(read_file(update.model_file()), "weights m1");
        }
        if (label == "application 503 four times") {
            // Four requests, matching the four scripted 503 replies.
            EXPECT_EQ(update.server.hits(update.archive_url("application")), 4);
        }
    }
}

TEST(WindowsUpdate, PermissionsThatFailOnlyWarn)
{
    UpdateRun update("Windows");
    update.install_previous();
    // Every icacls call exits with 5 and every other program with 0; the error text is set on all
    // results but only matters where the exit code is non-zero.
    update.platform->process_handler
        = [](const std::string &program, const std::vector<std::string> &) {
              platform::ProcessResult result;
              result.started = true;
              result.exit_code = program == "icacls" ? 5 : 0;
              result.standard_error = "Access is denied.";
              return result;
          };
    const QStringList journal = update.run();
    EXPECT_EQ(journal.last(), kUpdated) << update.output;
    EXPECT_NE(
        update.output.find("[WARNING]: Could not set user permissions on installation directory."),
        std::string::npos);
    // The new version is recorded even though every grant failed.
    EXPECT_NE(read_file(update.configuration_file()).find("\"2.0.1\""), std::string::npos);
}

TEST(WindowsUpdate, OnlyTheOutdatedComponentIsTouched)
{
    // Each row makes exactly one component outdated and names the archive that must be the only
    // one requested.
    const struct
    {
        const char *label;
        QString installed_binaries;
        bool models_missing;
        const char *downloaded;
    } rows[] = {
        {"models folder missing", "b3", true, "models"},
        {"binaries outdated", "b1", false, "binaries"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        UpdateRun update("Windows");
        update.install_previous();
        // Application and models are current; binaries are current only in the first row.
        update.write_configuration("2.0.1", "m2", row.installed_binaries);
        if (row.models_missing)
            fs::remove_all(host(update.map()["app_models_dir"]));
        // An archive that an earlier, failed run left behind.
        const fs::path leftover = host(update.map()["app_download_zip_path"]);
        // The updater must remove this leftover file by the end of the run.
        write_file(leftover, "partial");

        const QStringList journal = update.run();
        EXPECT_EQ(journal.last(), kUpdated) << journal_text(journal) << update.output;
        // One request in total, and that one for the row's component.
        EXPECT_EQ(update.archive_hits(), 1);
        EXPECT_EQ(update.server.hits(update.archive_url(row.downloaded)), 1);
        // The application was not replaced, so neither the registry entry nor the links are
        // rewritten.
        EXPECT_TRUE(update.platform->registry_writes.empty());
        EXPECT_TRUE(update.platform->links.empty());
        EXPECT_EQ(read_file(update.executable()), "application 1.0.0");
        EXPECT_FALSE(fs::exists(leftover));
        // Only the replaced component's files are recorded anew.
        const auto [config, recorded] = split_record(read_file(update.configuration_file()));
        EXPECT_EQ(config, update.configuration_text("2.0.1", "m2", "b3"));
        // The previous configuration had no record, so only the downloaded component appears in it
        // afterwards.
        EXPECT_EQ(recorded, std::vector<std::string> {row.downloaded});
    }
}

// The disks are checked for what the update needs (here the binaries alone) before the product
// is stopped or an archive asked for; the refusal names the disk as Windows does.
TEST(WindowsUpdate, TooLittleSpaceIsRefusedBeforeTheProductIsStopped)
{
    UpdateRun update("Windows");
    update.install_previous();
    // Only binaries are outdated, so only their size counts toward what the disk must hold.
    update.write_configuration("2.0.1", "m2", "b1");
    serve_versions_with_records(
        update.server, "APPLICATION: [1.0.0, 2.0.1]\n  MODEL: [m1, m2]\n  BINARIES: [b1, b3]");
    update.platform->volume_finder = [](const std::string &) {
        // Every path lies on volume C: with 2 * 1048576 bytes free, reported as "2 MB" in the
        // message.
        return platform::Volume {"C:", "c", 2 * 1048576};
    };
    const QStringList journal = update.run();
    EXPECT_EQ(journal.last(),
              "update.show_error_page Not enough disk space: needs 17 MB on C:, "
              "2 MB free. Free some space and try again.")
        << journal_text(journal) << update.output;
    EXPECT_EQ(lines_starting(journal, "update.status ").last(), "Not enough disk space.");
    // Refused before taskkill: no process call at all was made.
    EXPECT_TRUE(update.platform->processes.empty()) << "the product was stopped";
    EXPECT_EQ(update.archive_hits(), 0);
    EXPECT_EQ(read_file(update.installer()), "installer b1");

    // With room on the disk the same update goes through.
    update.platform->volume_finder = [](const std::string &) {
        // 64 * 1048576 bytes free is enough; the second run on the same object then replaces the
        // binaries.
        return platform::Volume {"C:", "c", 64 * 1048576};
    };
    EXPECT_EQ(update.run().last(), kUpdated) << update.output;
    EXPECT_EQ(read_file(update.installer()), "installer b3");
}

TEST(WindowsUpdate, UpToDateDownloadsNothing)
{
    UpdateRun update("Windows");
    update.install_previous();
    // All three versions are already the published ones and every marker file exists.
    update.write_configuration("2.0.1", "m2", "b3");
    const std::string configuration = read_file(update.configuration_file());
    const QStringList journal = update.run();
    EXPECT_EQ(journal.last(), "update.show_finish_page Pictoriva is already up-to-date!")
        << update.output;
    EXPECT_EQ(lines_starting(journal, "update.status ").last(), "Pictoriva is already up-to-date.");
    EXPECT_NE(update.output.find("[INFO]: Pictoriva is already up-to-date.\n"), std::string::npos);
    EXPECT_EQ(update.archive_hits(), 0);
    // The product is stopped even when nothing is updated; with no files replaced, no icacls grant
    // follows.
    EXPECT_EQ(update.platform->processes,
              (std::vector<std::vector<std::string>> {{"taskkill", "/F", "/IM", "qilm.exe"}}))
        << "stopped all the same, and nothing granted";
    // Byte-for-byte the same file: an up-to-date run writes no configuration.
    EXPECT_EQ(read_file(update.configuration_file()), configuration);
}

TEST(Predicates, PlainInequalityOrMissingFiles)
{
    // The same versions are set on all three components, so one expected result covers all three
    // predicates.
    const struct
    {
        QString installed;
        QString published;
        bool files_present;
        bool needs_update;
    } rows[] = {
        {"1.0.0", "1.0.0", true, false}, {"1.0.0", "1.1.0", true, true},
        {"1.2.0", "1.1.0", true, true}, // an older published version counts as an update
        {"1.0", "1.0.0", true, true},    {"1.0.0", "1.0.0", false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.installed.toStdString() + " -> " + row.published.toStdString()
                     + (row.files_present ? "" : ", files missing"));
        // A Linux run, whose map paths are real host paths the test can create.
        UpdateRun update("Linux");
        Updater &updater = update.updater;
        // Only install_directory is set, which is all application_directories needs here to build
        // the map.
        updater.app_config
            = nlohmann::ordered_json {{"install_directory", update.install_dir.toStdString()}};
        updater.latest_application_version = updater.latest_model_version
            = updater.latest_binaries_version = row.published;
        updater.current_application_version = updater.current_model_version
            = updater.current_binaries_version = row.installed;
        // With the marker files absent, even equal versions need an update.
        if (row.files_present) {
            const DirectoryMap map = updater.application_directories();
            write_file(host(map["app_executable_path"]), "x");
            fs::create_directories(host(map["app_models_dir"]));
            write_file(host(map["app_installer_path"]), "x");
        }
        EXPECT_EQ(updater.application_needs_update(), row.needs_update);
        EXPECT_EQ(updater.models_need_update(), row.needs_update);
        EXPECT_EQ(updater.binaries_need_update(), row.needs_update);
    }

    UpdateRun update("Linux");
    Updater &updater = update.updater;
    // Returns the runtime_error text, or "no error" if the predicate returned; its bool result is
    // ignored.
    auto error_of = [](const std::function<bool()> &predicate) {
        try {
            predicate();
        } catch (const std::runtime_error &error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    // On a fresh updater nothing is set; the latest version is checked before the current one.
    EXPECT_EQ(error_of([&] { return updater.application_needs_update(); }),
              "Latest application version is not set.");
    updater.latest_model_version = "m2";
    // With the latest model version set, the missing current one is reported next.
    EXPECT_EQ(error_of([&] { return updater.models_need_update(); }),
              "Current model version is not set.");
    updater.current_model_version = "m1";
    // Versions that differ need an update whatever the files: no layout is read for it.
    EXPECT_TRUE(updater.models_need_update());
}

// What a failed replacement must leave: every previous file as it was, the configuration with
// the old versions, no moved-aside copy, and the error page with the step's message.
TEST(SafeReplacement, AFailedReplacementLeavesThePreviousFilesByteForByte)
{
    // Compressed to a few KiB on the wire, 8 MiB when written: beyond the lowered file size.
    const std::string big(8u << 20, '\0');
    const struct
    {
        const char *label;
        // True: the default install directory; false: a directory of another name, which is not
        // replaced as a whole.
        bool publisher_named; // the default install directory, else one of another name
        std::function<void(UpdateRun &)> provoke;
        bool disk_full;
        QString message;
    } rows[] = {
        {"corrupt application archive", true, [](UpdateRun &run) { run.corrupt("application"); },
         false, "Unable to update Pictoriva" + kPermissionsAdvice},
        {"disk full while extracting the application", true,
         [&big](UpdateRun &run) {
             run.serve("application",
                       {{"Pictoriva/qilm", "application 2.0.1", 0100755}, {"Pictoriva/big", big}});
         },
         true, "Unable to update Pictoriva" + kPermissionsAdvice},
        {"disk full, install directory of another name", false,
         [&big](UpdateRun &run) {
             run.serve("application",
                       {{"Pictoriva/qilm", "application 2.0.1", 0100755}, {"Pictoriva/big", big}});
         },
         true, "Unable to update Pictoriva" + kPermissionsAdvice},
        {"disk full while extracting the models", true,
         [&big](UpdateRun &run) {
             run.serve("models", {{"models/a", "m2"}, {"models/big", big}});
         },
         true, "Unable to update Pictoriva Models" + kPermissionsAdvice},
    };
    // Each row gets a fresh Linux run; rows differ only in what they provoke and whether the
    // file-size limit is lowered.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        UpdateRun update("Linux");
        if (!row.publisher_named)
            update.install_dir = update.temp.path() + "/home/Apps";
        update.install_previous();
        // A user file in the install directory that no replacement may touch.
        write_file(host(update.install_dir) / "notes.txt", "the user's own");
        row.provoke(update);
        const std::string label = row.label;
        // Rows whose label mentions models fail in the models step, so the folder kept is the
        // component folder rather than the install directory.
        const bool models = label.find("models") != std::string::npos;
        const std::vector<fs::path> kept {models ? host(update.map()["app_component_dir"])
                                                 : host(update.install_dir)};
        // Taken after provoke and before the run, so it holds exactly the previous installation
        // plus the user's file.
        const auto before = snapshot(kept);
        const std::string configuration = read_file(update.configuration_file());

        QStringList journal;
        {
            // Lowered only now: the previous installation is already written.
            std::optional<FileSizeLimit> limit;
            if (row.disk_full) {
                // 1u << 20 is 1 MiB: the small archives download, but writing the 8 MiB member
                // fails.
                limit.emplace(1u << 20);
                ASSERT_TRUE(limit->ok());
            }
            journal = update.run();
        }
        EXPECT_EQ(journal.last(), "update.show_error_page " + row.message)
            << journal_text(journal) << update.output;
        EXPECT_EQ(snapshot(kept), before);
        EXPECT_EQ(read_file(update.configuration_file()), configuration);
        EXPECT_EQ(leftovers_below(update.root), std::vector<std::string> {});
        if (row.disk_full) {
            // "File too large" is the EFBIG message a write beyond the limit produces now that
            // SIGXFSZ is ignored.
            EXPECT_NE(update.output.find("File too large"), std::string::npos) << update.output;
        }
        if (models) {
            // The application step succeeded before the models step failed, so its new executable
            // remains.
            EXPECT_EQ(read_file(update.executable()), "application 2.0.1");
        }
    }
}

// The install directory is by default the publisher's folder, which may hold the publisher's
// other products and the user's files. An update replaces the product's own folder (exactly the
// archive's files are in it afterwards) and the files the archive names; of the rest, only files
// that the previous record names and that are still as recorded go, and the new record names the
// archive's files alone. A failed update puts every previous file back as it was.
TEST(PublisherFolder, AnUpdateAndItsRollbackReplaceOnlyWhatIsTheProducts)
{
    const std::string big(8u << 20, '\0');
    const struct
    {
        const char *label;
        bool corrupt;
        bool disk_full;
    } rows[] = {
        {"update", false, false},
        {"corrupt archive", true, false},
        {"disk full while extracting", false, true},
    };
    // Both Windows and Linux runs, since their replacement steps are checked the same way here.
    for (const QString os : {"Windows", "Linux"}) {
        for (const auto &row : rows) {
            SCOPED_TRACE(os.toStdString() + ", " + row.label);
            UpdateRun update(os);
            update.install_previous();
            const fs::path publisher = host(update.install_dir);
            // Files of other products and the user, which must be untouched in every row.
            for (const auto &[path, content] : not_the_products_files())
                write_file(publisher / path, content);
            // Three files the previous record names as the application's, which a successful
            // update may remove.
            write_file(publisher / "Pictoriva-readme.txt", "readme 1.0.0");
            write_file(publisher / "Common/pictoriva-1.0.0.dll", "shared library 1.0.0");
            write_file(publisher / "Old/pictoriva-1.0.0.dat", "a folder of 1.0.0's own");
            nlohmann::ordered_json config
                = nlohmann::ordered_json::parse(update.configuration_text("1.0.0", "m1", "b1"));
            // The previous record is written by hand into the configuration so these files count
            // as the product's.
            config["installed_files"]["application"]
                = {{"Pictoriva-readme.txt", record_entry(publisher / "Pictoriva-readme.txt")},
                   {"Common/pictoriva-1.0.0.dll",
                    record_entry(publisher / "Common/pictoriva-1.0.0.dll")},
                   {"Old/pictoriva-1.0.0.dat", record_entry(publisher / "Old/pictoriva-1.0.0.dat")},
                   {"Common/changed-since.dll",
                    record_entry(publisher / "Common/changed-since.dll", 1)}};
            // Replaces the configuration written by install_previous with one that carries this
            // record.
            write_file(update.configuration_file(), to_compact_ascii_json(config));
            std::vector<ZipMember> archive
                = application_with_shared_parts(update.executable_name(), "2.0.1");
            // The extra 8 MiB member fails the extraction under the lowered file-size limit.
            if (row.disk_full)
                archive.push_back({"Pictoriva/big", big});
            update.serve("application", archive);
            // Overwrites the archive just served, so the download succeeds and reading it fails.
            if (row.corrupt)
                update.corrupt("application");
            // The publisher folder before the run; failed rows must end with exactly this.
            const auto before = files_below(publisher);

            QStringList journal;
            {
                std::optional<FileSizeLimit> limit;
                if (row.disk_full) {
                    limit.emplace(1u << 20);
                    ASSERT_TRUE(limit->ok());
                }
                journal = update.run();
            }
            EXPECT_EQ(leftovers_below(update.root), std::vector<std::string> {});
            // Failed rows end here with continue; the checks after this block apply only to a
            // successful update.
            if (row.corrupt || row.disk_full) {
                EXPECT_EQ(journal.last(),
                          "update.show_error_page Unable to update Pictoriva" + kPermissionsAdvice)
                    << journal_text(journal) << update.output;
                EXPECT_EQ(files_below(publisher), before);
                // A folder that only the new archive would create must not remain after a
                // rollback.
                EXPECT_FALSE(fs::exists(publisher / "Shared")) << "made by the failed attempt";
                continue;
            }
            ASSERT_EQ(journal.last(), kUpdated) << journal_text(journal) << update.output;
            // Others' files plus the archive's members, whose content overrides any file of the
            // same name; the previously recorded files must be gone.
            std::map<std::string, std::string> expected = not_the_products_files();
            for (const ZipMember &member : archive)
                expected[member.name] = member.content;
            EXPECT_EQ(files_below(publisher), expected);
            // Its only file was removed with the previous version, and the emptied folder goes
            // with it.
            EXPECT_FALSE(fs::exists(publisher / "Old")) << "left empty by 1.0.0's file";
            const auto record = nlohmann::json::parse(read_file(update.configuration_file()))
                                    .at("installed_files")
                                    .at("application");
            std::set<std::string> recorded;
            // Only the record's keys matter here: they must be exactly the archive's member names.
            for (const auto &[path, entry] : record.items())
                recorded.insert(path);
            std::set<std::string> named;
            for (const ZipMember &member : archive)
                named.insert(member.name);
            EXPECT_EQ(recorded, named);
        }
    }
}

// A previous file that cannot be removed yet (on Windows, the installer copy that runs the
// update) stays moved aside: the user is told, and the next run, up to date or not, removes it.
// Here the file that cannot go is a folder nested deeper than a removal goes. A link inside the
// previous files is removed, never followed.
TEST(SafeReplacement, PreviousFilesStillInUseGoOnTheNextRun)
{
    // Run on Windows and Linux alike; each gets its own temporary root.
    for (const QString os : {"Windows", "Linux"}) {
        SCOPED_TRACE(os.toStdString());
        UpdateRun update(os);
        update.install_previous();
        const fs::path outside = update.root / "outside";
        write_file(outside / "precious", "precious");
        // A directory link inside the product folder that points outside the root; removing the
        // previous files must not follow it.
        fs::create_directory_symlink(outside,
                                     update.below("app_install_dir", "Pictoriva/planted-link"));
        fs::path in_use = update.below("app_install_dir", "Pictoriva/in-use");
        // 260 nested folders, per the test comment deeper than a removal goes, so this tree cannot
        // be removed and stays aside.
        for (int level = 0; level < 260; ++level)
            in_use /= "d";
        fs::create_directories(in_use);
        const fs::path binaries = host(update.map()["app_binaries_dir"]);
        // Files whose names contain ".previous" but are the user's: neither run may remove them.
        write_file(binaries / "notes.previous", "the user's own");
        write_file(binaries / ".notes.previous-2b", "the user's own");
        // In the publisher's folder, what another product's installer left aside is not ours.
        const fs::path others_copy = host(update.install_dir) / ".OtherProduct.previous/other";
        write_file(others_copy, "another product's");

        QStringList journal = update.run();
        // The finish page gets an extra sentence when previous files could not all be removed.
        EXPECT_EQ(journal.last(),
                  kUpdated
                      + " Some files of the previous version were still in use; the next update "
                        "removes them.")
            << journal_text(journal) << update.output;
        EXPECT_NE(update.output.find("[WARNING]: The previous "), std::string::npos)
            << update.output;
        EXPECT_NE(update.output.find(" until the next update: "), std::string::npos);
        EXPECT_EQ(read_file(update.executable()), "application 2.0.1");
        EXPECT_EQ(read_file(outside / "precious"), "precious");
        // The application's folder was moved aside within the install directory.
        const fs::path left = host(update.install_dir) / ".Pictoriva.previous";
        ASSERT_TRUE(fs::exists(left)) << update.output;

        // The file is free now (the old installer copy has ended).
        fs::rename(left / "in-use", update.root / "released");
        // Rewritten so the second run finds the Windows markers and treats the product as
        // installed.
        update.write_windows_markers();
        // The second run finds everything up to date and still removes the leftover.
        journal = update.run();
        EXPECT_EQ(journal.last(), "update.show_finish_page Pictoriva is already up-to-date!")
            << journal_text(journal) << update.output;
        EXPECT_NE(update.output.find("[INFO]: Removed the previous copy "), std::string::npos)
            << update.output;
        // symlink_status so that a leftover link, even a dangling one, would still count as
        // existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(left)));
        EXPECT_EQ(read_file(outside / "precious"), "precious");
        EXPECT_EQ(read_file(binaries / "notes.previous"), "the user's own");
        EXPECT_EQ(read_file(binaries / ".notes.previous-2b"), "the user's own");
        EXPECT_EQ(read_file(others_copy), "another product's");
    }
}

// The real Linux platform for the desktop entries; everything else is recorded.
class HostPlatformWithoutStopping : public RecordingPlatform
{
public:
    platform::Result write_desktop_entry(const platform::DesktopEntry &entry) override
    {
        // Recorded first, so the test can read desktop_entries; the real host platform's result is
        // returned.
        RecordingPlatform::write_desktop_entry(entry);
        return host_->write_desktop_entry(entry);
    }

private:
    // Created with the object, so every call uses the same host platform.
    std::unique_ptr<platform::Platform> host_ = platform::create_host_platform();
};

TEST(LinuxUpdate, ReplacesTheFilesAndRewritesTheDesktopEntries)
{
    UpdateRun update("Linux");
    // An install directory of another name is not replaced as a whole.
    update.install_dir = update.temp.path() + "/home/Apps";
    auto platform = std::make_shared<HostPlatformWithoutStopping>();
    // Replaces the recording platform the constructor gave; the test reads this object's records,
    // not update.platform.
    update.updater.set_platform(platform);
    update.install_previous();
    write_file(host(update.install_dir) / "notes.txt", "the user's own");
    const QStringList journal = update.run();
    ASSERT_EQ(journal.last(), kUpdated) << journal_text(journal) << update.output;
    EXPECT_FALSE(lines_starting(journal, "update.status ").contains("Creating registry entries"));

    EXPECT_EQ(read_file(update.executable()), "application 2.0.1");
    // The owner execute bit of the archive member must survive extraction.
    EXPECT_NE(fs::status(update.executable()).permissions() & fs::perms::owner_exec,
              fs::perms::none);
    EXPECT_FALSE(fs::exists(update.below("app_install_dir", "Pictoriva/only-in-1.0.0.txt")));
    EXPECT_EQ(read_file(host(update.install_dir) / "notes.txt"), "the user's own");
    EXPECT_EQ(read_file(update.model_file()), "weights m2");
    EXPECT_EQ(read_file(update.installer()), "installer b3");
    // No process calls on Linux; the product is stopped through stopped_programs instead.
    EXPECT_TRUE(platform->processes.empty()) << "nothing to grant, no program to stop the product";
    // Only this installation's product is stopped, known by its executable.
    EXPECT_EQ(platform->stopped_programs,
              (std::vector<std::string> {update.map()["app_executable_path"].toStdString()}));

    // Both desktop entries are expected below the root's home folder.
    const fs::path home = update.root / "home";
    for (const fs::path &entry : {home / "Desktop/Pictoriva.desktop",
                                  home / ".local/share/applications/Pictoriva.desktop"}) {
        ASSERT_TRUE(fs::exists(entry)) << entry;
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        // desktop-file-validate must be installed; if it cannot start, waitForFinished returns
        // false and the assertion fails.
        validate.start("desktop-file-validate", {QString::fromStdString(entry.string())});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
        const std::string text = read_file(entry);
        // Each entry carries an Exec line for the application and one for the installer with its
        // update argument.
        EXPECT_NE(text.find("Exec=" + update.executable().string() + "\n"), std::string::npos)
            << text;
        EXPECT_NE(text.find("Exec=" + update.installer().string() + " update\n"), std::string::npos)
            << text;
    }
    ASSERT_EQ(platform->desktop_entries.size(), 2u);
    // The desktop folder's entry is written before the applications one.
    EXPECT_TRUE(platform->desktop_entries[0].file_path.ends_with("Desktop/Pictoriva.desktop"));

    // Launches detached and records one call: the executable with no arguments.
    update.updater.launch_application();
    EXPECT_EQ(platform->detached,
              (std::vector<std::vector<std::string>> {{update.executable().string()}}));
}

class DarwinUpdate : public testing::Test
{
protected:
    void SetUp() override
    {
        // Processes are really run, in the temporary root, with programs looked up on PATH.
        update.platform->process_handler = run_processes_in(update.temp.path());
        update.platform->program_finder = find_on_path;
        // Every character the shell could reinterpret, in one install directory.
        update.install_dir
            = update.temp.path() + "/Apps with space/it's/$(touch pwned1)/`touch pwned2`/new\nline";
        update.install_previous();
    }

    // Declared before stand_ins, which is built from its root and environment.
    UpdateRun update {"Darwin"};
    MacStandIns stand_ins {update.root, update.env};
};

TEST_F(DarwinUpdate, PrivilegedScriptTakesEveryPathAsOneWord)
{
    const QStringList journal = update.run();
    ASSERT_EQ(journal.last(), kUpdated) << journal_text(journal) << update.output;
    // Unlike Windows, the models are downloaded before the application is replaced, and a cleanup
    // step follows the binaries.
    EXPECT_EQ(lines_starting(journal, "update.status "),
              (QStringList {"Reading application configuration...", "Fetching latest versions...",
                            "Downloading Pictoriva - 2.0.1", "Downloading AI Models [m2]",
                            "Updating Pictoriva to 2.0.1", "Downloading Pictoriva - Binaries [b3]",
                            "Updating Pictoriva Binaries to b3", "Cleaning up temporary files...",
                            "Pictoriva Updated Successfully."}));
    EXPECT_EQ(read_file(update.executable()), "application 2.0.1");
    EXPECT_FALSE(fs::exists(update.below("app_install_dir", "Pictoriva.app/only-in-1.0.0.txt")));
    EXPECT_EQ(read_file(update.model_file()), "weights m2");
    EXPECT_EQ(read_file(update.installer()), "installer b3");
    // Neither command substitution ran, so every path reached the privileged script as one word.
    EXPECT_FALSE(fs::exists(update.root / "pwned1"));
    EXPECT_FALSE(fs::exists(update.root / "pwned2"));

    const QString bundle = update.install_dir + "/Pictoriva.app";
    // Ownership is set on the bundle and on the component folder separately.
    EXPECT_TRUE(stand_ins.called({"chown", "-R", "root:admin", bundle}));
    EXPECT_TRUE(
        stand_ins.called({"chown", "-R", "root:admin", update.configuration->paths.component_dir}));
    // The application archive is extracted with ditto straight into the install directory.
    EXPECT_TRUE(stand_ins.called(
        {"ditto", "-xk", "--rsrc", update.map()["app_download_zip_path"], update.install_dir}));
    const auto calls = stand_ins.calls();
    // The first osascript call; its third word is the script, which must end with the prompt.
    const auto osascript = std::find_if(
        calls.begin(), calls.end(), [](const QStringList &call) { return call[0] == "osascript"; });
    ASSERT_NE(osascript, calls.end());
    EXPECT_TRUE((*osascript)[2].endsWith("with prompt \"Pictoriva Updater needs administrator "
                                         "privileges to update the application.\""));
    // The new binaries version is recorded after success.
    EXPECT_NE(read_file(update.configuration_file()).find("\"b3\""), std::string::npos);
}

TEST_F(DarwinUpdate, RefusedPrivilegesEndOnTheErrorPage)
{
    // The privilege prompt is refused, so the privileged step fails.
    stand_ins.refuse_privileges();
    const std::string configuration = read_file(update.configuration_file());
    const QStringList journal = update.run();
    EXPECT_EQ(lines_starting(journal, "update.status ").last(), "Error during update.");
    EXPECT_EQ(journal.last(),
              "update.show_error_page Update was cancelled. Administrator "
              "privileges are required to update the application.");
    // The osascript error text is logged after "Admin update failed:".
    EXPECT_NE(update.output.find("[ERROR]: Admin update failed: 0:1: execution error: User "
                                 "canceled. (-128)"),
              std::string::npos)
        << update.output;
    // Nothing was replaced and nothing recorded.
    EXPECT_EQ(read_file(update.executable()), "application 1.0.0");
    EXPECT_EQ(read_file(update.configuration_file()), configuration);
}

TEST_F(DarwinUpdate, OnlyNewBinariesAskForNothing)
{
    // Application and models current, only binaries outdated.
    update.write_configuration("2.0.1", "m2", "b1");
    const QStringList journal = update.run();
    ASSERT_EQ(journal.last(), kUpdated) << journal_text(journal) << update.output;
    // Only binaries change, so no call may ask for administrator privileges.
    for (const QStringList &call : stand_ins.calls())
        EXPECT_NE(call[0], "osascript");
    EXPECT_EQ(read_file(update.installer()), "installer b3");
    // The application was not touched.
    EXPECT_EQ(read_file(update.executable()), "application 1.0.0");
    EXPECT_NE(update.output.find("[INFO]: Binaries are outdated, updating to version b3."),
              std::string::npos);
}

} // namespace
