// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Stopping the product of one installation. A process is known by the file it runs
// (/proc/<pid>/exe), not by its name: "pkill -x qilm" would also end the product of every other
// installation of the user, and of every other user when the installer runs as root.
#include "vesk/platform/host_operations.h"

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

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// glibc's pidfd header declares its functions without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

namespace vesk::platform {

using namespace host;

namespace {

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

} // namespace

Result Platform::stop_program(const std::string &executable_path)
{
    std::error_code error;
    const std::string program = std::filesystem::weakly_canonical(executable_path, error).string();
    if (error || program.empty())
        return Result::failure("Cannot stop " + executable_path + ": " + error.message());
    const std::string replaced = program + std::string(kDeletedSuffix);

    std::unique_ptr<DIR, int (*)(DIR *)> processes(::opendir("/proc"), ::closedir);
    if (!processes)
        return Result::failure("Cannot list the running processes: "
                               + std::string(std::strerror(errno)));
    const int proc = ::dirfd(processes.get());
    const uid_t user = ::geteuid();
    const pid_t self = ::getpid();
    Result result;
    while (const dirent *entry = ::readdir(processes.get())) {
        if (!is_process_number(entry->d_name))
            continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        if (pid == self)
            continue;
        // The descriptor holds on to this very process: if it ends and its number is taken by
        // another process while it is looked at, the signal below goes nowhere.
        const int handle = ::pidfd_open(pid, 0);
        if (handle < 0)
            continue;
        struct stat owner
        { };
        const std::optional<std::string> running = program_of(proc, entry->d_name);
        if (running && (*running == program || *running == replaced)
            && ::fstatat(proc, entry->d_name, &owner, 0) == 0 && owner.st_uid == user
            && ::pidfd_send_signal(handle, SIGTERM, nullptr, 0) != 0 && errno != ESRCH)
            result = Result::failure("Cannot stop process " + std::string(entry->d_name) + " of "
                                     + program + ": " + std::strerror(errno));
        ::close(handle);
    }
    return result;
}

} // namespace vesk::platform
