// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The launcher as a whole process, wrapping the probe application library: run modes, payload
// extraction, the child's command line, exit status and clean-up. The same cases run on Linux
// and, built in the cross tree, under Wine.
#include "launcher/process_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vesk::launcher::testing {
namespace {

#if defined(_WIN32)
constexpr char separator = '\\';
#else
constexpr char separator = '/';
#endif

const std::string launcher = native_path(PROBE_LAUNCHER);
// ZARVEX_ONEFILE_DIRECTORY holds the short form where the file system has one.
const std::string launcher_directory
    = short_path_form(launcher.substr(0, launcher.find_last_of(separator)));

std::string variant_launcher(const std::string &variant)
{
#if defined(_WIN32)
    return native_path(std::string(VARIANT_DIRECTORY) + "/launcher-" + variant + ".exe");
#else
    return std::string(VARIANT_DIRECTORY) + "/launcher-" + variant;
#endif
}

// What one probe printed: its arguments and the launcher variables it saw.
struct Probe
{
    std::vector<std::string> argv;
    std::map<std::string, std::string> values;
};

std::vector<Probe> parse_probes(const std::string &out)
{
    std::vector<Probe> probes;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        if (line.rfind("argc=", 0) == 0)
            probes.emplace_back();
        if (probes.empty())
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key.rfind("argv[", 0) == 0)
            probes.back().argv.push_back(value);
        else
            probes.back().values.emplace(key, value);
    }
    return probes;
}

// The text after the first "<key>=" at the start of a line; the outer probe prints spawn-exit
// after everything the nested start printed.
std::string line_value(const std::string &out, const std::string &key)
{
    const std::string needle = key + "=";
    std::size_t at = out.rfind("\n" + needle);
    at = at == std::string::npos ? (out.rfind(needle, 0) == 0 ? 0 : std::string::npos) : at + 1;
    if (at == std::string::npos)
        return "<none>";
    const std::size_t end = out.find_first_of("\r\n", at);
    return out.substr(at + needle.size(),
                      end == std::string::npos ? end : end - at - needle.size());
}

// A second parent's status: 1618, "another installation is in progress", of which POSIX keeps
// the low eight bits.
#if defined(_WIN32)
const std::string in_use_status = "1618";
#else
const std::string in_use_status = "82";
#endif

std::string in_use_line(const std::string &unpack_directory)
{
    return "Error, unpack directory '" + unpack_directory
        + "' is in use by another run of the installer.\n";
}

bool all_digits(const std::string &text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

class LauncherProcess : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        temp_ = use_fresh_temp_directory();
        unpack_ = temp_ + separator + "Quorvantis" + separator + "temp";
    }

    void SetUp() override
    {
        for (const char *name : {"ZARVEX_ONEFILE_PARENT", "ZARVEX_ONEFILE_START",
                                 "ZARVEX_ONEFILE_DIRECTORY", "ZARVEX_ORIGINAL_ARGV0"})
            set_variable(name, std::nullopt);
        remove_tree(temp_ + separator + "Quorvantis");
    }

    static inline std::string temp_;
    static inline std::string unpack_;
};

TEST_F(LauncherProcess, PassesTheChildsExitStatusOnAndRemovesTheUnpackDirectory)
{
#if defined(_WIN32)
    // The statuses deployment tools read (1602, 1603, 1618, 1639) pass whole on Windows.
    const int statuses[] = {0, 3, 7, 1603};
#else
    const int statuses[] = {0, 3, 7};
#endif
    for (const int status : statuses) {
        SCOPED_TRACE(status);
        const RunResult result = run_program(launcher, {"exit=" + std::to_string(status)});
        EXPECT_EQ(result.status, status) << result.out << result.err;
        const auto probes = parse_probes(result.out);
        ASSERT_EQ(probes.size(), 1u) << result.out;
        EXPECT_EQ(probes[0].values.at("ZARVEX_ONEFILE_DIRECTORY"), launcher_directory);
        EXPECT_TRUE(all_digits(probes[0].values.at("ZARVEX_ONEFILE_PARENT")));
        EXPECT_FALSE(exists(unpack_));
    }
}

TEST_F(LauncherProcess, ArgumentZeroBecomesTheFullPath)
{
#if defined(_WIN32)
    const std::string typed = "installer.exe";
#else
    const std::string typed = "installer-probe";
#endif
    const RunResult result = run_program(launcher, {"exit=0"}, typed);
    const auto probes = parse_probes(result.out);
    ASSERT_EQ(probes.size(), 1u) << result.out << result.err;
    EXPECT_EQ(probes[0].argv.at(0), launcher);
    EXPECT_EQ(probes[0].values.at("ZARVEX_ORIGINAL_ARGV0"), typed);
}

TEST_F(LauncherProcess, ArgumentsReachTheApplicationUnchanged)
{
    struct Case
    {
        std::string typed; // Windows: as written on the command line
        std::string expected; // as the application receives it; empty: lost on the way
    };
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"\"with space\"", "with space"},
        {"\"with\ttab\"", "with\ttab"},
        {"\"x\\\"y\"", "x\"y"},
        {"C:\\dir\\", "C:\\dir\\"},
        {"\"C:\\my dir\\\\\"", "C:\\my dir\\"},
        {"\"two\\\\\\\\\\\"quote\"", "two\\\\\"quote"},
        {"\"\"", ""},
        {"\"gr\xc3\xbc\xc3\x9f"
         "e\"",
         "gr\xc3\xbc\xc3\x9f"
         "e"},
        {"last", "last"},
    };
    std::vector<std::string> arguments;
    std::vector<std::string> expected = {launcher};
    for (const Case &entry : cases) {
#if defined(_WIN32)
        arguments.push_back(entry.typed);
        if (!entry.expected.empty()) // an empty argument does not survive the command line
            expected.push_back(entry.expected);
#else
        arguments.push_back(entry.expected); // no command line to re-split: kept as they are
        expected.push_back(entry.expected);
#endif
    }
    const RunResult result = run_program(launcher, arguments);
    const auto probes = parse_probes(result.out);
    ASSERT_EQ(probes.size(), 1u) << result.out << result.err;
    EXPECT_EQ(probes[0].argv, expected);
}

TEST_F(LauncherProcess, WritesEveryEntryAndRewritesAnEarlierUnpack)
{
    // A stale, shorter file from an earlier run must be replaced, not kept.
    const std::string deep = unpack_ + separator + "data" + separator + "deep";
    make_directory(temp_ + separator + "Quorvantis");
    make_directory(deep);
    write_file(deep + separator + "chunk.bin", "stale");

    const std::string empty = std::string("data") + separator + "empty.bin";
    const std::string chunk = std::string("data") + separator + "deep" + separator + "chunk.bin";
    const std::string chunk_plus_one = std::string("data") + separator + "deep" + separator + "er"
        + separator + "chunk_plus_one.bin";
    const RunResult result
        = run_program(launcher, {"stat=" + empty, "stat=" + chunk, "stat=" + chunk_plus_one});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto probes = parse_probes(result.out);
    ASSERT_EQ(probes.size(), 1u) << result.out;
    EXPECT_EQ(probes[0].values.at("stat:" + empty), "0");
    EXPECT_EQ(probes[0].values.at("stat:" + chunk), "32768");
    EXPECT_EQ(probes[0].values.at("stat:" + chunk_plus_one), "32769");
    EXPECT_FALSE(exists(unpack_));
}

#if !defined(_WIN32)
// The clean-up meets links that someone planted in the unpack directory while the application
// ran: each goes as a link, and what it points at stays.
TEST_F(LauncherProcess, CleanUpRemovesPlantedLinksWithoutFollowingThem)
{
    const std::string outside = temp_ + "/outside";
    make_directory(outside);
    write_file(outside + "/precious.txt", "precious");
    make_directory(temp_ + "/Quorvantis");
    make_directory(unpack_);
    ASSERT_EQ(symlink(outside.c_str(), (unpack_ + "/to folder").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/precious.txt").c_str(), (unpack_ + "/to file").c_str()), 0);

    const RunResult result = run_program(launcher, {"exit=0"});

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_FALSE(exists(unpack_));
    EXPECT_EQ(entries_of(outside), std::set<std::string> {"precious.txt"});
    remove_tree(outside);
}
#endif

TEST_F(LauncherProcess, DamagedPayloadStopsBeforeAnythingIsWrittenOrStarted)
{
    for (const char *variant : {"magic0", "magic1", "magic2", "end_marker_only", "truncated",
                                "no_end_marker", "name_too_long"}) {
        SCOPED_TRACE(variant);
        const RunResult result = run_program(variant_launcher(variant), {"exit=5"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out.substr(0, result.out.find_first_of("\r\n")),
                  "Error, couldn't find attached data header.");
        EXPECT_EQ(result.out.find("argc="), std::string::npos);
        EXPECT_FALSE(exists(unpack_));
    }
}

TEST_F(LauncherProcess, InvalidParentVariableMakesAParent)
{
    struct Case
    {
        const char *label;
        std::optional<std::string> parent;
        bool start_kept; // absent and empty values remove nothing
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, true},
        {"empty", std::string(), true},
        {"digits then a letter", std::string("12a"), false},
        {"out of range", std::string("99999999999999999999999"), false},
        {"process of another image", std::to_string(current_process_id()), false},
        {"ended process", std::to_string(ended_process_id()), false},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.label);
        set_variable("ZARVEX_ONEFILE_PARENT", entry.parent);
        set_variable("ZARVEX_ONEFILE_START", "4711");
        const RunResult result = run_program(launcher, {});
        EXPECT_EQ(result.status, 0) << result.err;
        const auto probes = parse_probes(result.out);
        ASSERT_EQ(probes.size(), 1u) << result.out;
        // A parent unpacked and started the probe: it set its own id and the directory.
        const std::string parent = probes[0].values.at("ZARVEX_ONEFILE_PARENT");
        EXPECT_TRUE(all_digits(parent));
        EXPECT_NE(parent, entry.parent.value_or(""));
        EXPECT_EQ(probes[0].values.at("ZARVEX_ONEFILE_DIRECTORY"), launcher_directory);
        EXPECT_EQ(probes[0].values.at("ZARVEX_ONEFILE_START"),
                  entry.start_kept ? "4711" : "<unset>");
    }
}

TEST_F(LauncherProcess, NestedStartFindsItsGrandparentOnlyThroughTheSameExecutable)
{
    const std::string copy = temp_ + separator + "copy-of-launcher"
#if defined(_WIN32)
        + ".exe"
#endif
        ;
    copy_file(launcher, copy);
    struct Case
    {
        const char *label;
        std::string path;
        bool child_mode;
    };
    const std::vector<Case> cases = {
        {"same path", launcher, true},
        {"other form of the same path", other_path_form(launcher, temp_), true},
        {"copy at another path", copy, false},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.label);
        const RunResult result = run_program(launcher, {"spawn=" + entry.path});
        EXPECT_EQ(result.status, 0) << result.err;
        const auto probes = parse_probes(result.out);
        ASSERT_GE(probes.size(), 1u) << result.out;
        const std::string outer = probes[0].values.at("ZARVEX_ONEFILE_PARENT");
        if (entry.child_mode) {
            // The nested start ran the application at once from the existing unpack directory.
            ASSERT_EQ(probes.size(), 2u) << result.out << result.err;
            EXPECT_EQ(probes[1].argv.at(1), "nested");
            EXPECT_EQ(probes[1].values.at("ZARVEX_ONEFILE_PARENT"), outer);
            EXPECT_EQ(line_value(result.out, "spawn-exit"), "0");
            continue;
        }
        // Another executable with the same unpack directory is a second parent: it stops.
        EXPECT_EQ(line_value(result.out, "spawn-exit"), in_use_status) << result.out << result.err;
        EXPECT_NE(result.err.find(in_use_line(unpack_)), std::string::npos) << result.err;
        EXPECT_EQ(probes.size(), 1u) << result.out;
    }
}

TEST_F(LauncherProcess, SecondParentStopsAndLeavesTheFirstOnesFilesAlone)
{
    const std::string chunk = std::string("data") + separator + "deep" + separator + "chunk.bin";
    // While the first parent's application runs, it starts the same executable as a parent.
    const RunResult result = run_program(launcher, {"spawn-parent=" + launcher, "stat=" + chunk});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto probes = parse_probes(result.out);
    ASSERT_EQ(probes.size(), 1u) << result.out; // the second parent started no application
    EXPECT_EQ(line_value(result.out, "spawn-exit"), in_use_status);
#if defined(_WIN32)
    // The first parent's lock names it: its program and its process.
    EXPECT_EQ(result.err,
              in_use_line(unpack_) + "The installer that runs: " + launcher + " (process "
                  + probes[0].values.at("ZARVEX_ONEFILE_PARENT") + ").\n");
#else
    EXPECT_EQ(result.err, in_use_line(unpack_));
#endif
    // The first application goes on afterwards, its files as they were.
    EXPECT_EQ(probes[0].values.at("stat:" + chunk), "32768");
    // Then its parent removes everything it made.
    EXPECT_FALSE(exists(unpack_));
    EXPECT_EQ(entries_of(temp_ + separator + "Quorvantis"), std::set<std::string> {});
}

TEST_F(LauncherProcess, CrashedParentNeverBlocksTheNextOne)
{
    const std::string chunk = std::string("data") + separator + "deep" + separator + "chunk.bin";
    // The application ends its parent as a crash would, then ends itself.
    const RunResult crashed = run_program(launcher, {"show-pid", "kill-parent"});
    EXPECT_EQ(line_value(crashed.out, "kill-parent"), "done") << crashed.out << crashed.err;
#if defined(_WIN32)
    EXPECT_EQ(crashed.status, 137);
#else
    EXPECT_EQ(crashed.signal, SIGKILL);
#endif
    const auto probes = parse_probes(crashed.out);
    ASSERT_EQ(probes.size(), 1u) << crashed.out;
    const unsigned long application = std::stoul(probes[0].values.at("pid"));
    for (int wait = 0; wait < 300 && process_alive(application); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(process_alive(application));
    EXPECT_TRUE(exists(unpack_)); // nobody cleaned up after the crash

    const RunResult next = run_program(launcher, {"stat=" + chunk});
    EXPECT_EQ(next.status, 0) << next.err;
    const auto next_probes = parse_probes(next.out);
    ASSERT_EQ(next_probes.size(), 1u) << next.out;
    EXPECT_EQ(next_probes[0].values.at("stat:" + chunk), "32768");
    EXPECT_FALSE(exists(unpack_));
    EXPECT_EQ(entries_of(temp_ + separator + "Quorvantis"), std::set<std::string> {});
}

TEST_F(LauncherProcess, ExtractionFailureKeepsWhatWasWritten)
{
    // A name component longer than file systems allow makes the last entry's open fail.
    const std::string unwritable
        = unpack_ + separator + "data" + separator + std::string(300, 'n') + ".bin";
    const RunResult result = run_program(variant_launcher("name_over_limit"), {});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out.find("argc="), std::string::npos);
    EXPECT_EQ(result.err, "Error, failed to open '" + unwritable + "' for writing.\n");
    EXPECT_TRUE(exists(unpack_ + separator + "main.so"));
    EXPECT_TRUE(exists(unpack_ + separator + "data" + separator + "kept.bin"));
    remove_tree(unpack_);
}

#if !defined(_WIN32)
TEST_F(LauncherProcess, InterruptWhileTheChildRunsEndsItAndRemovesTheUnpackDirectory)
{
    // The signal goes to the parent alone; the parent passes it on to the child.
    struct Child
    {
        const char *name;
        std::vector<std::string> arguments;
        int status; // the parent's own status; -1: the parent ends by the signal
    };
    const Child children[] = {
        // Ends by the signal: so does the parent.
        {"default", {"show-pid", "sleep=120"}, -1},
        // Stops cleanly with a status of its own: the parent returns it.
        {"stops", {"show-pid", "signal-exit=66", "sleep=120"}, 66},
        // Does not end: the parent ends it after the grace period and ends by the signal.
        {"ignores", {"show-pid", "ignore-signals", "sleep=120"}, -1},
    };
    for (const Child &child : children) {
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(child.name) + " " + std::to_string(signal_number));
            const RunResult result
                = run_and_interrupt(launcher, child.arguments, "pid=", signal_number);
            if (child.status < 0) {
                EXPECT_EQ(result.signal, signal_number) << result.out << result.err;
            } else {
                EXPECT_EQ(result.signal, 0) << result.out << result.err;
                EXPECT_EQ(result.status, child.status) << result.out << result.err;
            }
            const auto probes = parse_probes(result.out);
            ASSERT_EQ(probes.size(), 1u) << result.out;
            EXPECT_FALSE(process_alive(std::stoul(probes[0].values.at("pid"))));
            EXPECT_FALSE(exists(unpack_));
            if (std::string(child.name) == "ignores")
                break; // each of these waits out the grace period
        }
    }
}

TEST_F(LauncherProcess, InterruptDuringTheUnpackEndsByTheSignalAndLeavesNothing)
{
    const std::string many = MANY_ENTRIES_LAUNCHER;
    // How long a whole run takes on this machine (the fastest of three), so that the
    // interrupts spread over the unpack.
    auto whole_run = std::chrono::steady_clock::duration::max();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto started = std::chrono::steady_clock::now();
        const RunResult whole = run_program(many, {"exit=0"});
        whole_run = std::min(whole_run, std::chrono::steady_clock::now() - started);
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_FALSE(exists(unpack_));
    }

    constexpr int runs = 20;
    int before_the_child = 0;
    for (int run = 0; run < runs; ++run) {
        const int signal_number = run % 2 == 0 ? SIGTERM : SIGINT;
        // Spread over the first half of a run, most of which is the unpack; a late one meets the
        // child instead, which the parent ends after its grace period.
        const auto delay
            = std::chrono::duration_cast<std::chrono::microseconds>(whole_run * run / (2 * runs));
        SCOPED_TRACE("signal " + std::to_string(signal_number) + " after "
                     + std::to_string(delay.count()) + " us");
        const RunResult result = run_and_signal_after(many, {"sleep=60"}, delay, signal_number);
        EXPECT_EQ(result.signal, signal_number) << "status " << result.status << "\n" << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(exists(unpack_));
        remove_tree(unpack_);
        if (result.out.find("argc=") == std::string::npos)
            ++before_the_child;
    }
    // Most runs must really have been interrupted while entries were being written.
    EXPECT_GE(before_the_child, runs / 2)
        << "a whole run took "
        << std::chrono::duration_cast<std::chrono::milliseconds>(whole_run).count() << " ms";
}

TEST_F(LauncherProcess, ApplicationOutlivingACrashedParentDoesNotBlockTheNextOne)
{
    // The application ends its parent as a crash would and, still running from the unpacked
    // files, starts the next parent.
    const RunResult result = run_program(launcher, {"kill-parent", "spawn-parent=" + launcher});
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(line_value(result.out, "kill-parent"), "done") << result.out << result.err;
    EXPECT_EQ(line_value(result.out, "spawn-exit"), "0") << result.out << result.err;
    EXPECT_EQ(parse_probes(result.out).size(), 2u) << result.out;
    EXPECT_FALSE(exists(unpack_));
}

// Restores an environment variable when the test ends.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const std::optional<std::string> &value) : name_(name)
    {
        if (const char *previous = std::getenv(name))
            previous_ = previous;
        set_variable(name, value);
    }
    ~ScopedVariable() { set_variable(name_, previous_); }

private:
    const char *name_;
    std::optional<std::string> previous_;
};

TEST_F(LauncherProcess, SharedTemporaryDirectoryGetsAPrivateDirectoryPerUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to leave a directory of another user behind";
    // A temporary directory that every user may write to, as /tmp.
    const std::string shared = temp_ + "/shared";
    make_directory(shared);
    chmod(shared.c_str(), 01777);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedVariable temp("TMPDIR", shared);
    const std::string own = shared + "/quorvantis-" + std::to_string(geteuid());

    // Another user's earlier run left its directories under the names a private {TEMP} has.
    make_directory(shared + "/Quorvantis/temp");
    ASSERT_EQ(chown((shared + "/Quorvantis").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown((shared + "/Quorvantis/temp").c_str(), 65534, 65534), 0);

    const RunResult result = run_program(launcher, {"show-dir"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(line_value(result.out, "dir"), own + "/Quorvantis/temp");
    struct stat status
    { };
    ASSERT_EQ(lstat(own.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_FALSE(exists(own + "/Quorvantis/temp"));
    EXPECT_TRUE(exists(shared + "/Quorvantis/temp"));

    // A per-user directory that someone else put there is never used.
    remove_tree(own);
    make_directory(shared + "/elsewhere");
    ASSERT_EQ(symlink((shared + "/elsewhere").c_str(), own.c_str()), 0);
    const RunResult planted = run_program(launcher, {});
    EXPECT_EQ(planted.status, 2);
    EXPECT_EQ(planted.err.rfind("Error, unpack directory '" + own + "'", 0), 0u) << planted.err;
    EXPECT_EQ(entries_of(shared + "/elsewhere"), std::set<std::string> {});
    remove_tree(shared);
}

TEST_F(LauncherProcess, RefusesAnUnpackDirectoryThatOthersCouldControl)
{
    const std::string parent = temp_ + "/Quorvantis";
    struct Case
    {
        const char *label;
        std::function<void()> prepare;
    };
    const std::vector<Case> cases = {
        {"parent readable by others",
         [&] {
             make_directory(parent);
             chmod(parent.c_str(), 0755);
         }},
        {"unpack directory writable by the group",
         [&] {
             make_directory(unpack_);
             chmod(unpack_.c_str(), 0770);
         }},
        {"unpack directory a link",
         [&] {
             make_directory(parent);
             make_directory(temp_ + "/elsewhere");
             symlink((temp_ + "/elsewhere").c_str(), unpack_.c_str());
         }},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.label);
        entry.prepare();
        const RunResult result = run_program(launcher, {});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err.rfind("Error, unpack directory '", 0), 0u) << result.err;
        EXPECT_EQ(result.out.find("argc="), std::string::npos);
        remove_tree(parent);
        remove_tree(temp_ + "/elsewhere");
    }
}
#endif

} // namespace
} // namespace vesk::launcher::testing
