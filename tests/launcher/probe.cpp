// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Probe application library for launcher tests: stands in for the installer application.
// Prints "argc=N", one "argv[i]=<text>" line per argument and one "NAME=<value>" or
// "NAME=<unset>" line per launcher variable. Arguments steer it:
//   exit=N        end with status N (else 0)
//   show-pid      print "pid=<own process id>" after the variables
//   sleep=S       sleep S seconds before ending (stands for a running application)
//   signal-exit=N POSIX: end with status N on SIGINT, SIGTERM or SIGHUP (an application that
//                 stops cleanly when interrupted)
//   ignore-signals
//                 POSIX: ignore SIGINT, SIGTERM and SIGHUP (an application that does not end)
//   spawn=<path>  start <path> with the arguments "nested" and "/quiet" (a second parent shows
//                 no message box), wait, print "spawn-exit=N"
//   spawn-parent=<path>
//                 the same, without the parent variables, so that <path> starts as a parent
//   kill-parent   end the launcher parent at once (as a crash would) and wait until it is gone
//   show-dir      print "dir=<directory of this library>" (the unpack directory)
//   stat=<name>   print "stat:<name>=<size>" (or "=missing") for a file beside this library
//   dacl          Windows: print "owner=<SID>" and "dacl=<SDDL>" for the directory of this library,
//                 as GetNamedSecurityInfoW reads them (or "=error <code>")
//   load=<name>   Windows: LoadLibraryW(<name>) as the application would, print
//                 "load:<name>=loaded" or "load:<name>=error <code>"
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
using probe_char = wchar_t;
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#define PROBE_CALL __stdcall
#else
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// glibc's pidfd header declares its functions without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}
extern char **environ;
using probe_char = char;
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#define PROBE_CALL
#endif

namespace {

std::string to_utf8(const probe_char *text)
{
#if defined(_WIN32)
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
#else
    return text;
#endif
}

#if defined(_WIN32)
std::wstring widen(const std::string &text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return wide;
}
#endif

void print_variable(const char *name)
{
#if defined(_WIN32)
    wchar_t wide_name[64];
    std::mbstowcs(wide_name, name, 64);
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(wide_name, value, 32768);
    if (length == 0 || length >= 32768)
        std::printf("%s=<unset>\n", name);
    else
        std::printf("%s=%s\n", name, to_utf8(value).c_str());
#else
    const char *value = std::getenv(name);
    std::printf("%s=%s\n", name, value != nullptr ? value : "<unset>");
#endif
}

// as_parent: without the launcher's parent variables, as if a user started it.
#if !defined(_WIN32)
int status_on_signal = 0;

extern "C" void exit_on_signal(int)
{
    _exit(status_on_signal);
}

void handle_interrupts(void (*handler)(int))
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP})
        signal(signal_number, handler);
}
#endif

int spawn_nested(const std::string &path, bool as_parent)
{
    if (as_parent) {
#if defined(_WIN32)
        SetEnvironmentVariableW(L"ZARVEX_ONEFILE_PARENT", nullptr);
        SetEnvironmentVariableW(L"ZARVEX_ONEFILE_START", nullptr);
#else
        unsetenv("ZARVEX_ONEFILE_PARENT");
        unsetenv("ZARVEX_ONEFILE_START");
#endif
    }
#if defined(_WIN32)
    const std::wstring wide = widen(path);
    std::wstring command_line = L"\"" + wide + L"\" nested /quiet";
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(wide.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
#else
    char nested[] = "nested";
    char quiet[] = "/quiet";
    std::string program = path;
    char *arguments[] = {program.data(), nested, quiet, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

#if defined(_WIN32)
// The directory this library was loaded from: the unpack directory.
std::wstring library_directory()
{
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS
                           | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&library_directory), &self);
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(self, path, 32768);
    std::wstring directory(path, length);
    directory.resize(directory.find_last_of(L'\\'));
    return directory;
}

std::string library_directory_text()
{
    return to_utf8(library_directory().c_str());
}

// One part of the directory's security descriptor as SDDL, or "error <code>".
std::string directory_security(SECURITY_INFORMATION part)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring directory = library_directory();
    const DWORD result = GetNamedSecurityInfoW(directory.data(), SE_FILE_OBJECT, part, nullptr,
                                               nullptr, nullptr, nullptr, &descriptor);
    if (result != ERROR_SUCCESS)
        return "error " + std::to_string(result);
    wchar_t *text = nullptr;
    std::string sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, part,
                                                             &text, nullptr))
        sddl = to_utf8(text);
    else
        sddl = "error " + std::to_string(GetLastError());
    LocalFree(text);
    LocalFree(descriptor);
    return sddl;
}

std::string directory_dacl()
{
    return directory_security(DACL_SECURITY_INFORMATION);
}

// The owner as a SID string ("O:BA" reads "S-1-5-32-544").
std::string directory_owner()
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring directory = library_directory();
    const DWORD result
        = GetNamedSecurityInfoW(directory.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                &owner, nullptr, nullptr, nullptr, &descriptor);
    if (result != ERROR_SUCCESS)
        return "error " + std::to_string(result);
    wchar_t *text = nullptr;
    std::string sid = ConvertSidToStringSidW(owner, &text)
        ? to_utf8(text)
        : "error " + std::to_string(GetLastError());
    LocalFree(text);
    LocalFree(descriptor);
    return sid;
}

std::string load_library(const std::string &name)
{
    const HMODULE library = LoadLibraryW(widen(name).c_str());
    if (library == nullptr)
        return "error " + std::to_string(GetLastError());
    return "loaded";
}
#else
std::string library_directory_text()
{
    Dl_info info {};
    dladdr(reinterpret_cast<void *>(&library_directory_text), &info);
    std::string directory = info.dli_fname;
    directory.resize(directory.find_last_of('/'));
    return directory;
}
#endif

std::string file_size_beside_library(const std::string &name)
{
#if defined(_WIN32)
    const std::wstring file = library_directory() + L"\\" + widen(name);
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
        return "missing";
    return std::to_string((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32)
                          | data.nFileSizeLow);
#else
    const std::string file = library_directory_text() + "/" + name;
    struct stat status
    { };
    if (stat(file.c_str(), &status) != 0)
        return "missing";
    return std::to_string(status.st_size);
#endif
}

// Ends the launcher parent that started this process the way a crash would, and returns once
// it is gone (its files and locks released).
bool kill_parent()
{
#if defined(_WIN32)
    wchar_t value[64] = {};
    if (GetEnvironmentVariableW(L"ZARVEX_ONEFILE_PARENT", value, 64) == 0)
        return false;
    const HANDLE parent = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                      static_cast<DWORD>(std::wcstoul(value, nullptr, 10)));
    if (parent == nullptr)
        return false;
    const bool ended
        = TerminateProcess(parent, 137) && WaitForSingleObject(parent, 30000) == WAIT_OBJECT_0;
    CloseHandle(parent);
    return ended;
#else
    const char *value = std::getenv("ZARVEX_ONEFILE_PARENT");
    if (value == nullptr)
        return false;
    const int parent = pidfd_open(static_cast<pid_t>(std::strtol(value, nullptr, 10)), 0);
    if (parent < 0)
        return false;
    pollfd ended {parent, POLLIN, 0};
    const bool gone
        = pidfd_send_signal(parent, SIGKILL, nullptr, 0) == 0 && poll(&ended, 1, 30000) == 1;
    close(parent);
    return gone;
#endif
}

} // namespace

PROBE_EXPORT int PROBE_CALL run_code(int argc, probe_char **argv)
{
    std::printf("argc=%d\n", argc);
    for (int i = 0; i < argc; ++i)
        std::printf("argv[%d]=%s\n", i, to_utf8(argv[i]).c_str());
    for (const char *name : {"ZARVEX_ONEFILE_PARENT", "ZARVEX_ONEFILE_START",
                             "ZARVEX_ONEFILE_DIRECTORY", "ZARVEX_ORIGINAL_ARGV0"})
        print_variable(name);

    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = to_utf8(argv[i]);
        if (argument.rfind("exit=", 0) == 0) {
            status = std::atoi(argument.c_str() + 5);
        } else if (argument == "show-pid") {
#if defined(_WIN32)
            std::printf("pid=%lu\n", GetCurrentProcessId());
#else
            std::printf("pid=%ld\n", static_cast<long>(getpid()));
#endif
#if !defined(_WIN32)
        } else if (argument.rfind("signal-exit=", 0) == 0) {
            status_on_signal = std::atoi(argument.c_str() + 12);
            handle_interrupts(exit_on_signal);
        } else if (argument == "ignore-signals") {
            handle_interrupts(SIG_IGN);
#endif
        } else if (argument.rfind("sleep=", 0) == 0) {
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argument.c_str() + 6)));
        } else if (argument.rfind("stat=", 0) == 0) {
            const std::string name = argument.substr(5);
            std::printf("stat:%s=%s\n", name.c_str(), file_size_beside_library(name).c_str());
        } else if (argument.rfind("spawn=", 0) == 0) {
            std::fflush(stdout);
            const int nested_status = spawn_nested(argument.substr(6), false);
            std::printf("spawn-exit=%d\n", nested_status);
        } else if (argument.rfind("spawn-parent=", 0) == 0) {
            std::fflush(stdout);
            const int nested_status = spawn_nested(argument.substr(13), true);
            std::printf("spawn-exit=%d\n", nested_status);
        } else if (argument == "kill-parent") {
            std::fflush(stdout);
            std::printf("kill-parent=%s\n", kill_parent() ? "done" : "failed");
        } else if (argument == "show-dir") {
            std::printf("dir=%s\n", library_directory_text().c_str());
#if defined(_WIN32)
        } else if (argument == "dacl") {
            std::printf("owner=%s\n", directory_owner().c_str());
            std::printf("dacl=%s\n", directory_dacl().c_str());
        } else if (argument.rfind("load=", 0) == 0) {
            const std::string name = argument.substr(5);
            std::printf("load:%s=%s\n", name.c_str(), load_library(name).c_str());
#endif
        }
    }
    std::fflush(stdout);
    return status;
}
