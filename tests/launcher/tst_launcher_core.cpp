// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The launcher's platform-neutral logic against a fake system: path specs, run-mode decision,
// payload reading, argument quoting, directory creation and clean-up sequencing.
#include "launcher_core.h"
#include "support/windows_split.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace vesk::launcher {
namespace {

// Builds SystemAccess from lambdas that capture this, so the fake must outlive the access it
// returns. Fields changed after access() is called show up through the same access, which lets
// tests see what the code under test writes to the environment.
struct FakeSystem
{
    std::map<std::string, std::string> environment;
    std::map<unsigned long, std::string> processes;
    std::optional<std::string> temp = "/run/user/1000/";
    std::optional<std::string> home = "/home/name";
    std::optional<std::string> argument0 = "/opt/x/Setup.EXE";
    int identity_lookups = 0;

    SystemAccess access()
    {
        SystemAccess system;
        system.get_env = [this](const char *name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            // An empty value counts as unset, as it does for the empty-parent case in RunMode.
            if (found == environment.end() || found->second.empty())
                return std::nullopt;
            return found->second;
        };
        system.set_env = [this](const char *name, const std::string &value) {
            environment[name] = value;
        };
        system.unset_env = [this](const char *name) {
            environment.erase(name);
        };
        // Fixed id 4242: the parent id the run-mode test expects to be written back.
        system.process_id = [] {
            return 4242ul;
        };
        // Counts every lookup; an id not in processes has no path.
        system.identity_path_of_process = [this](unsigned long pid) -> std::optional<std::string> {
            ++identity_lookups;
            const auto found = processes.find(pid);
            if (found == processes.end())
                return std::nullopt;
            return found->second;
        };
        system.own_identity_path = [] {
            return std::string("/opt/x/installer");
        };
        system.argument0 = [this] {
            return argument0;
        };
        system.temp_directory = [this] {
            return temp;
        };
        system.home_folder = [this] {
            return home;
        };
        system.cache_folder = [] {
            return std::optional<std::string>("/home/name/.cache/");
        };
        system.current_time = [] {
            // Fixed time, which {TIME} shows as "133000000000000000" when no start variable is set
            // yet.
            return 133000000000000000LL;
        };
        return system;
    }
};

TEST(PathSpec, ExpandsTokens)
{
    struct Case
    {
        std::string spec;
        std::optional<std::string> argument0;
        std::optional<std::string> expected; // none: expansion fails
    };
    // Per these cases: tokens match in any letter case, the trailing '/' of the temp and cache
    // folders is dropped, PROGRAM_BASE strips the extension (".exe" gives ""), PROGRAM_DIR of a
    // bare name is that name, an unknown token fails, an unclosed token is dropped, and "{X"
    // before a token disappears.
    const std::vector<Case> cases = {
        {"{TEMP}/Quorvantis/temp", {}, "/run/user/1000/Quorvantis/temp"},
        {"{temp}", {}, "/run/user/1000"},
        {"{Temp}/x", {}, "/run/user/1000/x"},
        {"{HOME}", {}, "/home/name"},
        {"{CACHE_DIR}/c", {}, "/home/name/.cache/c"},
        {"{PROGRAM}", {}, "/opt/x/Setup.EXE"},
        {"{PROGRAM_BASE}", {}, "/opt/x/Setup"},
        {"{PROGRAM_BASE}", "a.exe", "a"},
        {"{PROGRAM_BASE}", ".exe", ""},
        {"{PROGRAM_DIR}", {}, "/opt/x"},
        {"{PROGRAM_DIR}", "installer", "installer"},
        {"{COMPANY}/{PRODUCT}/{VERSION}", {}, "Quorvantis/Pictoriva - Installer/1.0.0"},
        {"{PID}", {}, "4242"},
        {"{FOO}/x", {}, std::nullopt},
        {"abc{TEMP", {}, "abc"},
        {"{X{TEMP}", {}, "/run/user/1000"},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.spec);
        FakeSystem fake;
        // Only cases that name argument0 replace the fake's default program path.
        if (entry.argument0)
            fake.argument0 = entry.argument0;
        std::string output;
        const bool expanded = expand_path_spec(output, entry.spec, path_capacity, fake.access());
        EXPECT_EQ(expanded, entry.expected.has_value());
        if (entry.expected) {
            EXPECT_EQ(output, *entry.expected);
        }
    }
}

TEST(PathSpec, ProcessTokensAgreeBetweenParentAndChild)
{
    FakeSystem fake;
    const SystemAccess system = fake.access();
    std::string output;
    // {TIME} creates the start variable once; a child inherits it and sees the same time.
    ASSERT_TRUE(expand_path_spec(output, "{TIME}", path_capacity, system));
    EXPECT_EQ(output, "133000000000000000");
    EXPECT_EQ(fake.environment.at("ZARVEX_ONEFILE_START"), output);
    // Overwriting the variable shows that, once it is set, its value is used and current_time is
    // not.
    fake.environment["ZARVEX_ONEFILE_START"] = "17";
    ASSERT_TRUE(expand_path_spec(output, "{TIME}", path_capacity, system));
    EXPECT_EQ(output, "17");
    // {PID} is the parent's id once the variable is set.
    fake.environment["ZARVEX_ONEFILE_PARENT"] = "99";
    ASSERT_TRUE(expand_path_spec(output, "{PID}", path_capacity, system));
    EXPECT_EQ(output, "99");
}

TEST(PathSpec, CapacityBounds)
{
    FakeSystem fake;
    const SystemAccess system = fake.access();
    std::string output;
    // The capacity includes a terminator: "a" needs 2.
    EXPECT_FALSE(expand_path_spec(output, "a", 1, system));
    EXPECT_TRUE(expand_path_spec(output, "a", 2, system));
    // A temporary directory that does not fit is left out; the literal after it still counts.
    EXPECT_TRUE(expand_path_spec(output, "{TEMP}x", 10, system));
    EXPECT_EQ(output, "x");
    // A fixed token that overflows the capacity aborts rather than returning false, and so does a
    // parent variable that is not a number.
    EXPECT_DEATH(expand_path_spec(output, "{COMPANY}", 5, system), "");
    fake.environment["ZARVEX_ONEFILE_PARENT"] = "12a";
    EXPECT_DEATH(expand_path_spec(output, "{PID}", path_capacity, system), "");
}

TEST(PathSpec, FailedFolderLookupFails)
{
    FakeSystem fake;
    fake.home.reset();
    std::string output;
    EXPECT_FALSE(expand_path_spec(output, "{HOME}", path_capacity, fake.access()));
}

TEST(RunMode, ChildOnlyForALiveProcessOfTheSameExecutable)
{
    struct Case
    {
        std::optional<std::string> parent;
        RunMode expected;
        bool start_kept;
    };
    // Per these cases: leading spaces and '+' are accepted, while trailing junk or a value too
    // large for the id is rejected. The start variable is dropped only when a parent value was
    // given and rejected. Outside child mode the parent variable is rewritten to this process's
    // id.
    const std::vector<Case> cases = {
        {std::nullopt, RunMode::parent, true}, {"", RunMode::parent, true},
        {"100", RunMode::child, true},         {" +100", RunMode::child, true},
        {"100a", RunMode::parent, false},      {"99999999999999999999999", RunMode::parent, false},
        {"200", RunMode::parent, false}, // another executable
        {"300", RunMode::parent, false}, // no such process
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.parent.value_or("<absent>"));
        FakeSystem fake;
        // Pid 100 runs the same executable that own_identity_path reports, pid 200 another one,
        // and 300 none at all.
        fake.processes = {{100, "/opt/x/installer"}, {200, "/usr/bin/bash"}};
        fake.environment["ZARVEX_ONEFILE_START"] = "5";
        if (entry.parent)
            fake.environment["ZARVEX_ONEFILE_PARENT"] = *entry.parent;
        EXPECT_EQ(decide_run_mode(fake.access()), entry.expected);
        EXPECT_EQ(fake.environment.count("ZARVEX_ONEFILE_START") == 1, entry.start_kept);
        const std::string expected_parent
            = entry.expected == RunMode::child ? *entry.parent : "4242";
        EXPECT_EQ(fake.environment.at("ZARVEX_ONEFILE_PARENT"), expected_parent);
    }
}

std::vector<unsigned char> bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// ASCII as little-endian UTF-16, followed by a two-byte zero terminator.
std::string utf16(std::string_view ascii)
{
    std::string out;
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out + std::string(2, '\0');
}

// The size as 8 little-endian bytes.
std::string size64(std::uint64_t size)
{
    std::string out;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
    return out;
}

TEST(Payload, ReadsEntriesAndMapsSeparators)
{
    // Layout: "KAX", then for each entry a UTF-16 name, a 64-bit size and the data, up to an empty
    // name. The trailing size64(0) after that end marker shows that bytes past it do not stop the
    // read.
    const std::string container = "KAX" + utf16("main.so") + size64(3) + "lib"
        + utf16("vesk\\assets\\ui\\fonts\\a.ttf") + size64(0) + std::string(2, '\0') + size64(0);
    const auto data = bytes(container);
    const auto entries = read_payload(data);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "main.so");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>((*entries)[0].data), 3), "lib");
    // Backslashes in stored names become '/'.
    EXPECT_EQ((*entries)[1].name, "vesk/assets/ui/fonts/a.ttf");
    EXPECT_EQ((*entries)[1].size, 0u);
    EXPECT_EQ(make_target_path("/t", (*entries)[1].name), "/t/vesk/assets/ui/fonts/a.ttf");
}

TEST(Payload, RejectsEveryReadBeyondTheEnd)
{
    const std::string valid = "KAX" + utf16("main.so") + size64(3) + "lib" + std::string(2, '\0');
    // Every cut of a valid container misses some field or the end marker.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        SCOPED_TRACE(length);
        const auto data = bytes(valid.substr(0, length));
        EXPECT_FALSE(read_payload(data));
    }
    EXPECT_TRUE(read_payload(bytes(valid)));
    // A size larger than the bytes that remain is rejected without wrapping the position.
    const std::string huge_size
        = "KAX" + utf16("main.so") + size64(~0ull) + "lib" + std::string(2, '\0');
    EXPECT_FALSE(read_payload(bytes(huge_size)));
    // A container with no entry before its end marker is rejected.
    EXPECT_FALSE(read_payload(bytes("KAX" + std::string(2, '\0'))));
    // A name of 1024 UTF-16 units is rejected and one of 1023 is accepted.
    EXPECT_FALSE(read_payload(
        bytes("KAX" + utf16(std::string(1024, 'a')) + size64(0) + std::string(2, '\0'))));
    EXPECT_TRUE(read_payload(
        bytes("KAX" + utf16(std::string(1023, 'a')) + size64(0) + std::string(2, '\0'))));
}

TEST(CommandLine, QuotesSoThatSplittingGivesTheArgumentBack)
{
    // An argument with a space, tab or quote is quoted. Backslashes are doubled only before a
    // quote, whether embedded or closing, so "C:\dir\" stays as it is. An empty argument adds
    // nothing.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"/S", L"/S"},
        {L"a b", L"\"a b\""},
        {L"x\"y", L"\"x\\\"y\""},
        {L"C:\\dir\\", L"C:\\dir\\"},
        {L"C:\\my dir\\", L"\"C:\\my dir\\\\\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {L"tab\there", L"\"tab\there\""},
        {L"", L""},
        {L"C:\\Program Files\\Setup\\installer.exe",
         L"\"C:\\Program Files\\Setup\\installer.exe\""},
    };
    for (const auto &[argument, expected] : cases) {
        std::wstring command_line;
        append_quoted_argument(command_line, argument);
        EXPECT_EQ(command_line, expected);
    }
    // The line already holds capacity-2 characters, so two more leave no room for the terminator,
    // and the call aborts.
    std::wstring full(command_line_capacity - 2, L'x');
    EXPECT_DEATH(append_quoted_argument(full, L"ab"), "");
}

TEST(CommandLine, ProgramPathIsQuotedWithoutEscapes)
{
    // Argument 0 knows no backslash escapes: a doubled final backslash would name another file.
    const std::vector<std::wstring> programs = {
        L"C:\\Setup\\installer.exe",
        L"C:\\Program Files\\Setup\\installer.exe",
        L"\\\\?\\C:\\odd dir\\",
        L"C:\\dir\\\\",
    };
    // Each program path, followed by a quoted argument, must split back into exactly those two
    // words.
    for (const auto &program : programs) {
        std::wstring command_line;
        append_program_argument(command_line, program);
        command_line += L" ";
        append_quoted_argument(command_line, L"C:\\my dir\\");
        EXPECT_EQ(vesk::test::split_windows_command_line<wchar_t>(command_line),
                  (std::vector<std::wstring> {program, L"C:\\my dir\\"}));
    }
    std::wstring command_line;
    // A quote cannot appear in a program path written without escapes, so the call aborts.
    EXPECT_DEATH(append_program_argument(command_line, L"a\"b"), "");
}

// A second parent shows its message box unless the application would run without a person.
TEST(AnotherRun, QuietAsTheApplicationMatchesIt)
{
    // Per these rows: only the exact word "/quiet" counts, in any letter case. The values of /log,
    // /dir and /proxy are skipped. An empty argument is skipped, so the next word becomes the
    // value.
    const struct
    {
        std::vector<const char *> arguments; // after the program
        bool quiet;
    } rows[] = {
        {{}, false},
        {{"/quiet"}, true},
        {{"update", "/QUIET"}, true},
        {{"/Quiet", "install", "/dir", "C:\\Apps"}, true},
        {{"/log", "C:\\log.txt", "/quiet"}, true},
        {{"quiet"}, false},
        {{"--quiet"}, false},
        {{"/quiet2"}, false},
        {{"uninstall"}, false},
        // The value of a switch that takes one is no switch, whatever it looks like.
        {{"/log", "/quiet"}, false},
        {{"/DIR", "/quiet", "update"}, false},
        {{"/Proxy", "/quiet"}, false},
        {{"/proxy", "proxy.example:8080", "/quiet"}, true},
        // The application never sees an empty argument: the word after it is the value.
        {{"/log", "", "/quiet"}, false},
        {{"", "/quiet"}, true},
        {{"/log"}, false},
    };
    for (const auto &row : rows) {
        // argv[0] is prepended, so is_quiet_run examines only the words after it.
        std::vector<const char *> argv {"installer"};
        argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
        std::string line;
        for (const char *argument : row.arguments)
            line += std::string(argument) + " ";
        EXPECT_EQ(is_quiet_run(static_cast<int>(argv.size()), argv.data()), row.quiet) << line;
    }
    // The program itself is never a switch.
    const char *program_only[] = {"/quiet"};
    EXPECT_FALSE(is_quiet_run(1, program_only));
}

TEST(AnotherRun, TheLockRecordNamesTheRunningInstaller)
{
    // The record is the process id, a newline and the program path.
    const UnpackHolder holder {4242, "/opt/x/installer"};
    const std::string record = holder_record(holder);
    EXPECT_EQ(record, "4242\n/opt/x/installer");
    const UnpackHolder read = parse_holder_record(record);
    EXPECT_EQ(read.process_id, 4242u);
    EXPECT_EQ(read.program, "/opt/x/installer");
    EXPECT_EQ(in_use_message(read),
              "Another installation of Pictoriva is in progress.\n\nThe installer that runs: "
              "/opt/x/installer (process 4242).\n\nFinish or close that installer, then start "
              "this one again.");

    // A record cut short, or not one at all, names only what it says.
    const struct
    {
        const char *record;
        unsigned long process_id;
        const char *program;
    } partial[] = {
        {"", 0, ""},
        {"4242", 0, ""},
        {"4242\n", 4242, ""},
        {"\n/opt/x/installer", 0, "/opt/x/installer"},
        {"12ab\n/opt/x/installer", 0, "/opt/x/installer"},
        {"99999999999\n/p", 0, "/p"},
        {"4294967296\n/p", 0, "/p"},
        {"4294967295\n/p", 4294967295ul, "/p"},
        {"1\n/opt/x\n/evil", 1, ""},
        {"1\n/opt/\x1b[2Jx", 1, ""},
    };
    for (const auto &row : partial) {
        const UnpackHolder parsed = parse_holder_record(row.record);
        EXPECT_EQ(parsed.process_id, row.process_id) << row.record;
        EXPECT_EQ(parsed.program, row.program) << row.record;
    }
    // An empty program gives no description, and an id of 0 leaves out the process part.
    EXPECT_EQ(describe_holder({4242, ""}), "");
    EXPECT_EQ(describe_holder({0, "/opt/x/installer"}),
              "The installer that runs: /opt/x/installer.");
    EXPECT_EQ(in_use_message({}),
              "Another installation of Pictoriva is in progress.\n\nFinish or "
              "close that installer, then start this one again.");
}

TEST(KnownDirectories, CreatesMissingParentsOnceAndStopsAtKnownOnes)
{
    std::vector<std::string> created;
    std::map<std::string, bool> existing = {{"/home/name", true}, {"/tmp", true}};
    // The fake fails any directory whose parent was neither present nor made earlier, so every
    // success shows that parents are made first. "/tmp" and "/home/name" exist already, and the
    // second file under the same tree makes nothing new.
    KnownDirectories directories([] { return std::string("/home/name"); },
                                 [&](const std::string &directory) {
                                     if (existing.count(directory))
                                         return DirectoryResult::existed;
                                     const auto parent
                                         = directory.substr(0, directory.find_last_of('/'));
                                     if (!parent.empty() && !existing.count(parent))
                                         return DirectoryResult::failed;
                                     existing[directory] = true;
                                     created.push_back(directory);
                                     return DirectoryResult::created;
                                 });
    EXPECT_TRUE(directories.create_containing_dirs("/tmp/q/temp/vesk/assets/a.png"));
    EXPECT_TRUE(directories.create_containing_dirs("/tmp/q/temp/vesk/assets/b.png"));
    EXPECT_TRUE(directories.create_containing_dirs("/home/name/c.txt"));
    EXPECT_EQ(created,
              (std::vector<std::string> {"/tmp/q", "/tmp/q/temp", "/tmp/q/temp/vesk",
                                         "/tmp/q/temp/vesk/assets"}));
    // Succeeds even though the fake would fail a request for "C:", so the drive root is never
    // requested.
    EXPECT_TRUE(directories.create_containing_dirs("C:/file"));
}

TEST(KnownDirectories, KeepsCreatingWhenTheListIsFull)
{
    int requests = 0;
    KnownDirectories directories([] { return std::string("/h"); },
                                 [&](const std::string &) {
                                     ++requests;
                                     return DirectoryResult::created;
                                 });
    // 1100 distinct directories, more than the list keeps; /d1050 came after the list was full, so
    // it is requested again.
    for (int i = 0; i < 1100; ++i)
        EXPECT_TRUE(directories.create_directory_cached("/d" + std::to_string(i)));
    EXPECT_EQ(directories.size(), max_known_directories);
    EXPECT_TRUE(directories.create_directory_cached("/d1050"));
    EXPECT_EQ(requests, 1101); // remembered ones are not asked for again, the rest are
}

TEST(StopGate, NothingIsCreatedOnceTheStopReturns)
{
    // Each round stops after round % 40 sections, 0 to 39, so some rounds stop before the first
    // one.
    for (int round = 0; round < 300; ++round) {
        StopGate gate;
        std::atomic<int> created {0};
        std::atomic<bool> in_section {false};
        std::atomic<bool> turned_away {false};
        std::atomic<unsigned> spun {0};
        std::thread main_thread([&] {
            for (;;) {
                if (!gate.enter()) {
                    turned_away = true;
                    return;
                }
                in_section = true;
                ++created;
                // A long write, checked between chunks. The chunks spin rather than yield: on a
                // machine busy with other work every yield hands the core away, and the rounds
                // would take minutes.
                for (int chunk = 0; chunk < 64 && !gate.stop_requested(); ++chunk)
                    for (int work = 0; work < 2000; ++work)
                        spun.fetch_add(1, std::memory_order_relaxed);
                in_section = false;
                gate.leave();
            }
        });
        // Stop at a different point of the run every round, sometimes before the first section.
        while (created.load() < round % 40)
            std::this_thread::yield();
        // stop must wait for a section in progress to leave, so none is running once it returns
        // and no later enter succeeds.
        gate.stop();
        EXPECT_FALSE(in_section.load());
        const int created_at_stop = created.load();
        main_thread.join();
        EXPECT_TRUE(turned_away.load());
        EXPECT_EQ(created.load(), created_at_stop);
        EXPECT_FALSE(gate.close()); // the interrupt ends the process, not the main thread
    }
}

TEST(StopGate, AClosedGateKeepsTheInterruptWaiting)
{
    // Never destroyed: the interrupt below waits on it until the test program ends.
    auto *gate = new StopGate;
    // A gate not yet stopped can be closed; after that, enter is refused and stop blocks.
    ASSERT_TRUE(gate->close());
    EXPECT_FALSE(gate->enter());
    // The flag is also never freed, so the detached thread never writes to freed memory.
    auto *stopped = new std::atomic<bool> {false};
    std::thread([gate, stopped] {
        gate->stop();
        *stopped = true;
    }).detach();
    // 200 ms is how long the blocked stop is watched.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(stopped->load());
}

TEST(Cleanup, TwoThreadsEndAndReleaseTheChildExactlyOnce)
{
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> waits {0}, terminations {0}, releases {0}, deletions {0};
        std::atomic<bool> directory_present {true};
        std::atomic<bool> waited_after_termination {false};
        CleanupActions actions;
        // Returning false means the child has not exited. The first wait lasts the grace period;
        // the one after termination uses the termination wait.
        actions.wait_for_exit = [&](std::intptr_t, unsigned milliseconds) {
            ++waits;
            if (terminations.load() == 1) {
                EXPECT_EQ(milliseconds, termination_wait_milliseconds);
                waited_after_termination = true;
            } else {
                EXPECT_EQ(milliseconds, child_grace_milliseconds);
            }
            return false;
        };
        actions.terminate = [&](std::intptr_t) {
            ++terminations;
        };
        actions.release = [&](std::intptr_t) {
            ++releases;
        };
        actions.delete_tree = [&](const std::string &) {
            ++deletions;
            directory_present = false;
        };
        actions.is_directory = [&](const std::string &) {
            return directory_present.load();
        };
        actions.sleep = [](unsigned) {
        };
        std::atomic<std::intptr_t> child {7};
        std::atomic<bool> armed {true};
        // Both threads clean up the same child and directory at once. The counts below show that
        // only one of them waits, terminates and releases, and that the child is set to no_child.
        std::thread other([&] { cleanup_unpack_dir(child, armed, "/u", actions); });
        cleanup_unpack_dir(child, armed, "/u", actions);
        other.join();
        // The grace period, then the end of the terminated child, before anything is deleted.
        EXPECT_EQ(waits, 2);
        EXPECT_TRUE(waited_after_termination);
        EXPECT_EQ(terminations, 1);
        EXPECT_EQ(releases, 1);
        EXPECT_EQ(child.load(), no_child);
        // Both threads may delete; the first deletion makes the directory absent for the second.
        EXPECT_GE(deletions, 1);
    }
}

TEST(Cleanup, RetriesTheDeletionAndDeletesNothingUnarmed)
{
    int deletions = 0;
    int pauses = 0;
    CleanupActions actions;
    // The child has already ended, so terminate must never be called.
    actions.wait_for_exit = [](std::intptr_t, unsigned) {
        return true;
    };
    actions.terminate = [](std::intptr_t) {
        FAIL();
    };
    actions.release = [](std::intptr_t) {
    };
    actions.delete_tree = [&](const std::string &) {
        ++deletions;
    };
    actions.is_directory = [](const std::string &) {
        return true;
    }; // never goes away
    actions.sleep = [&](unsigned milliseconds) {
        EXPECT_EQ(milliseconds, 100u);
        ++pauses;
    };
    std::atomic<std::intptr_t> child {no_child};
    std::atomic<bool> armed {false};
    // Not armed: nothing is deleted.
    cleanup_unpack_dir(child, armed, "/u", actions);
    EXPECT_EQ(deletions, 0);
    armed = true;
    cleanup_unpack_dir(child, armed, "/u", actions);
    // The directory never goes away: 21 attempts, with a 100 ms pause between each pair.
    EXPECT_EQ(deletions, 21);
    EXPECT_EQ(pauses, 20);
}

} // namespace
} // namespace vesk::launcher
