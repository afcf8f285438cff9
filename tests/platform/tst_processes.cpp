// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "support/files.h"
#include "vesk/platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using vesk::test::read_file;

std::string wait_for_file(const fs::path &path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string content;
    while ((content = read_file(path)).empty() || content.back() != '\n') {
        if (std::chrono::steady_clock::now() > deadline)
            return content;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return content;
}

void write_script(const fs::path &path, const std::string &body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

class Processes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "pictoriva processes XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        if (const char *path = std::getenv("PATH"))
            saved_path_ = path;
    }
    void TearDown() override
    {
        ::setenv("PATH", saved_path_.c_str(), 1);
        fs::remove_all(folder_);
    }

    fs::path folder_;
    std::string saved_path_;
    std::unique_ptr<vesk::platform::Platform> platform_ = vesk::platform::create_host_platform();
};

} // namespace

TEST_F(Processes, RunCapturesBothOutputsAndTheExitCode)
{
    const auto result = platform_->run_process("sh", {"-c", "printf out; printf err >&2; exit 3"});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.standard_output, "out");
    EXPECT_EQ(result.standard_error, "err");
    EXPECT_EQ(result.exit_code, 3);

    // Arguments reach the program unchanged: no shell between us and it.
    const auto echoed = platform_->run_process(
        "sh", {"-c", R"(printf '%s|' "$@")", "sh", "a b", "", "it's", "$HOME", "*", "100%"});
    EXPECT_EQ(echoed.standard_output, "a b||it's|$HOME|*|100%|");

    // Standard input is empty rather than the installer's own.
    const auto input = platform_->run_process("cat", {});
    EXPECT_EQ(input.exit_code, 0);
    EXPECT_EQ(input.standard_output, "");

    const auto killed = platform_->run_process("sh", {"-c", "kill -9 $$"});
    EXPECT_TRUE(killed.started);
    EXPECT_EQ(killed.exit_code, 128 + 9);
}

TEST_F(Processes, OutputLargerThanAPipeOnBothStreamsDoesNotDeadlock)
{
    // Interleaved, so that a reader that drains one stream to the end first blocks the child.
    const auto result
        = platform_->run_process("sh",
                                 {"-c",
                                  "for i in 1 2 3 4 5 6 7 8; do head -c 262144 /dev/zero; "
                                  "head -c 262144 /dev/zero >&2; done; exit 5"});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.standard_output.size(), 8u * 262144u);
    EXPECT_EQ(result.standard_error.size(), 8u * 262144u);
    EXPECT_EQ(result.exit_code, 5);
}

TEST_F(Processes, ProgramsThatCannotStartAreReportedNotStarted)
{
    const fs::path not_executable = folder_ / "plain file";
    std::ofstream(not_executable) << "data";
    const fs::path bad_format = folder_ / "no interpreter";
    std::ofstream(bad_format) << "\x7f"
                                 "ELF garbage";
    fs::permissions(bad_format, fs::perms::owner_all);

    for (const auto &program : std::vector<std::string> {
             "pictoriva-no-such-program", not_executable.string(), bad_format.string()}) {
        SCOPED_TRACE(program);
        const auto result = platform_->run_process(program, {});
        EXPECT_FALSE(result.started);
        EXPECT_FALSE(result.error.empty());
        const auto detached = platform_->start_detached(program, {});
        EXPECT_FALSE(detached.ok);
        EXPECT_FALSE(detached.error.empty());
    }
}

TEST_F(Processes, DetachedChildHasItsOwnSessionNullStdioAndLeavesNoZombie)
{
    const fs::path program = folder_ / "product with blanks";
    const fs::path report = folder_ / "report";
    // Reports its pid and then lives on for a while, as the product would.
    write_script(program, "echo $$ \"$1\" > \"$2\"\nexec sleep 5\n");

    ASSERT_TRUE(platform_->start_detached(program.string(), {"an argument", report.string()}).ok);

    // start_detached has already reaped its only direct child.
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    const std::string line = wait_for_file(report);
    ASSERT_FALSE(line.empty());
    std::istringstream fields(line);
    pid_t child = 0;
    std::string argument_word1, argument_word2;
    fields >> child >> argument_word1 >> argument_word2;
    EXPECT_EQ(argument_word1 + " " + argument_word2, "an argument");

    // /proc/<pid>/stat: pid (comm) state ppid pgrp session ...; comm is "sleep" by now.
    std::string stat = read_file("/proc/" + std::to_string(child) + "/stat");
    ASSERT_FALSE(stat.empty());
    std::istringstream after_comm(stat.substr(stat.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0, group = 0, session = 0;
    after_comm >> state >> parent >> group >> session;
    // The session of the launching step, which has exited: none of ours, no terminal.
    EXPECT_NE(session, ::getsid(0));
    EXPECT_NE(group, ::getpgrp());
    EXPECT_EQ(group, session);
    EXPECT_NE(parent, ::getpid());
    for (const int descriptor : {0, 1, 2})
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(child) + "/fd/"
                                   + std::to_string(descriptor)),
                  "/dev/null");
    ::kill(child, SIGTERM);
}

namespace {

// A process of its own that runs `program` (a copy of sleep), once exec has replaced the test's
// image; 0 when it did not start. With `ignoring_sigterm`, SIGTERM does not end it (the
// disposition survives exec), as a product that does not stop when asked.
pid_t start_sleeping(const fs::path &program, bool ignoring_sigterm = false)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (ignoring_sigterm)
            ::signal(SIGTERM, SIG_IGN);
        ::execl(program.c_str(), "qilm", "60", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    const fs::path exe = "/proc/" + std::to_string(pid) + "/exe";
    for (int i = 0; i < 1000; ++i) {
        std::error_code error;
        if (fs::read_symlink(exe, error) == fs::canonical(program))
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// How a child has ended by now: the signal that ended it, 0 while it is still running; reaps it.
int ending_signal(pid_t pid)
{
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    return 0;
}

void end_for_good(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

constexpr std::chrono::seconds generous_bound {30};

} // namespace

// The product of one installation is stopped and nothing else: not a process of the same name
// run from another folder (another installation of the product, another user's, a test's), nor
// another program of the same folder. A process whose file was replaced since it started (the
// update in progress) is still that program's. The call returns once the stopped processes have
// ended: by then each is a zombie that waitpid reaps at once.
TEST_F(Processes, StopProgramEndsTheProcessesOfThatExecutableOnlyAndWaitsForThem)
{
    const std::optional<std::string> sleep = platform_->find_program("sleep");
    ASSERT_TRUE(sleep);
    const fs::path mine = folder_ / "mine" / "qilm";
    const fs::path other = folder_ / "other" / "qilm";
    const fs::path helper = folder_ / "mine" / "helper";
    for (const fs::path &copy : {mine, other, helper}) {
        fs::create_directories(copy.parent_path());
        fs::copy_file(*sleep, copy);
    }
    const pid_t replaced = start_sleeping(mine);
    fs::copy_file(*sleep, mine.string() + ".new");
    fs::rename(mine.string() + ".new", mine);
    const pid_t current = start_sleeping(mine);
    const pid_t same_name = start_sleeping(other);
    const pid_t same_folder = start_sleeping(helper);
    ASSERT_TRUE(replaced && current && same_name && same_folder);

    const vesk::platform::ProgramExit stopped
        = platform_->stop_program(mine.string(), generous_bound);
    EXPECT_TRUE(stopped.outcome) << stopped.outcome.error;
    EXPECT_EQ(stopped.ended, 2u);
    EXPECT_EQ(stopped.still_running, 0u);
    EXPECT_EQ(ending_signal(replaced), SIGTERM);
    EXPECT_EQ(ending_signal(current), SIGTERM);
    EXPECT_EQ(ending_signal(same_name), 0);
    EXPECT_EQ(ending_signal(same_folder), 0);
    for (const pid_t pid : {same_name, same_folder})
        end_for_good(pid);

    // Nothing running, or no such file: nothing to stop or wait for.
    for (const fs::path &program : {mine, folder_ / "absent" / "qilm"}) {
        const vesk::platform::ProgramExit none = platform_->stop_program(program, generous_bound);
        EXPECT_TRUE(none.outcome) << none.outcome.error;
        EXPECT_EQ(none.ended + none.still_running, 0u) << program;
    }
}

// A product that does not end when asked is waited for up to the bound, no longer: the call
// returns with it still running and says so; one that ends in the meantime is counted as ended.
TEST_F(Processes, StopProgramGivesUpOnAProcessThatDoesNotEndAtTheBound)
{
    const std::optional<std::string> sleep = platform_->find_program("sleep");
    ASSERT_TRUE(sleep);
    const fs::path mine = folder_ / "mine" / "qilm";
    fs::create_directories(mine.parent_path());
    fs::copy_file(*sleep, mine);
    const pid_t stubborn = start_sleeping(mine, true);
    const pid_t obedient = start_sleeping(mine);
    ASSERT_TRUE(stubborn && obedient);

    const vesk::platform::ProgramExit stopped
        = platform_->stop_program(mine.string(), std::chrono::milliseconds(300));
    EXPECT_TRUE(stopped.outcome) << stopped.outcome.error;
    EXPECT_EQ(stopped.ended, 1u);
    EXPECT_EQ(stopped.still_running, 1u);
    EXPECT_EQ(ending_signal(obedient), SIGTERM);
    EXPECT_EQ(ending_signal(stubborn), 0);
    end_for_good(stubborn);
}

TEST_F(Processes, FindProgramSearchesPathForExecutableFiles)
{
    const fs::path first = folder_ / "first";
    const fs::path second = folder_ / "second dir";
    fs::create_directories(first);
    fs::create_directories(second);
    std::ofstream(first / "pictoriva-tool") << "not executable";
    write_script(second / "pictoriva-tool", "exit 0\n");
    fs::create_directories(first / "pictoriva-folder");

    ::setenv("PATH", (first.string() + ":" + second.string()).c_str(), 1);
    EXPECT_EQ(platform_->find_program("pictoriva-tool"), (second / "pictoriva-tool").string());
    EXPECT_EQ(platform_->find_program("pictoriva-folder"), std::nullopt);
    EXPECT_EQ(platform_->find_program("pictoriva-absent"), std::nullopt);
    EXPECT_EQ(platform_->find_program(""), std::nullopt);
    // A name with a slash is taken as a path, not searched.
    EXPECT_EQ(platform_->find_program((second / "pictoriva-tool").string()),
              (second / "pictoriva-tool").string());
    EXPECT_EQ(platform_->find_program("sh"), std::nullopt) << "only PATH is searched";
}

TEST_F(Processes, ShellOpenHandsThePathToXdgOpen)
{
    const fs::path bin = folder_ / "bin";
    const fs::path report = folder_ / "opened";
    fs::create_directories(bin);
    write_script(bin / "xdg-open", "printf '%s\\n' \"$@\" > '" + report.string() + "'\n");
    ::setenv("PATH", (bin.string() + ":" + saved_path_).c_str(), 1);

    ASSERT_TRUE(platform_->shell_open("/opt/My Files/read me.txt").ok);
    EXPECT_EQ(wait_for_file(report), "/opt/My Files/read me.txt\n");

    // A relative name that looks like an option stays a file name.
    fs::remove(report);
    ASSERT_TRUE(platform_->shell_open("-help.txt").ok);
    EXPECT_EQ(wait_for_file(report), "./-help.txt\n");
}
