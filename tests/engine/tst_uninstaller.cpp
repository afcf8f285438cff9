// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The uninstall runs end to end on an engine thread: the Windows procedure with real files and
// a recording platform, the Linux procedure for real after a real installation from the HTTPS
// test server, the macOS procedure with stand-in programs. What the procedure keeps must still
// be there afterwards, and links planted in what it removes must lead nowhere.

#include "engine_fixture.h"
#include "support/undeletable.h"
#include "vesk/engine/flows/uninstaller.h"
#include "vesk/engine/installed/compact_json.h"
#include "vesk/engine/steps/macos.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;
namespace fs = std::filesystem;

namespace {

const QString kFinished = QStringLiteral("uninstall.show_finish_page");
const QString kUninstalled = QStringLiteral("Pictoriva uninstalled successfully.");

fs::path host(const QString &path)
{
    return fs::path(path.toStdString());
}

bool entry_exists(const fs::path &path)
{
    return fs::exists(fs::symlink_status(path));
}

std::string journal_text(const QStringList &journal)
{
    return journal.join('\n').toStdString();
}

// One machine with the product on it, for one OS, in a fresh temporary root.
class UninstallRun
{
public:
    explicit UninstallRun(const QString &os_name) : os(os_name)
    {
        root = host(temp.path());
        configuration = configure_sandbox(os, temp.path(), env, server.base_url());
        install_dir = os == "Darwin" ? temp.path() + "/Applications"
                                     : configuration->paths.default_install_dir;
        uninstaller.set_target_os(os_of(os));
        uninstaller.set_configuration(configuration);
        uninstaller.set_platform(platform);
        uninstaller.set_diagnostics(sink);
    }

    DirectoryMap map() const
    {
        return directory_map(
            installed_layout(*configuration, LayoutInputs::from_host(os_of(os), install_dir)),
            os_of(os), EngineFlow::uninstall);
    }
    fs::path at(const char *key) const { return host(map()[key]); }
    fs::path configuration_file() const
    {
        return host(join_path(
            os_of(os), {configuration->paths.user_data_dir, configuration->paths.config_filename}));
    }
    void write_configuration(const QString &install_directory)
    {
        nlohmann::ordered_json config;
        config["application_version"] = "2.0.1";
        config["model_version"] = "m2";
        config["binaries_version"] = "b3";
        config["install_directory"] = install_directory.toStdString();
        write_file(configuration_file(), to_compact_ascii_json(config));
    }

    // What the Windows installer leaves (here a Windows path's backslashes are part of one file
    // name, so each folder of the map is one folder of the sandbox), and what is not the
    // installer's: the user's files, the temporary and cache folders, the installer copy,
    // another product in the install directory.
    void install_windows()
    {
        write_file(at("app_executable_dir") / "qilm.exe", "MZ");
        write_file(at("app_executable_dir") / "vesk/assets/ui/icons/qilm.ico", "icon");
        write_file(at("app_executable_path"), "marker");
        write_file(at("app_component_dir") / "models/model.bin", "weights");
        for (const char *key :
             {"app_public_desktop_shortcut_path", "app_user_desktop_shortcut_path"})
            write_file(at(key), "link");
        for (const char *key :
             {"app_public_start_menu_directory_path", "app_user_start_menu_directory_path"})
            write_file(at(key) / "Pictoriva.lnk", "link");
        write_configuration(install_dir);
        write_kept_files();
    }

    void write_kept_files()
    {
        kept = {
            {at("app_binaries_dir") / (os == "Windows" ? "installer.exe" : "installer"),
             "installer"},
            {at("app_user_data_dir") / "presets.json", "presets"},
            {at("app_user_temp_dir") / "qilm_1.0.0.zip", "partial"},
            {at("app_cache_dir") / "thumbnails.db", "cache"},
            {at("app_install_dir") / "Other Product" / "readme.txt", "another product"},
        };
        // What an installation already put there (the installer copy) is kept as it is.
        for (auto &[path, content] : kept) {
            if (fs::exists(path))
                content = read_file(path);
            else
                write_file(path, content);
        }
    }

    // What must survive any run, as it was.
    void expect_kept() const
    {
        for (const auto &[path, content] : kept)
            EXPECT_EQ(read_file(path), content) << path;
    }

    // Starts the run like the uninstall page does and waits for the exit receiver to end it.
    QStringList run()
    {
        sink->clear();
        uninstaller.start_uninstall_worker();
        const bool ended = process_events_until([&] { return !uninstaller.get_current_thread(); });
        output = sink->take();
        EXPECT_TRUE(ended) << "the run did not end";
        return reporter.take();
    }

    QTemporaryDir temp;
    QTemporaryDir served_dir;
    fs::path root;
    QString os;
    QString install_dir;
    ScopedEnvironment env;
    HttpsTestServer server {served_dir.path().toStdString()};
    std::shared_ptr<const Configuration> configuration;
    std::shared_ptr<RecordingPlatform> platform = std::make_shared<RecordingPlatform>();
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    RecordingReporter reporter;
    Uninstaller uninstaller {current_configuration(), &reporter};
    std::vector<std::pair<fs::path, std::string>> kept;
    std::string output;
};

// The parts of a Windows installation in their removal order.
const char *const kWindowsParts[] = {
    "app_executable_dir",
    "app_component_dir",
    "app_public_desktop_shortcut_path",
    "app_user_desktop_shortcut_path",
    "app_public_start_menu_directory_path",
    "app_user_start_menu_directory_path",
};

const std::vector<QString> kWindowsStatuses {
    "Uninstalling Pictoriva",       "Removing application components", "Removing desktop shortcut",
    "Removing Start Menu shortcut", "Removing registry entries",       kUninstalled,
};

// The real installation on this system, made for the run's configuration before it uninstalls.
testing::AssertionResult install_for_real(UninstallRun &run)
{
    RecordingReporter install_reporter;
    Installer installer(current_configuration(), &install_reporter);
    installer.set_target_os(TargetOs::Linux);
    installer.set_configuration(run.configuration);
    installer.set_platform(platform::create_host_platform());
    installer.set_diagnostics(run.sink);
    installer.start_install_worker();
    process_events_until([&] { return !installer.get_current_thread(); });
    const std::string output = run.sink->take();
    const QString last = install_reporter.take().last();
    if (last == "install.show_finish_page")
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
        << "the installation ended with " << last.toStdString() << "\n"
        << output;
}

TEST(WindowsUninstall, RemovesInItsOrderAndKeepsWhatIsNotTheInstallers)
{
    const struct
    {
        const char *label;
        std::function<void(UninstallRun &)> provoke;
        std::vector<std::string> diagnostics; // in this order, among the output's lines
    } rows[] = {
        {"everything there",
         [](UninstallRun &) {},
         {"[INFO]: Deleted desktop shortcut: ", "[INFO]: Deleted desktop shortcut: ",
          "[INFO]: Removed registry entries from HKEY_LOCAL_MACHINE."}},
        // The user's own desktop shortcut never existed: one line for the all-users one.
        {"no user desktop shortcut",
         [](UninstallRun &run) { fs::remove(run.at("app_user_desktop_shortcut_path")); },
         {"[INFO]: Deleted desktop shortcut: ",
          "[INFO]: Removed registry entries from HKEY_LOCAL_MACHINE."}},
        {"registry entry already removed",
         [](UninstallRun &run) { run.platform->registry_deletion_result.not_found = true; },
         {"[INFO]: Deleted desktop shortcut: ", "[INFO]: Deleted desktop shortcut: ",
          "[WARNING]: Registry entries not found."}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        UninstallRun run("Windows");
        run.install_windows();
        row.provoke(run);
        // A second start while the run is active starts nothing.
        run.sink->clear();
        run.uninstaller.start_uninstall_worker();
        const VeskEngineThread *thread = run.uninstaller.get_current_thread();
        run.uninstaller.start_uninstall_worker();
        EXPECT_EQ(run.uninstaller.get_current_thread(), thread);
        process_events_until([&] { return !run.uninstaller.get_current_thread(); });
        run.output = run.sink->take();
        const QStringList journal = run.reporter.take();

        ASSERT_EQ(journal.last(), kFinished) << journal_text(journal) << run.output;
        EXPECT_EQ(journal.count(kFinished), 1);
        const QStringList statuses = lines_starting(journal, "uninstall.status ");
        EXPECT_EQ(std::vector<QString>(statuses.begin(), statuses.end()), kWindowsStatuses);
        EXPECT_EQ(journal.size(), statuses.size() + 1) << "status lines and the end only";
        EXPECT_TRUE(run.reporter.calls_off_gui_thread().isEmpty());

        for (const char *key : kWindowsParts)
            EXPECT_FALSE(entry_exists(run.at(key))) << key;
        EXPECT_EQ(run.platform->registry_deletions,
                  std::vector<std::string> {
                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictoriva"});
        run.expect_kept();
        EXPECT_TRUE(fs::exists(run.configuration_file()));

        const std::string lines = "\n" + run.output;
        std::size_t from = 0;
        for (const std::string &line : row.diagnostics) {
            from = lines.find("\n" + line, from);
            EXPECT_NE(from, std::string::npos) << line << "\n" << run.output;
            ++from;
        }
        EXPECT_EQ(QString::fromStdString(run.output).count("Deleted desktop shortcut"),
                  std::count(row.diagnostics.begin(), row.diagnostics.end(),
                             "[INFO]: Deleted desktop shortcut: "));
        EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
    }
}

// Each failure ends the run with its status line and the Finish button; what was removed
// before stays removed, nothing after it is touched.
TEST(WindowsUninstall, EveryFailureEndsWithItsLineAndStopsThere)
{
    using Guard = std::unique_ptr<UndeletableFile>;
    const QString no_install_directory
        = "Error uninstalling Pictoriva: The configuration file names no install directory.";
    const struct
    {
        const char *label;
        std::function<Guard(UninstallRun &)> provoke;
        std::function<QString(const UninstallRun &)> status; // the last status line
        std::string diagnostic;
        std::size_t parts_removed; // of kWindowsParts, from the front
        bool registry_deleted;
    } rows[] = {
        {"no configuration file",
         [](UninstallRun &run) {
             fs::remove(run.configuration_file());
             return Guard();
         },
         [](const UninstallRun &) { return QString("Error reading application configuration."); },
         "[ERROR]: Error reading versions from file: ", 0, false},
        {"install directory without the product executable",
         [](UninstallRun &run) {
             // The folder the procedure would remove, without the executable in it.
             const QString elsewhere = run.temp.path() + "/Elsewhere";
             const fs::path folder = host(join_path(TargetOs::Windows, {elsewhere, "Pictoriva"}));
             write_file(folder / "vesk/readme.txt", "readme");
             run.kept.emplace_back(folder / "vesk/readme.txt", "readme");
             run.write_configuration(elsewhere);
             return Guard();
         },
         [](const UninstallRun &) { return QString("Pictoriva is not installed."); }, "", 0, false},
        {"configuration without install directory",
         [](UninstallRun &run) {
             write_file(run.configuration_file(), R"({"application_version": "2.0.1"})");
             return Guard();
         },
         [=](const UninstallRun &) { return no_install_directory; },
         "[ERROR]: Error uninstalling: The configuration file names no install directory.", 0,
         false},
        {"configuration that is an empty object",
         [](UninstallRun &run) {
             write_file(run.configuration_file(), "{}");
             return Guard();
         },
         [=](const UninstallRun &) { return no_install_directory; }, "", 0, false},
        {"application file that cannot be deleted (the product runs)",
         [](UninstallRun &run) {
             return std::make_unique<UndeletableFile>(run.at("app_executable_dir") / "qilm.exe");
         },
         [](const UninstallRun &run) {
             return "Error Deleting " + run.map()["app_executable_dir"] + ".";
         },
         "", 0, false},
        {"file in the component folder that cannot be deleted",
         [](UninstallRun &run) {
             return std::make_unique<UndeletableFile>(run.at("app_component_dir")
                                                      / "models/model.bin");
         },
         [](const UninstallRun &run) {
             return "Error Deleting " + run.map()["app_component_dir"] + ".";
         },
         "", 1, false},
        {"desktop shortcut that cannot be deleted",
         [](UninstallRun &run) {
             return std::make_unique<UndeletableFile>(run.at("app_public_desktop_shortcut_path"));
         },
         [](const UninstallRun &) { return QString("Error removing desktop shortcut."); },
         "[ERROR]: Error deleting the desktop shortcut: ", 2, false},
        {"Start Menu folder that cannot be deleted",
         [](UninstallRun &run) {
             return std::make_unique<UndeletableFile>(run.at("app_public_start_menu_directory_path")
                                                      / "Pictoriva.lnk");
         },
         [](const UninstallRun &) { return QString("Error removing Start Menu shortcut."); }, "", 4,
         false},
        {"registry key that cannot be deleted",
         [](UninstallRun &run) {
             run.platform->registry_deletion_result
                 = platform::Result::failure("Access is denied.");
             return Guard();
         },
         [](const UninstallRun &) { return QString("Error removing registry entries"); },
         "[ERROR]: Error removing registry entries: Access is denied.", 6, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        UninstallRun run("Windows");
        run.install_windows();
        Guard guard = row.provoke(run);
        const QStringList journal = run.run();
        if (guard)
            guard->release();

        ASSERT_EQ(journal.last(), kFinished) << journal_text(journal) << run.output;
        EXPECT_EQ(journal.count(kFinished), 1);
        const QStringList statuses = lines_starting(journal, "uninstall.status ");
        ASSERT_FALSE(statuses.isEmpty());
        EXPECT_EQ(statuses.last(), row.status(run)) << journal_text(journal) << run.output;
        if (!row.diagnostic.empty()) {
            EXPECT_NE(("\n" + run.output).find("\n" + row.diagnostic), std::string::npos)
                << run.output;
        }
        EXPECT_EQ(run.output.find("uninstalled successfully"), std::string::npos);

        // The folders of the install directory the configuration names; for the rows that
        // change the configuration, the sandbox's own.
        for (std::size_t part = 0; part < std::size(kWindowsParts); ++part) {
            const fs::path path = run.at(kWindowsParts[part]);
            EXPECT_EQ(entry_exists(path), part >= row.parts_removed) << kWindowsParts[part];
        }
        EXPECT_EQ(run.platform->registry_deletions.size(), row.registry_deleted ? 1u : 0u);
        run.expect_kept();
    }
}

// A real installation by the real installer, then its uninstall: what the uninstall removes is
// gone, what it keeps is there, and links planted in the removed folders took nothing with them.
TEST(LinuxUninstall, RemovesTheInstallationButNeverThroughAPlantedLink)
{
    UninstallRun run("Linux");
    run.uninstaller.set_platform(platform::create_host_platform());
    write_file(run.server.root() / "versions.yaml",
               "LINUX:\n  APPLICATION: [2.0.1]\n  MODEL: [m2]\n  BINARIES: [b3]\n");
    serve_release_archives(run.server.root(), "Linux");
    ASSERT_TRUE(install_for_real(run));
    run.write_kept_files();
    const fs::path executable_dir = run.at("app_executable_dir");
    const fs::path component_dir = run.at("app_component_dir");
    const std::vector<fs::path> entries {run.at("app_desktop_shortcut_path"),
                                         run.at("app_start_menu_shortcut_path")};
    ASSERT_TRUE(fs::exists(executable_dir / "qilm"));
    ASSERT_TRUE(fs::exists(component_dir / "models/model.bin"));
    for (const fs::path &entry : entries)
        ASSERT_TRUE(fs::exists(entry)) << entry;
    const std::string configuration = read_file(run.configuration_file());

    // Links planted in both removed folders, to a folder and to a file outside.
    const fs::path outside = run.root / "Other User" / "Pictures";
    write_file(outside / "holiday.png", "holiday");
    write_file(run.root / "thesis.txt", "thesis");
    fs::create_directory_symlink(outside, executable_dir / "to pictures");
    fs::create_symlink(run.root / "thesis.txt", executable_dir / "vesk" / "to thesis");
    fs::create_directory_symlink(outside, component_dir / "models" / "to pictures");
    fs::create_symlink(run.root / "thesis.txt", component_dir / "to thesis");

    QStringList journal = run.run();
    ASSERT_EQ(journal.last(), kFinished) << journal_text(journal) << run.output;
    EXPECT_EQ(
        lines_starting(journal, "uninstall.status "),
        (QStringList {"Uninstalling Pictoriva", "Removing application components",
                      "Removing desktop shortcut", "Removing Start Menu shortcut", kUninstalled}));
    EXPECT_FALSE(entry_exists(executable_dir));
    EXPECT_FALSE(entry_exists(component_dir));
    for (const fs::path &entry : entries)
        EXPECT_FALSE(entry_exists(entry)) << entry;
    EXPECT_EQ(read_file(outside / "holiday.png"), "holiday");
    EXPECT_EQ(read_file(run.root / "thesis.txt"), "thesis");
    run.expect_kept();
    EXPECT_EQ(read_file(run.configuration_file()), configuration);
    EXPECT_TRUE(fs::exists(run.at("app_installer_path")));
    EXPECT_TRUE(fs::exists(run.at("app_install_dir")));

    // Nothing is left to remove: a second run says so and changes nothing.
    journal = run.run();
    ASSERT_EQ(journal.last(), kFinished) << journal_text(journal);
    EXPECT_EQ(lines_starting(journal, "uninstall.status "),
              QStringList {"Pictoriva is not installed."});
    run.expect_kept();
}

// The install directory is by default the publisher's folder. The uninstall removes the product's
// own folder and the files that the record says the application archive put elsewhere there
// (those still as recorded), then the folders they leave empty, and the publisher's folder itself
// when nothing else is in it; the publisher's other products and the user's files stay.
TEST(LinuxUninstall, RemovesWhatTheRecordNamesAndKeepsThePublishersOtherContents)
{
    for (const bool others : {true, false}) {
        SCOPED_TRACE(others ? "other contents" : "nothing else in the publisher's folder");
        UninstallRun run("Linux");
        run.uninstaller.set_platform(platform::create_host_platform());
        write_file(run.server.root() / "versions.yaml",
                   "LINUX:\n  APPLICATION: [2.0.1]\n  MODEL: [m2]\n  BINARIES: [b3]\n");
        serve_release_archives(run.server.root(), "Linux");
        make_zip(run.server.root() / release_archive_url("Linux", "application").substr(1),
                 application_with_shared_parts("qilm", "2.0.1"));
        const fs::path publisher = run.at("app_install_dir");
        std::map<std::string, std::string> kept;
        if (others) {
            kept = not_the_products_files();
            for (const auto &[path, content] : kept)
                write_file(publisher / path, content);
        }
        ASSERT_TRUE(install_for_real(run));
        ASSERT_TRUE(fs::exists(publisher / "Common/pictoriva.dll"));
        if (others) {
            // A file of the product that the user has changed since is the user's now.
            write_file(publisher / "Pictoriva-readme.txt", "the user's changes");
            kept["Pictoriva-readme.txt"] = "the user's changes";
        }

        const QStringList journal = run.run();
        ASSERT_EQ(journal.last(), kFinished) << journal_text(journal) << run.output;
        EXPECT_EQ(lines_starting(journal, "uninstall.status ").last(), kUninstalled) << run.output;
        EXPECT_EQ(files_below(publisher), kept);
        EXPECT_EQ(entry_exists(publisher), others);
        EXPECT_EQ(run.output.find("[ERROR]"), std::string::npos) << run.output;
    }
}

// The privileged script of an osascript call: the JSON string literal after "do shell script ".
QString script_of(const QStringList &osascript_call)
{
    const std::string command = osascript_call.value(2).toStdString();
    const std::string prefix = "do shell script ";
    const std::size_t end = command.find("\" with administrator privileges");
    if (command.rfind(prefix, 0) != 0 || end == std::string::npos)
        return {};
    const auto script
        = nlohmann::json::parse(command.substr(prefix.size(), end + 1 - prefix.size()));
    return QString::fromStdString(script.get<std::string>());
}

class DarwinUninstall : public testing::Test
{
protected:
    void SetUp() override
    {
        run.platform->process_handler = run_processes_in(run.temp.path());
        run.platform->program_finder = find_on_path;
        // Every character the shell could reinterpret, in one install directory.
        run.install_dir = run.temp.path()
            + "/Apps with space/it's/$(touch pwned1)/`touch pwned2`/"
              "new\nline";
        write_file(run.at("app_executable_path"), "#!/bin/sh\n");
        write_file(run.at("app_component_dir") / "models/model.bin", "weights");
        run.write_configuration(run.install_dir);
        run.write_kept_files();
    }

    std::vector<QStringList> osascript_calls() const
    {
        std::vector<QStringList> calls;
        for (const QStringList &call : stand_ins.calls()) {
            if (call.value(0) == "osascript")
                calls.push_back(call);
        }
        return calls;
    }

    UninstallRun run {"Darwin"};
    MacStandIns stand_ins {run.root, run.env};
};

TEST_F(DarwinUninstall, PrivilegedScriptTakesEveryPathAsOneWord)
{
    const QStringList journal = run.run();
    ASSERT_EQ(journal.last(), kFinished) << journal_text(journal) << run.output;
    EXPECT_EQ(lines_starting(journal, "uninstall.status "),
              (QStringList {"Uninstalling Pictoriva", kUninstalled}));
    EXPECT_FALSE(entry_exists(run.at("app_executable_dir")));
    EXPECT_FALSE(entry_exists(run.at("app_component_dir")));
    EXPECT_FALSE(fs::exists(run.root / "pwned1"));
    EXPECT_FALSE(fs::exists(run.root / "pwned2"));
    run.expect_kept();

    const auto calls = osascript_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0][2].endsWith("with prompt \"Pictoriva Uninstaller needs administrator "
                                     "privileges to remove the application.\""));
    EXPECT_EQ(script_of(calls[0]),
              "rm -rf " + steps::shell_word(run.map()["app_executable_dir"]) + "\nrm -rf "
                  + steps::shell_word(run.map()["app_component_dir"]));
    EXPECT_NE(run.output.find("[INFO]: Successfully completed all admin uninstallation tasks"),
              std::string::npos);
}

TEST_F(DarwinUninstall, RefusedPrivilegesRemoveNothing)
{
    stand_ins.refuse_privileges();
    const QStringList journal = run.run();
    ASSERT_EQ(journal.last(), kFinished) << journal_text(journal) << run.output;
    EXPECT_EQ(lines_starting(journal, "uninstall.status "),
              (QStringList {"Uninstalling Pictoriva", "Error during uninstallation."}));
    EXPECT_NE(run.output.find("\n[ERROR]: Uninstallation was cancelled. Administrator privileges "
                              "are required to remove the application.\n"),
              std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::exists(run.at("app_executable_path")));
    EXPECT_TRUE(fs::exists(run.at("app_component_dir") / "models/model.bin"));
}

TEST_F(DarwinUninstall, NothingToRemoveAsksForNothing)
{
    fs::remove_all(run.at("app_executable_dir"));
    fs::remove_all(run.at("app_component_dir"));
    ASSERT_TRUE(run.uninstaller.initialize());
    run.sink->clear();
    const Outcome<> result = run.uninstaller.run_elevated_uninstall_script();
    const std::string output = run.sink->take();
    EXPECT_TRUE(result) << result.failure().message.toStdString();
    EXPECT_EQ(output, "[INFO]: No admin operations required for uninstall.\n");
    EXPECT_TRUE(osascript_calls().empty());

    // The procedure itself stops earlier: without the bundle the product is not installed.
    const QStringList journal = run.run();
    EXPECT_EQ(lines_starting(journal, "uninstall.status "),
              QStringList {"Pictoriva is not installed."});
    EXPECT_TRUE(osascript_calls().empty());
}

} // namespace
