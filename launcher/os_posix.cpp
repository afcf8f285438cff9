// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// POSIX (Linux) layer of the launcher: UTF-8 paths with '/', /proc for executable paths,
// pidfds for the child, and SIGINT, SIGTERM, SIGHUP in the place of console events.
#include "os.h"

#include "vesk/oscore/tree_removal.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc's pidfd header declares its functions without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

extern char **environ;

// The payload, linked into each launcher executable as a data section.
extern "C" const unsigned char pictoriva_payload_start[];
extern "C" const unsigned char pictoriva_payload_end[];

namespace vesk::launcher::os {

namespace {

constexpr int interrupt_signals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t signal_mask_before_handler;
bool handler_installed = false;
// Held while a signal is passed on to the child and while the child's clean-up handle is closed,
// so the signal never goes through a descriptor number that has been reused.
std::mutex child_handle_mutex;

// Directories below a shared temporary directory that the launcher makes private to this user.
constexpr const char *per_user_prefix = "quorvantis-";
constexpr int claim_attempts = 100;

std::optional<std::string> read_link(const std::string &path)
{
    std::string buffer(module_path_capacity, '\0');
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return std::nullopt;
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

std::string own_executable_path()
{
    static const std::string path = [] {
        const auto resolved = read_link("/proc/self/exe");
        if (!resolved)
            stop_on_limit();
        return *resolved;
    }();
    return path;
}

std::optional<std::string> get_env(const char *name)
{
    const char *value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> home_folder()
{
    if (auto home = get_env("HOME"))
        return home;
    const passwd *entry = getpwuid(geteuid());
    if (entry == nullptr || entry->pw_dir == nullptr || *entry->pw_dir == '\0')
        return std::nullopt;
    return std::string(entry->pw_dir);
}

sigset_t interrupt_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : interrupt_signals)
        sigaddset(&set, signal_number);
    return set;
}

// Ends the process with the signal's default action (usually termination by that signal).
[[noreturn]] void reraise(int signal_number)
{
    std::signal(signal_number, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal_number);
    std::_Exit(128 + signal_number);
}

[[noreturn]] void fail_not_private(const std::string &path)
{
    std::fprintf(stderr,
                 "Error, unpack directory '%s' must be a directory owned by this user "
                 "with mode 0700 and not a link.\n",
                 path.c_str());
    std::exit(2);
}

bool is_private_directory(const struct stat &status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid()
        && (status.st_mode & 07777) == 0700;
}

void check_private_directory(const std::string &path)
{
    struct stat status
    { };
    if (lstat(path.c_str(), &status) != 0 || !is_private_directory(status))
        fail_not_private(path);
}

// {TEMP}: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp. A directory that every user may write to
// (as /tmp) is not used as it is: another user could already own the names below it, so this
// user gets a private directory there, which is checked like the unpack directory itself.
struct TempDirectory
{
    std::string path;
    bool made_private = false;
};

const TempDirectory &temp_directory()
{
    static const TempDirectory temp = [] {
        TempDirectory chosen;
        if (auto runtime = get_env("XDG_RUNTIME_DIR"))
            chosen.path = *runtime;
        else if (auto temp_variable = get_env("TMPDIR"))
            chosen.path = *temp_variable;
        else
            chosen.path = "/tmp";
        struct stat status
        { };
        if (stat(chosen.path.c_str(), &status) == 0 && (status.st_mode & S_IWOTH)) {
            while (chosen.path.size() > 1 && chosen.path.back() == '/')
                chosen.path.pop_back();
            chosen.path += "/" + std::string(per_user_prefix) + std::to_string(geteuid());
            chosen.made_private = true;
        }
        return chosen;
    }();
    return temp;
}

// The directories the launcher makes and checks, outermost first: the per-user directory when
// there is one, the unpack directory's parent and the unpack directory.
std::vector<std::string> private_levels(const std::string &directory)
{
    std::vector<std::string> levels;
    const TempDirectory &temp = temp_directory();
    if (temp.made_private && directory.rfind(temp.path + "/", 0) == 0)
        levels.push_back(temp.path);
    const auto cut = directory.find_last_of('/');
    if (cut != std::string::npos && cut != 0 && directory.substr(0, cut) != temp.path)
        levels.push_back(directory.substr(0, cut));
    levels.push_back(directory);
    return levels;
}

// Where the payload lies in the executable file, so entries are copied file to file inside the
// kernel (as cp does) instead of faulting every page of the mapping in and writing it out.
struct PayloadSource
{
    int file = -1;
    std::uintptr_t start = 0; // address of the payload's first byte
    off_t offset = 0; // its offset in the file
    std::size_t size = 0;
};

PayloadSource find_payload_source()
{
    PayloadSource source;
    const auto start = reinterpret_cast<std::uintptr_t>(pictoriva_payload_start);
    const auto end = reinterpret_cast<std::uintptr_t>(pictoriva_payload_end);
    const int file = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    struct stat own
    { };
    if (file < 0 || fstat(file, &own) != 0)
        return source;
    std::FILE *maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) {
        close(file);
        return source;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long from = 0, to = 0, offset = 0, inode = 0;
        unsigned int major = 0, minor = 0;
        char permissions[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s %lx %x:%x %lu", &from, &to, permissions, &offset, &major,
                        &minor, &inode)
            != 7)
            continue;
        if (start >= from && end <= to && inode == own.st_ino
            && makedev(major, minor) == own.st_dev) {
            source.file = file;
            source.start = start;
            source.offset = static_cast<off_t>(offset + (start - from));
            source.size = end - start;
            break;
        }
    }
    std::fclose(maps);
    if (source.file < 0)
        close(file);
    return source;
}

const PayloadSource &payload_source()
{
    static const PayloadSource source = find_payload_source();
    return source;
}

} // namespace

void harden_process() { }

SystemAccess system_access(int argc, os_char **argv)
{
    SystemAccess system;
    system.get_env = get_env;
    system.set_env = [](const char *name, const os_string &value) {
        setenv(name, value.c_str(), 1);
    };
    system.unset_env = [](const char *name) {
        unsetenv(name);
    };
    system.process_id = [] {
        return static_cast<unsigned long>(getpid());
    };
    system.identity_path_of_process = [](unsigned long pid) {
        return read_link("/proc/" + std::to_string(pid) + "/exe");
    };
    system.own_identity_path = own_executable_path;
    system.argument0 = [argc, argv]() -> std::optional<os_string> {
        if (argc < 1 || argv[0] == nullptr)
            return std::nullopt;
        return os_string(argv[0]);
    };
    system.temp_directory = []() -> std::optional<os_string> {
        return temp_directory().path;
    };
    system.home_folder = home_folder;
    system.cache_folder = []() -> std::optional<os_string> {
        if (auto cache = get_env("XDG_CACHE_HOME"))
            return cache;
        auto home = home_folder();
        if (!home)
            return std::nullopt;
        return *home + "/.cache";
    };
    system.current_time = [] {
        // The same unit and epoch as a Windows FILETIME, so {TIME} reads alike on every system.
        constexpr long long intervals_1601_to_1970 = 116444736000000000LL;
        const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
        return intervals_1601_to_1970
            + std::chrono::duration_cast<std::chrono::nanoseconds>(since_1970).count() / 100;
    };
    return system;
}

std::span<const unsigned char> locate_payload()
{
    return {pictoriva_payload_start,
            static_cast<std::size_t>(pictoriva_payload_end - pictoriva_payload_start)};
}

bool install_interrupt_handler(bool (*on_interrupt)(int signal_number))
{
    // The signals are taken by a thread of their own; the main thread keeps waiting for the
    // child, and the child gets the mask and dispositions the parent started with.
    const sigset_t set = interrupt_signal_set();
    if (pthread_sigmask(SIG_BLOCK, &set, &signal_mask_before_handler) != 0)
        return false;
    handler_installed = true;
    try {
        std::thread([set, on_interrupt] {
            int signal_number = 0;
            while (sigwait(&set, &signal_number) != 0) { }
            if (on_interrupt(signal_number))
                reraise(signal_number);
        }).detach();
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

UnpackClaim claim_unpack_directory(const os_string &directory)
{
    // The lock is on the directory itself. A run that ends deletes the directory while it still
    // holds the lock, so a lock taken on a directory that is no longer at the path is let go and
    // the path tried again.
    for (int attempt = 0; attempt < claim_attempts; ++attempt) {
        for (const std::string &level : private_levels(directory)) {
            mkdir(level.c_str(), 0700);
            check_private_directory(level);
        }
        const int held = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (held < 0) {
            if (errno == ENOENT)
                continue;
            fail_not_private(directory);
        }
        if (flock(held, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) {
                close(held);
                return {}; // the holder keeps no record here
            }
            fail_with_system_error("Error, couldn't lock the unpack directory.", errno);
        }
        struct stat held_status
        { };
        struct stat path_status
        { };
        if (fstat(held, &held_status) == 0 && lstat(directory.c_str(), &path_status) == 0
            && held_status.st_dev == path_status.st_dev
            && held_status.st_ino == path_status.st_ino) {
            if (!is_private_directory(held_status))
                fail_not_private(directory);
            return {true, {}}; // held open, and so locked, until the process ends
        }
        close(held);
    }
    fail_not_private(directory);
}

void report_unpack_directory_in_use(const os_string &directory, const UnpackHolder &holder)
{
    std::fprintf(stderr, unpack_directory_in_use_format, directory.c_str());
    if (const os_string text = describe_holder(holder); !text.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
}

void show_message(const os_string &, const os_string &) { }

void check_unpack_directory(const os_string &directory)
{
    for (const std::string &level : private_levels(directory))
        check_private_directory(level);
}

DirectoryResult create_directory(const os_string &directory)
{
    if (mkdir(directory.c_str(), 0700) == 0)
        return DirectoryResult::created;
    return errno == EEXIST ? DirectoryResult::existed : DirectoryResult::failed;
}

OutputFile::~OutputFile()
{
    if (is_open())
        close(static_cast<int>(handle_));
}

bool OutputFile::is_open() const
{
    return handle_ >= 0;
}

bool OutputFile::write(const unsigned char *bytes, std::size_t count, long &error_code)
{
    const PayloadSource &source = payload_source();
    const auto address = reinterpret_cast<std::uintptr_t>(bytes);
    if (source.file >= 0 && address >= source.start
        && address + count <= source.start + source.size) {
        off_t offset = source.offset + static_cast<off_t>(address - source.start);
        while (count > 0) {
            const ssize_t copied = copy_file_range(source.file, &offset, static_cast<int>(handle_),
                                                   nullptr, count, 0);
            if (copied <= 0) {
                if (copied < 0 && errno == EINTR)
                    continue;
                break; // not supported here: the plain write below does the rest
            }
            bytes += copied;
            count -= static_cast<std::size_t>(copied);
        }
    }
    while (count > 0) {
        const ssize_t written = ::write(static_cast<int>(handle_), bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error_code = errno;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

std::intptr_t open_for_writing(const os_string &path)
{
    // A new inode instead of truncating in place: a child that still maps the old library
    // keeps its pages, and no link left in the directory is followed.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return -1;
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
}

void fail_plain(const char *message)
{
    std::puts(message);
    std::exit(2);
}

void fail_with_system_error(const char *message, long code)
{
    std::fprintf(stderr, "%s ([Error %ld] %s)\n", message, code,
                 std::strerror(static_cast<int>(code)));
    std::exit(2);
}

void fail_to_open_for_writing(const os_string &path)
{
    std::fprintf(stderr, "Error, failed to open '%s' for writing.\n", path.c_str());
    std::exit(2);
}

void abort_with_spec(const os_string &spec)
{
    std::fprintf(stderr, "Error, couldn't runtime expand spec '%s'.\n", spec.c_str());
    std::abort();
}

long last_error()
{
    return errno;
}

os_string launcher_directory()
{
    const std::string path = own_executable_path();
    const auto cut = path.find_last_of('/');
    return cut == std::string::npos ? path : path.substr(0, cut);
}

StartedChild start_child(int argc, os_char **argv)
{
    std::string executable = own_executable_path();
    std::vector<char *> arguments(argv, argv + argc);
    arguments[0] = executable.data();
    arguments.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (handler_installed) {
        sigset_t defaults = interrupt_signal_set();
        posix_spawnattr_setsigmask(&attributes, &signal_mask_before_handler);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    pid_t pid = 0;
    const int error
        = posix_spawn(&pid, executable.c_str(), nullptr, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        fail_with_system_error("Error, couldn't launch child", error);

    // Only this process reaps the child, so its id cannot be reused before the pidfd exists.
    const int cleanup_fd = pidfd_open(pid, 0);
    const int wait_fd = cleanup_fd < 0 ? -1 : fcntl(cleanup_fd, F_DUPFD_CLOEXEC, 0);
    if (cleanup_fd < 0 || wait_fd < 0) {
        const long code = errno;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        fail_with_system_error("Error, couldn't launch child", code);
    }
    fcntl(cleanup_fd, F_SETFD, FD_CLOEXEC);
    return {cleanup_fd, wait_fd};
}

int wait_for_child(std::intptr_t wait_handle)
{
    siginfo_t info {};
    int result = 0;
    do {
        result = waitid(P_PIDFD, static_cast<id_t>(wait_handle), &info, WEXITED);
    } while (result != 0 && errno == EINTR);
    close(static_cast<int>(wait_handle));
    if (result != 0)
        return 1;
    if (info.si_code == CLD_EXITED)
        return info.si_status;
    return 128 + info.si_status; // ended by a signal, as a shell reports it
}

bool forward_interrupt(const std::atomic<std::intptr_t> &child, int signal_number)
{
    const std::lock_guard lock(child_handle_mutex);
    const std::intptr_t handle = child.load();
    return handle != no_child
        && pidfd_send_signal(static_cast<int>(handle), signal_number, nullptr, 0) == 0;
}

void end_by_signal(int signal_number)
{
    reraise(signal_number);
}

CleanupActions cleanup_actions()
{
    CleanupActions actions;
    actions.wait_for_exit = [](std::intptr_t child, unsigned milliseconds) {
        pollfd descriptor {static_cast<int>(child), POLLIN, 0};
        int result = 0;
        do {
            result = poll(&descriptor, 1, static_cast<int>(milliseconds));
        } while (result < 0 && errno == EINTR);
        return result > 0;
    };
    actions.terminate = [](std::intptr_t child) {
        pidfd_send_signal(static_cast<int>(child), SIGKILL, nullptr, 0);
    };
    actions.release = [](std::intptr_t child) {
        const std::lock_guard lock(child_handle_mutex);
        close(static_cast<int>(child));
    };
    actions.delete_tree = [](const os_string &directory) {
        oscore::remove_tree(directory);
    };
    actions.is_directory = [](const os_string &directory) {
        struct stat status
        { };
        return lstat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    };
    actions.sleep = [](unsigned milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    };
    return actions;
}

void load_and_run(const os_string &library_path, const os_string &, int argc, os_char **argv)
{
    void *library = dlopen(library_path.c_str(), RTLD_NOW);
    if (library == nullptr) {
        const char *reason = dlerror();
        std::fprintf(stderr, "%s ([Error %ld] %s)\n", "Error, load DLL.", 0L,
                     reason != nullptr ? reason : "unknown");
        std::exit(2);
    }
    using RunCode = int (*)(int, char **);
    const auto run_code = reinterpret_cast<RunCode>(dlsym(library, "run_code"));
    if (run_code == nullptr)
        fail_plain("Error, DLL entry point not found.");
    std::exit(run_code(argc, argv));
}

} // namespace vesk::launcher::os
