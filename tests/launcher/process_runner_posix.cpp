// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

// Declares the process environment so that posix_spawn hands each child the test process's current
// variables, including those changed through set_variable.
extern char **environ;

namespace vesk::launcher::testing {

namespace {

// A spawned child and the read ends of its stdout and stderr pipes; drain sets both to -1 once it
// has seen end of file on both.
struct Started
{
    pid_t pid = 0;
    int out = -1;
    int err = -1;
};

Started start(const std::string &program, const std::vector<std::string> &arguments,
              const std::optional<std::string> &argument0)
{
    int out_pipe[2];
    int err_pipe[2];
    // O_CLOEXEC keeps every pipe end out of the child except the two that the dup2 actions install
    // as descriptors 1 and 2; a stray copy of a write end would keep the pipe from ever reaching
    // end of file.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // The first word is argument0 when it is given and the program path otherwise; the file
    // started is always program, so argument0 "x" runs program with argv[0] "x".
    std::vector<std::string> words {argument0.value_or(program)};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers point into words, which must stay alive and unchanged until posix_spawn has
    // returned.
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    Started started;
    if (posix_spawn(&started.pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + program);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends, so a read sees end of file once the child and anything
    // that inherited its output have closed theirs.
    close(out_pipe[1]);
    close(err_pipe[1]);
    started.out = out_pipe[0];
    started.err = err_pipe[0];
    return started;
}

// Reads both pipes; returns once marker shows in out (when given), the deadline passed (when
// given) or both pipes are closed.
void drain(Started &started, RunResult &result, const std::string &marker = {},
           std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt)
{
    pollfd descriptors[2] = {{started.out, POLLIN, 0}, {started.err, POLLIN, 0}};
    std::string *targets[2] = {&result.out, &result.err};
    while (descriptors[0].fd >= 0 || descriptors[1].fd >= 0) {
        // Checked before each poll, so the loop returns as soon as the collected output holds
        // marker; the pipes stay open for a later finish to keep reading.
        if (!marker.empty() && result.out.find(marker) != std::string::npos)
            return;
        int timeout = -1;
        if (deadline) {
            // ceil rounds the time left up, so 300 µs left becomes a 1 ms timeout rather than 0;
            // it reaches 0 only once the deadline has passed.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return;
            timeout = static_cast<int>(left.count());
        }
        // A timeout (0) goes back to the deadline check, which returns; an error such as an
        // interrupted poll simply polls again.
        if (poll(descriptors, 2, timeout) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (descriptors[i].fd < 0 || descriptors[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t count = read(descriptors[i].fd, buffer, sizeof buffer);
            // End of file (0) or a read error closes that pipe, and the -1 tells poll to ignore
            // the entry from then on.
            if (count <= 0) {
                close(descriptors[i].fd);
                descriptors[i].fd = -1;
            } else {
                targets[i]->append(buffer, static_cast<std::size_t>(count));
            }
        }
    }
    // Reached only after both pipes are closed; the early returns leave the descriptors in started
    // for a later drain.
    started.out = started.err = -1;
}

void finish(Started &started, RunResult &result)
{
    // Reading runs before waitpid, so a child never blocks on a full pipe; the read waits for end
    // of file, which can come after the child exits if a process it started still holds the pipes.
    drain(started, result);
    int status = 0;
    waitpid(started.pid, &status, 0);
    // A normal exit gives its status. A signal gives -1 and the signal number. Any other wait
    // state leaves the defaults.
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.status = -1;
        result.signal = WTERMSIG(status);
    }
}

} // namespace

RunResult run_program(const std::string &program, const std::vector<std::string> &arguments,
                      const std::optional<std::string> &argument0)
{
    Started started = start(program, arguments, argument0);
    RunResult result;
    finish(started, result);
    return result;
}

RunResult run_and_interrupt(const std::string &program, const std::vector<std::string> &arguments,
                            const std::string &marker, int signal)
{
    Started started = start(program, arguments, std::nullopt);
    RunResult result;
    // If the pipes close without marker, drain still returns and the signal is sent anyway; the
    // pid is not reaped before finish, so kill reaches this child even when it has already exited.
    drain(started, result, marker);
    kill(started.pid, signal);
    finish(started, result);
    return result;
}

RunResult run_and_signal_after(const std::string &program,
                               const std::vector<std::string> &arguments,
                               std::chrono::microseconds delay, int signal)
{
    Started started = start(program, arguments, std::nullopt);
    RunResult result;
    // A zero or negative delay skips the reading and sends the signal at once.
    if (delay.count() > 0)
        drain(started, result, {}, std::chrono::steady_clock::now() + delay);
    kill(started.pid, signal);
    finish(started, result);
    return result;
}

void set_variable(const char *name, const std::optional<std::string> &value)
{
    // The variable changes in this process, so children started afterwards inherit it through
    // environ.
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

std::string native_path(const std::string &path)
{
    return path;
}

std::string use_fresh_temp_directory()
{
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/launcher-test-XXXXXX";
    const char *directory = mkdtemp(pattern); // mode 0700, as the launcher demands
    if (directory == nullptr)
        throw std::runtime_error("mkdtemp");
    // Later launcher runs take XDG_RUNTIME_DIR from the environment they inherit, so they use the
    // new directory.
    set_variable("XDG_RUNTIME_DIR", std::string(directory));
    return directory;
}

bool exists(const std::string &path)
{
    struct stat status
    { };
    // lstat does not follow a final symbolic link, so a dangling link still counts as existing.
    return lstat(path.c_str(), &status) == 0;
}

bool process_alive(unsigned long pid)
{
    // A zombie still answers kill(); /proc tells whether it has finished.
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat_file, line))
        return false;
    // The state letter sits two characters after the last ')', because the command name in
    // parentheses may itself hold ')' or spaces; in "12 (a) b) Z 1" the letter is 'Z'. A missing
    // /proc entry gives false.
    const auto close_paren = line.rfind(')');
    return close_paren != std::string::npos && line.size() > close_paren + 2
        && line[close_paren + 2] != 'Z';
}

std::set<std::string> entries_of(const std::string &directory)
{
    std::set<std::string> names;
    std::error_code error;
    // An error ends the iteration, so an unreadable directory gives an empty set and an error
    // partway through gives the names read so far.
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error))
        names.insert(entry->path().filename().string());
    return names;
}

void make_directory(const std::string &path)
{
    // Every new level private, as the launcher demands of its directories.
    for (std::size_t cut = path.find('/', 1);; cut = path.find('/', cut + 1)) {
        mkdir(path.substr(0, cut).c_str(), 0700);
        if (cut == std::string::npos)
            break;
    }
}

void remove_tree(const std::string &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void write_file(const std::string &path, const std::string &content)
{
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << content;
}

void copy_file(const std::string &from, const std::string &to)
{
    // This overload of copy_file throws on failure, so a failed copy ends the test with an
    // exception.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

std::string other_path_form(const std::string &path, const std::string &scratch_directory)
{
    const std::string link = scratch_directory + "/link-to-launcher";
    // create_symlink fails if the name is taken, so the previous link is removed first; each call
    // replaces the link that the last call made in the same scratch directory.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(path, link);
    return link;
}

std::string short_path_form(const std::string &path)
{
    // POSIX paths have no short form.
    return path;
}

unsigned long current_process_id()
{
    return static_cast<unsigned long>(getpid());
}

unsigned long ended_process_id()
{
    // The child exits at once and waitpid reaps it, so the returned id names no running process
    // unless the system hands it out again.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return static_cast<unsigned long>(pid);
}

} // namespace vesk::launcher::testing
