// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Stopping the product of one installation. A process is known by the file it runs
// (/proc/<pid>/exe), not by its name: "pkill -x qilm" would also end the product of every other
// installation of the user, and of every other user when the installer runs as root. Each
// process told to end is then waited for on its pidfd, so that its files are free when the call
// returns, and nothing is waited for when the product was not running.
#include "vesk/oscore/unique_handle.h"
#include "vesk/platform/host_operations.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

// glibc's pidfd header declares its functions without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

namespace vesk::platform {

using namespace host;

namespace {

using oscore::UniqueDescriptor;

// What /proc shows as a process's program: the resolved path, with " (deleted)" once the file
// was removed or replaced while the process ran.
constexpr std::string_view kDeletedSuffix = " (deleted)";

bool is_process_number(const char *name)
{
    if (*name == '\0')
        return false;
    for (const char *c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

std::optional<std::string> program_of(int proc, const std::string &process)
{
    char target[4096];
    const ssize_t length
        = ::readlinkat(proc, (process + "/exe").c_str(), target, sizeof target - 1);
    if (length < 0)
        return std::nullopt; // gone, a kernel thread, or another user's process
    return std::string(target, static_cast<std::size_t>(length));
}

// Waits until every process of `handles` has ended (its pidfd turns readable), until the
// deadline at most, and counts them.
void wait_for_ending(const std::vector<UniqueDescriptor> &handles,
                     std::chrono::steady_clock::time_point deadline, ProgramExit &exit)
{
    std::vector<pollfd> waiting;
    for (const UniqueDescriptor &handle : handles)
        waiting.push_back({handle.get(), POLLIN, 0});
    std::size_t left = waiting.size();
    while (left > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            break;
        // Rounded up, so that a wait never ends a little before the deadline and spins.
        const auto timeout = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        const int ready = ::poll(
            waiting.data(), waiting.size(),
            static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), 60'000)));
        if (ready < 0 && errno != EINTR) {
            exit.outcome = Result::failure("Cannot wait for the stopped processes: "
                                           + std::string(std::strerror(errno)));
            break;
        }
        for (pollfd &process : waiting) {
            if (process.fd >= 0 && process.revents != 0) {
                process.fd = -1; // poll skips it from now on
                --left;
                ++exit.ended;
            }
        }
    }
    exit.still_running += left;
}

} // namespace

ProgramExit Platform::stop_program(const std::string &executable_path,
                                   std::chrono::milliseconds bound)
{
    ProgramExit exit;
    std::error_code error;
    const std::string program = std::filesystem::weakly_canonical(executable_path, error).string();
    if (error || program.empty())
        return ProgramExit::failure("Cannot stop " + executable_path + ": " + error.message());
    const std::string replaced = program + std::string(kDeletedSuffix);

    std::unique_ptr<DIR, int (*)(DIR *)> processes(::opendir("/proc"), ::closedir);
    if (!processes)
        return ProgramExit::failure("Cannot list the running processes: "
                                    + std::string(std::strerror(errno)));
    const int proc = ::dirfd(processes.get());
    const uid_t user = ::geteuid();
    const pid_t self = ::getpid();
    std::vector<UniqueDescriptor> stopped;
    while (const dirent *entry = ::readdir(processes.get())) {
        if (!is_process_number(entry->d_name))
            continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        if (pid == self)
            continue;
        // The descriptor holds on to this very process: if it ends and its number is taken by
        // another process while it is looked at, the signal below goes nowhere.
        UniqueDescriptor handle(::pidfd_open(pid, 0));
        if (!handle.valid())
            continue;
        struct stat owner
        { };
        const std::optional<std::string> running = program_of(proc, entry->d_name);
        if (!running || (*running != program && *running != replaced)
            || ::fstatat(proc, entry->d_name, &owner, 0) != 0 || owner.st_uid != user)
            continue;
        if (::pidfd_send_signal(handle.get(), SIGTERM, nullptr, 0) == 0)
            stopped.push_back(std::move(handle));
        else if (errno != ESRCH)
            exit.outcome = Result::failure("Cannot stop process " + std::string(entry->d_name)
                                           + " of " + program + ": " + std::strerror(errno));
    }
    wait_for_ending(stopped, std::chrono::steady_clock::now() + bound, exit);
    return exit;
}

// Linux waits in stop_program, for the processes it stopped.
ProgramExit Platform::wait_for_program(const std::string &executable_path,
                                       std::chrono::milliseconds)
{
    return ProgramExit::wait_unsupported(executable_path);
}

} // namespace vesk::platform
