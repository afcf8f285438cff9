// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"

#include "vesk/oscore/unique_handle.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// Linux, and macOS for the programs the engine runs there (osascript, ditto, rm, chmod, open,
// pkill). Children never see the installer's other descriptors, signal mask or ignored SIGPIPE.

namespace vesk::platform {

using namespace host;

namespace {

std::string errno_text(int error)
{
    return std::generic_category().message(error);
}

using oscore::UniqueDescriptor;

// A close-on-exec pipe whose ends are never 0, 1 or 2, so that wiring the child's standard
// descriptors cannot overwrite them when the installer itself runs with one of those closed.
bool make_pipe(UniqueDescriptor &read_end, UniqueDescriptor &write_end)
{
    int ends[2];
#ifdef __linux__
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
#else
    if (::pipe(ends) != 0)
        return false;
#endif
    for (int &end : ends) {
        if (end > STDERR_FILENO) {
            ::fcntl(end, F_SETFD, FD_CLOEXEC);
            continue;
        }
        const int moved = ::fcntl(end, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(end);
        end = moved;
    }
    read_end.reset(ends[0]);
    write_end.reset(ends[1]);
    return ends[0] >= 0 && ends[1] >= 0;
}

bool is_executable_file(const std::filesystem::path &path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)
        && ::access(path.c_str(), X_OK) == 0;
}

// Argument vector for exec: the strings stay owned by the caller.
std::vector<char *> make_argv(const std::string &program, const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const auto &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

int exit_code_of(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

pid_t wait_for(pid_t child, int &status)
{
    pid_t waited;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited;
}

// Reads both pipes as data arrives, so a child that fills one of them never blocks while we
// wait on the other.
bool drain(int output_descriptor, int error_descriptor, std::string &output, std::string &error)
{
    std::array<pollfd, 2> descriptors {
        {{output_descriptor, POLLIN, 0}, {error_descriptor, POLLIN, 0}}};
    std::array<std::string *, 2> targets {&output, &error};
    std::array<char, 65536> buffer;
    int open_count = 2;
    while (open_count > 0) {
        if (::poll(descriptors.data(), descriptors.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (std::size_t index = 0; index < descriptors.size(); ++index) {
            if (descriptors[index].fd < 0 || descriptors[index].revents == 0)
                continue;
            const ssize_t count = ::read(descriptors[index].fd, buffer.data(), buffer.size());
            if (count > 0) {
                targets[index]->append(buffer.data(), static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                descriptors[index].fd = -1; // end of data (or a broken pipe): stop polling it
                --open_count;
            }
        }
    }
    return true;
}

} // namespace

std::optional<std::string> Platform::find_program(const std::string &name)
{
    if (name.empty())
        return std::nullopt;
    if (name.find('/') != std::string::npos) {
        if (is_executable_file(name))
            return std::filesystem::absolute(name).lexically_normal().string();
        return std::nullopt;
    }
    std::string search_path;
    if (const char *variable = std::getenv("PATH")) {
        search_path = variable;
    } else {
        // The system's default search path, as the shell uses when PATH is unset.
        const std::size_t length = ::confstr(_CS_PATH, nullptr, 0);
        search_path.resize(length);
        if (length > 0) {
            ::confstr(_CS_PATH, search_path.data(), length);
            search_path.resize(length - 1);
        }
    }
    std::size_t start = 0;
    while (start <= search_path.size()) {
        std::size_t end = search_path.find(':', start);
        if (end == std::string::npos)
            end = search_path.size();
        // An empty entry means the current directory, as for execvp.
        const std::filesystem::path directory = end == start
            ? std::filesystem::path(".")
            : std::filesystem::path(search_path.substr(start, end - start));
        const auto candidate = directory / name;
        if (is_executable_file(candidate))
            return std::filesystem::absolute(candidate).lexically_normal().string();
        start = end + 1;
    }
    return std::nullopt;
}

ProcessResult Platform::run_process(const std::string &program,
                                    const std::vector<std::string> &arguments)
{
    ProcessResult result;
    const auto resolved = Platform::find_program(program);
    if (!resolved) {
        result.error = "Cannot start " + program + ": program not found.";
        return result;
    }

    UniqueDescriptor output_read, output_write, error_read, error_write;
    if (!make_pipe(output_read, output_write) || !make_pipe(error_read, error_write)) {
        result.error = "Cannot start " + program + ": " + errno_text(errno);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, output_write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, error_write.get(), STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    sigset_t empty_mask, default_signals;
    sigemptyset(&empty_mask);
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attributes, &empty_mask);
    ::posix_spawnattr_setsigdefault(&attributes, &default_signals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const auto argv = make_argv(program, arguments);
    pid_t child = -1;
    const int spawn_error
        = ::posix_spawn(&child, resolved->c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (spawn_error != 0) {
        result.error = "Cannot start " + program + ": " + errno_text(spawn_error);
        return result;
    }
    result.started = true;
    output_write.reset();
    error_write.reset();

    const bool drained
        = drain(output_read.get(), error_read.get(), result.standard_output, result.standard_error);
    const int drain_errno = errno;
    int status = 0;
    if (wait_for(child, status) < 0) {
        result.error = "Cannot wait for " + program + ": " + errno_text(errno);
        return result;
    }
    result.exit_code = exit_code_of(status);
    if (!drained)
        result.error = "Cannot read the output of " + program + ": " + errno_text(drain_errno);
    return result;
}

Result Platform::start_detached(const std::string &program,
                                const std::vector<std::string> &arguments)
{
    const auto resolved = Platform::find_program(program);
    if (!resolved)
        return Result::failure("Cannot start " + program + ": program not found.");
    const auto argv = make_argv(program, arguments);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    UniqueDescriptor status_read, status_write;
    if (!make_pipe(status_read, status_write))
        return Result::failure("Cannot start " + program + ": " + errno_text(errno));

    // Signals stay blocked across fork so that no handler of the installer runs in a child.
    sigset_t all_signals, previous_mask;
    sigfillset(&all_signals);
    ::pthread_sigmask(SIG_SETMASK, &all_signals, &previous_mask);
    const pid_t intermediate = ::fork();
    if (intermediate == 0) {
        // Only async-signal-safe calls from here on: the installer has other threads.
        const int report = status_write.get();
        const auto fail = [report](int error) {
            [[maybe_unused]] const ssize_t ignored = ::write(report, &error, sizeof error);
            ::_exit(127);
        };
        ::close(status_read.get());
        // A session of its own: the product outlives the installer and its terminal.
        if (::setsid() < 0)
            fail(errno);
        const pid_t grandchild = ::fork();
        if (grandchild < 0)
            fail(errno);
        if (grandchild > 0)
            ::_exit(0); // the grandchild is adopted by init, which reaps it: no zombie
        const int null_device = ::open("/dev/null", O_RDWR);
        if (null_device < 0)
            fail(errno);
        ::dup2(null_device, STDIN_FILENO);
        ::dup2(null_device, STDOUT_FILENO);
        ::dup2(null_device, STDERR_FILENO);
        if (null_device > STDERR_FILENO)
            ::close(null_device);
#ifdef __linux__
        ::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
        struct sigaction default_action = {};
        default_action.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &default_action, nullptr);
        sigset_t empty_mask;
        sigemptyset(&empty_mask);
        ::sigprocmask(SIG_SETMASK, &empty_mask, nullptr);
        ::execve(resolved->c_str(), argv.data(), environ);
        fail(errno);
    }
    const int fork_errno = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    status_write.reset();
    if (intermediate < 0)
        return Result::failure("Cannot start " + program + ": " + errno_text(fork_errno));

    int child_error = 0;
    ssize_t count;
    do {
        count = ::read(status_read.get(), &child_error, sizeof child_error);
    } while (count < 0 && errno == EINTR);
    int status = 0;
    wait_for(intermediate, status);
    if (count == static_cast<ssize_t>(sizeof child_error))
        return Result::failure("Cannot start " + program + ": " + errno_text(child_error));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Result::failure("Cannot start " + program + ": the launch process failed.");
    return Result::success();
}

Result Platform::shell_open(const std::string &path)
{
#ifdef __APPLE__
    const std::string opener = "open";
#else
    const std::string opener = "xdg-open";
#endif
    // A relative path that starts with "-" would be read as an option of the opener.
    const std::string argument = path.starts_with('-') ? "./" + path : path;
    return Platform::start_detached(opener, {argument});
}

} // namespace vesk::platform
