// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The installed layout and the engines' directory maps for every OS, archive names and URLs,
// and the version rule that guards them.

#include "engine_fixture.h"
#include "vesk/engine/layout/layout.h"
#include "vesk/engine/release/components.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace {

using Entries = std::vector<std::pair<QString, QString>>;

// One row per target OS: the inputs handed to configure and installed_layout, plus what is needed
// to build the expected directory maps of the three flows from installer_keys.
struct OsCase
{
    // Passed both to configure and to os_of, and the exact text "Windows" also makes the test join
    // archive paths with a backslash.
    QString os_name;
    QString home;
    // Served to the layout through a lookup that returns nullopt for any name not listed here, so
    // a missing key acts as an unset variable.
    std::map<QString, QString> environment;
    QString install_dir;
    // The map of the installer without its archive paths, in order.
    Entries installer_keys;
    // Where the updater's "app_models_dir" goes (before this key; empty: at the end) and its
    // value, and where the uninstaller's "app_cache_dir" goes and its value.
    QString models_before;
    // Expected value of "app_models_dir" in the updater map.
    QString models_dir;
    // Key before which the uninstaller's "app_cache_dir" goes; each row here uses
    // "app_binaries_dir", so the cache dir sits just before the binaries entry.
    QString cache_before;
    QString cache_dir;
    // Directory the archive paths are joined to; in each row it equals the expected
    // "app_user_temp_dir", so the downloads land in the user temp dir.
    QString temp_dir;
};

// Windows paths come mostly from the environment rows (ProgramFiles, ProgramData, LOCALAPPDATA,
// PUBLIC), while the roaming start menu and user desktop are built from the home directory; Darwin
// has no environment and uses home and fixed system paths; Linux takes the component, binaries and
// start menu paths from XDG_DATA_HOME and the config and cache paths from home.
std::vector<OsCase> os_cases()
{
    const QString win_data = "C:\\ProgramData\\Quorvantis\\Pictoriva";
    const QString win_install = "C:\\Program Files\\Quorvantis";
    const QString win_local = "C:\\Users\\ann\\AppData\\Local";
    const QString start_menu = "\\Microsoft\\Windows\\Start Menu\\Programs\\Pictoriva";
    const QString mac_support = "/Users/ann/Library/Application Support/Quorvantis/Pictoriva";
    const QString linux_install = "/home/ann/.local/opt/Quorvantis";
    return {
        {"Windows",
         "C:\\Users\\ann",
         {{"ProgramFiles", "C:\\Program Files"},
          {"ProgramData", "C:\\ProgramData"},
          {"LOCALAPPDATA", win_local},
          {"TEMP", win_local + "\\Temp"},
          {"PUBLIC", "D:\\Public"}},
         win_install,
         {{"app_install_dir", win_install},
          {"app_executable_dir", win_install + "\\Pictoriva"},
          {"app_executable_path", win_install + "\\Pictoriva\\qilm.exe"},
          {"app_component_dir", win_data + "\\components"},
          {"app_user_data_dir", win_local + "\\Quorvantis\\Pictoriva"},
          {"app_user_temp_dir", win_local + "\\Temp\\QuorvantisTemp"},
          {"app_binaries_dir", win_data + "\\binaries"},
          {"app_installer_path", win_data + "\\binaries\\installer.exe"},
          {"app_public_start_menu_directory_path", "C:\\ProgramData" + start_menu},
          {"app_public_start_menu_shortcut_path",
           "C:\\ProgramData" + start_menu + "\\Pictoriva.lnk"},
          {"app_public_desktop_shortcut_path", "D:\\Public\\Desktop\\Pictoriva.lnk"},
          {"app_user_start_menu_directory_path", "C:\\Users\\ann\\AppData\\Roaming" + start_menu},
          {"app_user_start_menu_shortcut_path",
           "C:\\Users\\ann\\AppData\\Roaming" + start_menu + "\\Pictoriva.lnk"},
          {"app_user_desktop_shortcut_path", "C:\\Users\\ann\\Desktop\\Pictoriva.lnk"},
          {"app_windows_registry_key_path",
           "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictoriva"},
          {"app_installed_ico_path",
           win_install + "\\Pictoriva\\vesk\\assets\\ui\\icons\\qilm.ico"}},
         "app_installed_ico_path",
         win_data + "\\components\\models",
         "app_binaries_dir",
         win_local + "\\Quorvantis\\Pictoriva\\cache",
         win_local + "\\Temp\\QuorvantisTemp"},
        {"Darwin",
         "/Users/ann",
         {},
         "/Applications",
         {{"app_install_dir", "/Applications"},
          {"app_executable_dir", "/Applications/Pictoriva.app"},
          {"app_executable_path", "/Applications/Pictoriva.app/Contents/MacOS/qilm"},
          {"app_component_dir", "/Library/Application Support/Quorvantis/Pictoriva/components"},
          {"app_user_data_dir", mac_support},
          {"app_user_temp_dir", "/Users/ann/Library/Caches/QuorvantisTemp"},
          {"app_binaries_dir", mac_support + "/binaries"},
          {"app_installer_path", mac_support + "/binaries/installer.app"}},
         "",
         "/Library/Application Support/Quorvantis/Pictoriva/components/models",
         "app_binaries_dir",
         mac_support + "/cache",
         "/Users/ann/Library/Caches/QuorvantisTemp"},
        // A relative XDG value counts as unset.
        {"Linux",
         "/home/ann",
         {{"XDG_DATA_HOME", "/data"}, {"XDG_DESKTOP_DIR", "Schreibtisch"}},
         linux_install,
         {{"app_install_dir", linux_install},
          {"app_executable_dir", linux_install + "/Pictoriva"},
          {"app_executable_path", linux_install + "/Pictoriva/qilm"},
          {"app_component_dir", "/data/Quorvantis/Pictoriva/components"},
          {"app_user_data_dir", "/home/ann/.config/Quorvantis/Pictoriva"},
          {"app_user_temp_dir", "/home/ann/.cache/QuorvantisTemp"},
          {"app_binaries_dir", "/data/Quorvantis/Pictoriva/binaries"},
          {"app_installer_path", "/data/Quorvantis/Pictoriva/binaries/installer"},
          {"app_start_menu_shortcut_path", "/data/applications/Pictoriva.desktop"},
          {"app_desktop_shortcut_path", "/home/ann/Desktop/Pictoriva.desktop"},
          {"app_installed_icon_path", linux_install + "/Pictoriva/vesk/assets/ui/icons/qilm.png"}},
         "app_installed_icon_path",
         "/data/Quorvantis/Pictoriva/components/models",
         "app_binaries_dir",
         "/home/ann/.config/Quorvantis/Pictoriva/cache",
         "/home/ann/.cache/QuorvantisTemp"},
    };
}

// Takes the entries by value so the row's installer_keys stay untouched for the next flow; when no
// key equals before, find_if yields end() and the new pair is appended instead.
Entries inserted(Entries entries, const QString &before, const QString &key, const QString &value)
{
    auto at = std::find_if(entries.begin(), entries.end(),
                           [&before](const auto &entry) { return entry.first == before; });
    entries.insert(at, {key, value});
    return entries;
}

// For each OS the same layout feeds three directory_map calls, and each result is compared as an
// ordered vector of pairs, so key order matters as much as the values.
TEST(Layout, EveryFlowsMapForEveryOs)
{
    // Application, models and binaries versions, in that order; they name the archives, e.g.
    // "2.0.1" gives qilm_2.0.1.zip and "b3" gives binaries_b3.zip.
    const ComponentVersions versions {"2.0.1", "m2", "b3"};
    for (const OsCase &row : os_cases()) {
        SCOPED_TRACE(row.os_name.toStdString());
        const auto configuration
            = configure(row.os_name, row.home, row.environment, "https://example.test");
        LayoutInputs inputs;
        inputs.os = os_of(row.os_name);
        inputs.install_dir = row.install_dir;
        inputs.home_directory = row.home;
        const auto environment = row.environment;
        // The lambda holds its own copy of the row's variables and answers nullopt for any name
        // not set, e.g. XDG_CONFIG_HOME on Linux, which leaves the config dir under
        // /home/ann/.config.
        inputs.environment = [environment](const QString &name) -> std::optional<QString> {
            const auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional(found->second);
        };
        // Computed once per OS and shared by all three flows below.
        const InstalledLayout layout = installed_layout(*configuration, inputs);
        // Each archive path is temp_dir, this separator and the file name, e.g. on Linux
        // /home/ann/.cache/QuorvantisTemp/models_m2.zip.
        const QString separator = row.os_name == "Windows" ? "\\" : "/";
        const Entries archives {
            {"app_download_zip_path", row.temp_dir + separator + "qilm_2.0.1.zip"},
            {"models_download_zip_path", row.temp_dir + separator + "models_m2.zip"},
            {"binaries_download_zip_path", row.temp_dir + separator + "binaries_b3.zip"}};

        // The installer map is the row's keys followed by the three archive paths, in that order.
        Entries installer = row.installer_keys;
        installer.insert(installer.end(), archives.begin(), archives.end());
        EXPECT_EQ(directory_map(layout, inputs.os, EngineFlow::install, versions).entries(),
                  installer);

        // The updater adds "app_models_dir" where the row says, then the same archive paths; for
        // Windows it lands between the registry key path and the icon path, and for Darwin, whose
        // models_before is empty, after app_installer_path.
        Entries updater
            = row.models_before.isEmpty()
            ? [&] {
                  Entries entries = row.installer_keys;
                  entries.emplace_back("app_models_dir", row.models_dir);
                  return entries;
              }()
            : inserted(row.installer_keys, row.models_before, "app_models_dir", row.models_dir);
        updater.insert(updater.end(), archives.begin(), archives.end());
        EXPECT_EQ(directory_map(layout, inputs.os, EngineFlow::update, versions).entries(),
                  updater);

        // The uninstaller needs no versions and reads no archive paths.
        EXPECT_EQ(directory_map(layout, inputs.os, EngineFlow::uninstall).entries(),
                  inserted(row.installer_keys, row.cache_before, "app_cache_dir", row.cache_dir));
    }
}

// Each row leaves exactly one of the three versions unset; install and update must both throw
// std::runtime_error with that exact message, while uninstall takes no versions and is not called.
TEST(Layout, MissingVersionsAreRefused)
{
    const auto configuration = configure("Linux", "/home/ann", {}, "https://example.test");
    LayoutInputs inputs;
    inputs.os = TargetOs::Linux;
    inputs.install_dir = "/opt/Quorvantis";
    inputs.home_directory = "/home/ann";
    const InstalledLayout layout = installed_layout(*configuration, inputs);
    const struct
    {
        ComponentVersions versions;
        const char *error;
    } rows[] = {
        {{std::nullopt, "m", "b"}, "Latest application version is not set."},
        {{"a", std::nullopt, "b"}, "Latest model version is not set."},
        {{"a", "m", std::nullopt}, "Latest binaries version is not set."},
    };
    for (const auto &row : rows) {
        for (const EngineFlow flow : {EngineFlow::install, EngineFlow::update}) {
            try {
                directory_map(layout, TargetOs::Linux, flow, row.versions);
                // Reached only if directory_map returned normally, which fails the row and names
                // the message that was expected.
                ADD_FAILURE() << "no error for " << row.error;
            } catch (const std::runtime_error &error) {
                // EXPECT_STREQ compares the full text, so any change to the wording breaks this
                // test.
                EXPECT_STREQ(error.what(), row.error);
            }
        }
    }
}

// Each row ties an archive type to its component: the file name is the type, "_" and the version,
// except for the application, whose archive starts with "qilm_"; the URL joins base URL, type,
// version, OS name and file name with "/".
TEST(Components, ArchiveNamesAndUrlsComeFromOneRule)
{
    // The base URL has no trailing slash and each expected url_path starts with one, so the full
    // URL is their plain concatenation.
    const auto configuration
        = configure("Windows", "C:\\Users\\ann", {}, "https://downloads.example.test/pictoriva");
    const struct
    {
        Component component;
        const char *archive_type;
        const char *file_name;
        const char *url_path;
    } rows[] = {
        {Component::application, "application", "qilm_2.0.1.zip",
         "/application/2.0.1/Windows/qilm_2.0.1.zip"},
        {Component::models, "models", "models_2.0.1.zip", "/models/2.0.1/Windows/models_2.0.1.zip"},
        {Component::binaries, "binaries", "binaries_2.0.1.zip",
         "/binaries/2.0.1/Windows/binaries_2.0.1.zip"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(component_for_archive_type(row.archive_type), row.component);
        EXPECT_EQ(archive_file_name(row.component, "2.0.1"), row.file_name);
        EXPECT_EQ(
            archive_url(configuration->server.base_url, row.component, "2.0.1", TargetOs::Windows),
            QString("https://downloads.example.test/pictoriva") + row.url_path);
    }
    // Type names are matched case-sensitively, so "Application" maps to no component.
    EXPECT_EQ(component_for_archive_type("Application"), std::nullopt);
}

// The table pins the rule at its edges: letters, digits, dots, dashes and underscores pass up to
// 64 characters, while an empty or dot-only string, a slash or backslash, a leading dash or dot, a
// space, query or percent signs, a newline and 65 characters are refused.
TEST(VersionRule, OnlyPlainVersionsReachPathsAndUrls)
{
    const struct
    {
        QString version;
        bool valid;
    } rows[] = {
        {"1.0.0", true},
        {"2.0.1-rc_1", true},
        {"m2", true},
        {QString(64, 'v'), true},
        {"", false},
        {".", false},
        {"..", false},
        {"../../etc", false},
        {"1.0/../x", false},
        {"1.0\\x", false},
        {"-rf", false},
        {".hidden", false},
        {"1 0", false},
        {"1.0?x=1", false},
        {"1%2F0", false},
        {"1.0\n", false},
        {QString::fromUtf8("1.0\xC3\xA9"), false},
        {QString(65, 'v'), false},
    };
    // The version is streamed after a failed check so the report names the offending row.
    for (const auto &row : rows)
        EXPECT_EQ(is_valid_version(row.version), row.valid) << row.version.toStdString();

    // The versions taken from a section pass the rule before anything uses them (no rollout
    // entries: the last of each list).
    VersionSection section;
    // Lists are reached by position below: lists[0] is APPLICATION and lists[1] is MODEL; here
    // APPLICATION ends in "../../x", so the first call must throw.
    section.lists
        = {{"APPLICATION", {"1.0.0", "../../x"}}, {"MODEL", {"m1"}}, {"BINARIES", {"b1"}}};
    try {
        fresh_install_versions_of(section, {});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &error) {
        // Only a substring is checked, so the message may carry more text around the quoted value
        // and list name.
        EXPECT_NE(std::string(error.what()).find("\"../../x\" in 'APPLICATION'"), std::string::npos)
            << error.what();
    }
    section.lists[0].second = {"../../x", "1.0.0"}; // only the latest counts
    const ComponentVersions latest = fresh_install_versions_of(section, {});
    EXPECT_EQ(latest.application, "1.0.0");
    EXPECT_EQ(latest.models, "m1");
    EXPECT_EQ(latest.binaries, "b1");
    // An empty MODEL list leaves no version to take, which must also throw std::runtime_error,
    // though its message is not checked here.
    section.lists[1].second.clear();
    EXPECT_THROW(fresh_install_versions_of(section, {}), std::runtime_error);
}

} // namespace
