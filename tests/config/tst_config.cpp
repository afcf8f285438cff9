// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "support/test_configuration.h"
#include "vesk/config/config.h"

#include <gtest/gtest.h>

#include <map>

using namespace vesk;

namespace {

using test::Environment;

ConfigurationInputs inputs_for(const QString &os, const Environment &environment,
                               const QString &home, const QString &vesk_home)
{
    return test::configuration_inputs(os, environment, home, vesk_home,
                                      "https://downloads.example.test/pictoriva");
}

struct PathRow
{
    const char *name;
    QString os;
    Environment environment;
    QString home;
    // Expected members, in the order of Configuration::Paths.
    QString default_install, user_data, component, binaries, user_temp, cache, installer_path;
};

const Environment usual_windows {
    {"ProgramFiles", "C:\\Program Files"},
    {"LOCALAPPDATA", "C:\\Users\\name\\AppData\\Local"},
    {"ProgramData", "C:\\ProgramData"},
    {"TEMP", "C:\\Users\\name\\AppData\\Local\\Temp"},
};

const std::vector<PathRow> path_rows {
    {"windows_usual", "Windows", usual_windows, "C:\\Users\\name", "C:\\Program Files\\Quorvantis",
     "C:\\Users\\name\\AppData\\Local\\Quorvantis\\Pictoriva",
     "C:\\ProgramData\\Quorvantis\\Pictoriva\\components",
     "C:\\ProgramData\\Quorvantis\\Pictoriva\\binaries",
     "C:\\Users\\name\\AppData\\Local\\Temp\\QuorvantisTemp",
     "C:\\Users\\name\\AppData\\Local\\Quorvantis\\Pictoriva\\cache",
     "C:\\ProgramData\\Quorvantis\\Pictoriva\\binaries\\installer.exe"},
    // No variable set: every fallback, the home-based ones below the home directory.
    {"windows_fallbacks",
     "Windows",
     {},
     "C:\\Users\\name",
     "C:\\Program Files\\Quorvantis",
     "C:\\Users\\name\\AppData\\Local\\Quorvantis\\Pictoriva",
     "C:\\ProgramData\\Quorvantis\\Pictoriva\\components",
     "C:\\ProgramData\\Quorvantis\\Pictoriva\\binaries",
     "C:\\Users\\name\\AppData\\Local\\Temp\\QuorvantisTemp",
     "C:\\Users\\name\\AppData\\Local\\Quorvantis\\Pictoriva\\cache",
     "C:\\ProgramData\\Quorvantis\\Pictoriva\\binaries\\installer.exe"},
    // A variable set to an empty text is used as it is; a trailing separator is not doubled.
    {"windows_empty_and_trailing",
     "Windows",
     {{"ProgramData", ""}, {"TEMP", "D:\\tmp\\"}, {"LOCALAPPDATA", "E:\\data/"}},
     "C:\\Users\\name",
     "C:\\Program Files\\Quorvantis",
     "E:\\data/Quorvantis\\Pictoriva",
     "Quorvantis\\Pictoriva\\components",
     "Quorvantis\\Pictoriva\\binaries",
     "D:\\tmp\\QuorvantisTemp",
     "E:\\data/Quorvantis\\Pictoriva\\cache",
     "Quorvantis\\Pictoriva\\binaries\\installer.exe"},
    // macOS ignores the Windows variables.
    {"darwin", "Darwin", usual_windows, "/Users/name", "/Applications",
     "/Users/name/Library/Application Support/Quorvantis/Pictoriva",
     "/Library/Application Support/Quorvantis/Pictoriva/components",
     "/Users/name/Library/Application Support/Quorvantis/Pictoriva/binaries",
     "/Users/name/Library/Caches/QuorvantisTemp",
     "/Users/name/Library/Application Support/Quorvantis/Pictoriva/cache",
     "/Users/name/Library/Application Support/Quorvantis/Pictoriva/binaries/installer.app"},
    {"linux_xdg_defaults", "Linux", usual_windows, "/home/name", "/home/name/.local/opt/Quorvantis",
     "/home/name/.config/Quorvantis/Pictoriva",
     "/home/name/.local/share/Quorvantis/Pictoriva/components",
     "/home/name/.local/share/Quorvantis/Pictoriva/binaries", "/home/name/.cache/QuorvantisTemp",
     "/home/name/.config/Quorvantis/Pictoriva/cache",
     "/home/name/.local/share/Quorvantis/Pictoriva/binaries/installer"},
    {"linux_xdg_set",
     "Linux",
     {{"XDG_CONFIG_HOME", "/x/config"}, {"XDG_DATA_HOME", "/x/data/"}, {"XDG_CACHE_HOME", "/x/c"}},
     "/home/name",
     "/home/name/.local/opt/Quorvantis",
     "/x/config/Quorvantis/Pictoriva",
     "/x/data/Quorvantis/Pictoriva/components",
     "/x/data/Quorvantis/Pictoriva/binaries",
     "/x/c/QuorvantisTemp",
     "/x/config/Quorvantis/Pictoriva/cache",
     "/x/data/Quorvantis/Pictoriva/binaries/installer"},
    // The XDG rules: empty and relative values are invalid and give the defaults.
    {"linux_xdg_empty_or_relative",
     "Linux",
     {{"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", "relative/data"}},
     "/home/name",
     "/home/name/.local/opt/Quorvantis",
     "/home/name/.config/Quorvantis/Pictoriva",
     "/home/name/.local/share/Quorvantis/Pictoriva/components",
     "/home/name/.local/share/Quorvantis/Pictoriva/binaries",
     "/home/name/.cache/QuorvantisTemp",
     "/home/name/.config/Quorvantis/Pictoriva/cache",
     "/home/name/.local/share/Quorvantis/Pictoriva/binaries/installer"},
};

class PathTable : public testing::TestWithParam<PathRow>
{ };

TEST_P(PathTable, MembersMatchTheTable)
{
    const PathRow &row = GetParam();
    const auto configuration
        = load_configuration(inputs_for(row.os, row.environment, row.home, "/opt/app/vesk"));
    const Configuration::Paths &paths = configuration->paths;
    EXPECT_EQ(os_name(configuration->os), row.os);
    EXPECT_EQ(paths.default_install_dir, row.default_install);
    EXPECT_EQ(paths.user_data_dir, row.user_data);
    EXPECT_EQ(paths.component_dir, row.component);
    EXPECT_EQ(paths.binaries_dir, row.binaries);
    EXPECT_EQ(paths.user_temp_dir, row.user_temp);
    EXPECT_EQ(paths.cache_dir, row.cache);
    EXPECT_EQ(paths.installer_path, row.installer_path);
    EXPECT_EQ(paths.config_filename, "configuration.json");
    // What is published for the engines is the same value.
    EXPECT_EQ(current_configuration(), configuration);
}

INSTANTIATE_TEST_SUITE_P(Config, PathTable, testing::ValuesIn(path_rows),
                         [](const auto &row_info) { return std::string(row_info.param.name); });

TEST(Config, WindowsPackageFilesAndServer)
{
    const auto configuration = load_configuration(
        inputs_for("Windows", usual_windows, "C:\\Users\\name",
                   "C:\\Users\\name\\AppData\\Local\\Temp\\Quorvantis\\temp\\vesk"));
    const Configuration::Server &server = configuration->server;
    const QString icons
        = "C:\\Users\\name\\AppData\\Local\\Temp\\Quorvantis\\temp\\vesk\\assets\\ui"
          "\\icons\\";
    EXPECT_EQ(configuration->icons.ico, icons + "qilm.ico");
    EXPECT_EQ(configuration->window_icon(), icons + "qilm.ico");
    EXPECT_EQ(configuration->icons.side_banner, icons + "vesk_banner.jpg");
    EXPECT_EQ(configuration->icons.error, icons + "error.png");
    EXPECT_EQ(configuration->font_file,
              "C:\\Users\\name\\AppData\\Local\\Temp\\Quorvantis\\temp\\vesk\\assets\\ui\\fonts\\"
              "open_sans.ttf");
    EXPECT_EQ(server.ca_bundle,
              "C:\\Users\\name\\AppData\\Local\\Temp\\Quorvantis\\temp\\ca-bundle.pem");
    EXPECT_EQ(server.version_file_url, "https://downloads.example.test/pictoriva/versions.yaml");
    EXPECT_EQ(server.version_signature_url,
              "https://downloads.example.test/pictoriva/versions.yaml.sig");
    EXPECT_EQ(server.license_file_url,
              "https://downloads.example.test/pictoriva/assets/qilm_license_agreement.md");
    EXPECT_EQ(server.license_file_urls, QStringList {server.license_file_url});
    EXPECT_EQ(server.about_url, "https://www.quorvantis.test/pictoriva");
    EXPECT_EQ(configuration->paths.registry_key_path,
              "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Pictoriva");
}

TEST(Config, LinuxPackageFilesAndOwnCaBundle)
{
    auto inputs = inputs_for("Linux", {}, "/home/name", "/tmp/unpack/vesk");
    const auto configuration = load_configuration(inputs);
    EXPECT_EQ(configuration->server.ca_bundle, "/tmp/unpack/ca-bundle.pem");
    EXPECT_EQ(configuration->window_icon(), "/tmp/unpack/vesk/assets/ui/icons/qilm.png");
    EXPECT_EQ(configuration->paths.registry_key_path,
              "SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Pictoriva");

    // Tests pass the absolute path of their own CA through the same function.
    inputs.build.ca_bundle_file_name = "/tmp/test-ca/ca.pem";
    EXPECT_EQ(load_configuration(inputs)->server.ca_bundle, "/tmp/test-ca/ca.pem");
}

// The licence page asks each mirror in turn, the primary first.
TEST(Config, LicenceOnEveryMirror)
{
    auto inputs = inputs_for("Linux", {}, "/home/name", "/opt/app/vesk");
    inputs.build.base_url = "https://one.example.test/p; https://two.example.test/p";
    EXPECT_EQ(make_configuration(inputs).server.license_file_urls,
              QStringList({"https://one.example.test/p/assets/qilm_license_agreement.md",
                           "https://two.example.test/p/assets/qilm_license_agreement.md"}));
}

TEST(Config, UnsupportedOsFailsAndKeepsThePreviousValues)
{
    load_configuration(inputs_for("Linux", {}, "/home/name", "/opt/app/vesk"));
    try {
        load_configuration(inputs_for("Plan9", {}, "/usr/glenda", "/opt/app/vesk"));
        FAIL() << "an unsupported OS must not load";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("Plan9"), std::string::npos) << error.what();
    }
    EXPECT_EQ(current_configuration()->os, TargetOs::Linux);
    EXPECT_EQ(current_configuration()->paths.cache_dir,
              "/home/name/.config/Quorvantis/Pictoriva/cache");
}

// The system is text only at the edges: its name in URLs and logs, its versions-file section.
TEST(TargetOs, NamesAtTheEdges)
{
    const struct
    {
        TargetOs os;
        const char *name;
        const char *section;
    } rows[] = {{TargetOs::Windows, "Windows", "WINDOWS"},
                {TargetOs::Darwin, "Darwin", "DARWIN"},
                {TargetOs::Linux, "Linux", "LINUX"}};
    for (const auto &row : rows) {
        EXPECT_EQ(os_name(row.os), row.name);
        EXPECT_EQ(versions_file_key(row.os), row.section);
        EXPECT_EQ(target_os_named(row.name), row.os);
    }
    for (const char *other : {"windows", "LINUX", "Plan9", ""})
        EXPECT_EQ(target_os_named(other), std::nullopt) << other;
    EXPECT_EQ(host_os(), TargetOs::Linux);
}

// How a person may write a folder, and how the system writes it.
TEST(TargetOs, FoldersInTheSystemsForm)
{
    const struct
    {
        TargetOs os;
        const char *given;
        const char *native;
        bool fully_qualified;
        bool root;
    } rows[] = {
        {TargetOs::Windows, "C:\\Program Files\\Quorvantis", "C:\\Program Files\\Quorvantis", true,
         false},
        {TargetOs::Windows, "C:/Program Files/Quorvantis", "C:\\Program Files\\Quorvantis", true,
         false},
        {TargetOs::Windows, "C:\\Apps/Quorvantis\\", "C:\\Apps\\Quorvantis", true, false},
        {TargetOs::Windows, "C:\\Apps\\\\Quorvantis//", "C:\\Apps\\Quorvantis", true, false},
        {TargetOs::Windows, "C:\\Apps\\.\\old\\..\\Quorvantis", "C:\\Apps\\Quorvantis", true,
         false},
        {TargetOs::Windows, "C:\\..\\..\\Apps", "C:\\Apps", true, false},
        {TargetOs::Windows, "C:\\", "C:\\", true, true},
        {TargetOs::Windows, "C:/", "C:\\", true, true},
        {TargetOs::Windows, "C:\\\\", "C:\\", true, true},
        {TargetOs::Windows, "c:\\apps\\", "c:\\apps", true, false},
        {TargetOs::Windows, "\\\\server\\share\\Apps\\", "\\\\server\\share\\Apps", true, false},
        {TargetOs::Windows, "//server/share/Apps", "\\\\server\\share\\Apps", true, false},
        {TargetOs::Windows, "\\\\server\\share\\", "\\\\server\\share", true, true},
        {TargetOs::Windows, "//server/share", "\\\\server\\share", true, true},
        // Not a folder on its own: depends on the current drive or folder; left as given.
        {TargetOs::Windows, "C:", "C:", false, false},
        {TargetOs::Windows, "C:Apps", "C:Apps", false, false},
        {TargetOs::Windows, "/Apps/Quorvantis", "/Apps/Quorvantis", false, false},
        {TargetOs::Windows, "Apps\\Quorvantis", "Apps\\Quorvantis", false, false},
        {TargetOs::Windows, "\\\\server", "\\\\server", false, false},
        {TargetOs::Windows, "\\\\server\\\\share", "\\\\server\\\\share", false, false},
        {TargetOs::Windows, "", "", false, false},
        // The long-path and device forms go to the system untouched.
        {TargetOs::Windows, "\\\\?\\C:\\Apps\\", "\\\\?\\C:\\Apps\\", true, false},
        {TargetOs::Windows, "\\\\.\\C:\\Apps", "\\\\.\\C:\\Apps", true, false},
        {TargetOs::Linux, "/opt/Quorvantis/", "/opt/Quorvantis", true, false},
        {TargetOs::Linux, "/opt//x/../Quorvantis", "/opt/Quorvantis", true, false},
        {TargetOs::Linux, "/", "/", true, true},
        {TargetOs::Linux, "opt/Quorvantis", "opt/Quorvantis", false, false},
        {TargetOs::Linux, "C:\\Apps", "C:\\Apps", false, false},
        {TargetOs::Darwin, "/Applications/", "/Applications", true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(os_name(row.os).toStdString() + " " + row.given);
        EXPECT_EQ(native_folder_path(row.os, row.given), row.native);
        EXPECT_EQ(is_fully_qualified_path(row.os, row.given), row.fully_qualified);
        EXPECT_EQ(is_root_folder(row.os, row.given), row.root);
        // The form is stable.
        EXPECT_EQ(native_folder_path(row.os, row.native), row.native);
    }
}

TEST(Config, CuratedPathForStylesheet)
{
    EXPECT_EQ(VeskPath::curated_path_for_stylesheet("C:\\a\\b.png"), "C:/a/b.png");
    EXPECT_EQ(VeskPath::curated_path_for_stylesheet("/a/b.png"), "/a/b.png");
}

TEST(Config, HostInputsPointBesideTheModule)
{
    const auto inputs = ConfigurationInputs::from_host();
    EXPECT_EQ(inputs.os_name, "Linux");
    EXPECT_TRUE(inputs.vesk_home.endsWith("/vesk")) << inputs.vesk_home.toStdString();
    EXPECT_EQ(inputs.build.base_url, BuildSettings::compiled_in().base_url);
    EXPECT_TRUE(inputs.build.base_url.startsWith("https://"));
}

} // namespace
