// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "support/desktop_entry_reader.h"
#include "support/files.h"
#include "vesk/platform/host_operations.h"
#include "vesk/platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>

namespace fs = std::filesystem;
using vesk::platform::DesktopEntry;

namespace {

using vesk::test::read_file;
using namespace vesk::test::desktop_entry;

// Builds the entry every file test writes. Each path field hangs below install_dir, so an
// install_dir with blanks, quotes, "%" or shell characters reaches Exec, Icon, Path and the
// installer actions alike. file_path says where write_desktop_entry puts the file.
DesktopEntry entry_for(const fs::path &file, const std::string &install_dir)
{
    DesktopEntry entry;
    entry.file_path = file.string();
    entry.name = "Pictoriva";
    entry.comment = "Image restoration by Quorvantis";
    entry.exec = install_dir + "/Pictoriva/qilm";
    entry.icon = install_dir + "/Pictoriva/vesk/assets/ui/icons/qilm.png";
    entry.working_directory = install_dir + "/Pictoriva";
    entry.installer_path = install_dir + "/binaries/installer";
    return entry;
}

class DesktopEntryFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The blank in the template puts a blank into every path the tests write. mkdtemp replaces
        // the six X in place, so pattern then names the folder it made.
        std::string pattern = (fs::temp_directory_path() / "pictoriva desktop XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    // remove_all runs after each test, so nothing one test leaves reaches the next.
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    std::unique_ptr<vesk::platform::Platform> platform_ = vesk::platform::create_host_platform();
};

} // namespace

TEST(DesktopExecQuoting, QuotesAndEscapesByTheExecRules)
{
    // Each row pairs an argument with its expected quoted form. A plain path comes back as is. A
    // blank, double quote, backslash, "$", backtick, single quote, tab or the empty string makes
    // the argument double-quoted. "%" is doubled whether quoted or not. The expected strings are
    // as they stand in the file, so the key-file escaping comes on top. For example, the backslash
    // of "/opt/a\b" ends as four: it is doubled by the Exec quoting and doubled again by the
    // string escape. A tab becomes backslash and "t". A control byte or non-text bytes give
    // nullopt.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases {
        {"update", "update"},
        {"/opt/Pictoriva/qilm", "/opt/Pictoriva/qilm"},
        {"/opt/My Apps/qilm", R"("/opt/My Apps/qilm")"},
        {"/opt/100%/qilm", "/opt/100%%/qilm"},
        {"/opt/100% sure/qilm", R"("/opt/100%% sure/qilm")"},
        {R"(/opt/a"b)", R"("/opt/a\\"b")"},
        {R"(/opt/a\b)", R"("/opt/a\\\\b")"},
        {"/opt/$x`y", R"("/opt/\\$x\\`y")"},
        {"/opt/it's", R"("/opt/it's")"},
        {"", R"("")"},
        {"/opt/a\tb", R"("/opt/a\tb")"},
        {"/opt/bell\x07", std::nullopt},
        {"/opt/\xff\xfe", std::nullopt},
    };
    for (const auto &[argument, expected] : cases)
        EXPECT_EQ(vesk::platform::host::quote_desktop_exec_argument(argument), expected)
            << "argument: " << argument;
}

// Readers skip the blanks after "=", so a value's own leading blanks must be escaped (found by
// the desktop-entry fuzz target: a leading space was lost).
TEST(DesktopEntryText, LeadingBlanksOfEveryValueReadBackUnchanged)
{
    // Leads of different length and kind, so an escape that covers only the first blank, or only
    // spaces, fails one of them.
    for (const std::string lead : {" ", "  ", "\t", " \t "}) {
        SCOPED_TRACE("lead [" + lead + "]");
        DesktopEntry entry;
        entry.name = lead + "Pictoriva";
        entry.comment = lead + "Image restoration";
        entry.exec = lead + "/opt/Pictoriva/qilm";
        entry.icon = lead + "qilm";
        entry.working_directory = lead + "/opt/Pictoriva";
        entry.installer_path = lead + "/opt/binaries/installer";
        std::string error;
        // desktop_entry_text renders the text without touching the disk. When a value cannot be
        // written, it returns nothing and fills error.
        const auto text = vesk::platform::host::desktop_entry_text(entry, error);
        ASSERT_TRUE(text) << error;
        // parse_groups and the unescape helpers come from the test support reader, so the round
        // trip is checked by a reader separate from the writer.
        const auto groups = parse_groups(*text);
        ASSERT_TRUE(groups) << *text;
        const auto &main = groups->at("Desktop Entry");
        EXPECT_EQ(unescape_string_value(main.at("Name")), entry.name);
        EXPECT_EQ(unescape_string_value(main.at("Comment")), entry.comment);
        EXPECT_EQ(unescape_string_value(main.at("Icon")), entry.icon);
        EXPECT_EQ(unescape_string_value(main.at("Path")), entry.working_directory);
        // Exec is split back into arguments. A one-element vector shows that the leading blank
        // stayed inside the single quoted program path, neither dropped nor splitting it.
        EXPECT_EQ(split_exec(main.at("Exec")), std::vector<std::string> {entry.exec});
        // The Update action runs the installer with the single argument "update".
        EXPECT_EQ(split_exec(groups->at("Desktop Action Update").at("Exec")),
                  (std::vector<std::string> {entry.installer_path, "update"}));
    }
}

TEST_F(DesktopEntryFiles, AwkwardPathsValidateAndReadBackUnchanged)
{
    // Unlike gio below, the validator is required: the test fails, rather than skips, where it is
    // missing.
    const auto validator = platform_->find_program("desktop-file-validate");
    ASSERT_TRUE(validator) << "desktop-file-validate is installed by scripts/setup";

    // Each folder adds characters that the Exec rules or a shell treat specially: blanks, both
    // quotes, "%", backslash, "$", backticks, non-ASCII letters and ";&|<>*?#~()".
    const std::vector<std::string> install_dirs {
        "/opt/Quorvantis",
        "/home/user/My Programs/Quorvantis",
        R"(/tmp/it's "quoted"/Quorvantis)",
        "/tmp/100% sure/Quorvantis",
        R"(/tmp/back\slash $HOME `x`/Quorvantis)",
        "/tmp/Ünïcode ~ (x) & y;z #1 <a>|b*?/Quorvantis",
    };
    for (const auto &install_dir : install_dirs) {
        SCOPED_TRACE(install_dir);
        // The folder does not exist yet: the writer creates it.
        const fs::path file = folder_ / "share dir" / "applications" / "Pictoriva.desktop";
        const auto entry = entry_for(file, install_dir);
        // Every pass writes to the same file, so each later folder also overwrites the entry
        // written for the one before.
        const auto written = platform_->write_desktop_entry(entry);
        ASSERT_TRUE(written.ok) << written.error;

        const auto validation = platform_->run_process(*validator, {file.string()});
        ASSERT_TRUE(validation.started) << validation.error;
        EXPECT_EQ(validation.exit_code, 0);
        // Warnings count too. Any line the validator prints fails the test, not only a non-zero
        // exit code.
        EXPECT_EQ(validation.standard_output + validation.standard_error, "");

        // value_or and operator[] turn an unparsable file into empty groups and values, so the
        // expectations below fail with a readable difference instead of throwing.
        auto groups = parse_groups(read_file(file)).value_or(Groups {});
        auto &main = groups["Desktop Entry"];
        EXPECT_EQ(main["Type"], "Application");
        // Both actions are listed in this order, each followed by a semicolon.
        EXPECT_EQ(main["Actions"], "Update;Uninstall;");
        EXPECT_EQ(split_exec(main["Exec"]), std::vector<std::string> {entry.exec});
        EXPECT_EQ(unescape_string_value(main["Icon"]), entry.icon);
        EXPECT_EQ(unescape_string_value(main["Path"]), entry.working_directory);
        EXPECT_EQ(split_exec(groups["Desktop Action Update"]["Exec"]),
                  (std::vector<std::string> {entry.installer_path, "update"}));
        EXPECT_EQ(split_exec(groups["Desktop Action Uninstall"]["Exec"]),
                  (std::vector<std::string> {entry.installer_path, "uninstall"}));
    }
}

TEST_F(DesktopEntryFiles, GioStartsTheProductThroughTheEntry)
{
    const auto gio = platform_->find_program("gio");
    if (!gio)
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";

    // GLib checks that Exec's program exists before it expands "%%", so this path has no "%".
    const fs::path install_dir = folder_ / R"(it's "quoted" $HOME \ & more)";
    const fs::path marker = folder_ / "started";
    fs::create_directories(install_dir / "Pictoriva");
    const fs::path product = install_dir / "Pictoriva" / "qilm";
    {
        std::ofstream script(product);
        // The script writes $0, its working folder and its arguments, one per line, to the file
        // that PICTORIVA_MARKER names.
        script << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$PWD\" \"$@\" > \"$PICTORIVA_MARKER\"\n";
    }
    // owner_all gives the owner execute permission, so gio can start the script.
    fs::permissions(product, fs::perms::owner_all);
    // The script finds the marker path only through the environment it gets from this process by
    // way of gio. The final 1 overwrites any earlier value.
    ASSERT_EQ(::setenv("PICTORIVA_MARKER", marker.c_str(), 1), 0);

    const fs::path file = folder_ / "Pictoriva.desktop";
    const auto written = platform_->write_desktop_entry(entry_for(file, install_dir.string()));
    ASSERT_TRUE(written.ok) << written.error;
    const auto launch = platform_->run_process(*gio, {"launch", file.string()});
    ASSERT_TRUE(launch.started) << launch.error;
    ASSERT_EQ(launch.exit_code, 0) << launch.standard_error;

    // The marker can appear only after gio has returned, so it is polled every 50 ms for up to 10
    // s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read_file(marker).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Exactly two lines are expected. The program path shows that Exec survived the quoting, the
    // folder shows that Path was used as the working directory, and the lack of a third line shows
    // that Exec passed no arguments.
    EXPECT_EQ(read_file(marker),
              product.string() + "\n" + (install_dir / "Pictoriva").string() + "\n");
}

TEST_F(DesktopEntryFiles, ReplacesAnExistingEntryWholeAndLeavesNoTemporaryFile)
{
    const fs::path file = folder_ / "Pictoriva.desktop";
    {
        std::ofstream old(file);
        // The old file's 10000 bytes are longer than the new entry. A write into the old file that
        // did not truncate it would leave x's behind the new text.
        old << std::string(10000, 'x');
    }
    auto entry = entry_for(file, "/opt/Quorvantis");
    entry.comment = "second";
    ASSERT_TRUE(platform_->write_desktop_entry(entry).ok);

    const std::string text = read_file(file);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n"));
    // 'x' + std::string("xxxx") is "xxxxx". Five x in a row can only come from the old content.
    EXPECT_EQ(text.find('x' + std::string("xxxx")), std::string::npos);
    EXPECT_EQ(parse_groups(text).value_or(Groups {})["Desktop Entry"]["Comment"], "second");
    // Exactly one entry in the folder: the replacement leaves no temporary file beside the entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    struct stat status;
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // Masked with 07777, the mode must be exactly 0755: owner read, write and execute, others read
    // and execute, and no set-id or sticky bit.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

TEST_F(DesktopEntryFiles, FailuresReportAndWriteNothing)
{
    // A folder that cannot exist: its parent is a regular file.
    const fs::path blocker = folder_ / "not a folder";
    // A regular file stands where the entry's parent folder has to be made, so making that folder
    // fails.
    std::ofstream(blocker) << "file";
    const auto blocked = platform_->write_desktop_entry(
        entry_for(blocker / "Pictoriva.desktop", "/opt/Quorvantis"));
    EXPECT_FALSE(blocked.ok);
    // The error is expected to name the blocking path, found here by its last part.
    EXPECT_NE(blocked.error.find("not a folder"), std::string::npos) << blocked.error;

    // A control character has no representation in a desktop entry.
    const fs::path file = folder_ / "Pictoriva.desktop";
    auto entry = entry_for(file, "/opt/Quorvantis");
    // The installer path carries a control character, which the Update and Uninstall actions' Exec
    // lines would have to hold.
    entry.installer_path = "/opt/\x1b[31mred/installer";
    const auto unrepresentable = platform_->write_desktop_entry(entry);
    EXPECT_FALSE(unrepresentable.ok);
    EXPECT_FALSE(unrepresentable.error.empty());
    // The failure is found before anything is written: no file is left at the path, not even an
    // empty or partial one.
    EXPECT_FALSE(fs::exists(file));
}

TEST(DesktopEntryElsewhere, ShellLinksAreUnsupportedOnLinux)
{
    const auto platform = vesk::platform::create_host_platform();
    // The link path and /bin/true as target, with the other three fields empty. On Linux the call
    // fails, and its error contains "not supported".
    const auto result = platform->create_shell_link({"/tmp/x.lnk", "/bin/true", "", "", ""});
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("not supported"), std::string::npos);
    // The registry calls fail as well: the write reports not ok, and the read gives nullopt rather
    // than an empty list.
    EXPECT_FALSE(platform->write_registry_values("SOFTWARE\\x", {}).ok);
    EXPECT_EQ(platform->read_registry_values("SOFTWARE\\x", {"a"}), std::nullopt);
}
