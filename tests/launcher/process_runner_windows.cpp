// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "process_runner.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vesk::launcher::testing {

namespace {

// Length -1 makes the count include the terminator, which the resize drops afterwards; empty text
// gives size 1 and so an empty result.
std::wstring wide(const std::string &text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), size);
    out.resize(out.size() - 1);
    return out;
}

std::string narrow(const std::wstring &text)
{
    const int size
        = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

// Removes every '\r', so CRLF output compares equal to the LF output the POSIX runner collects.
std::string without_carriage_returns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// Output goes to files: no pipe can fill up while the launcher waits for its child.
HANDLE inheritable_file(const std::wstring &path)
{
    // The handle is inheritable, so the child started with handle inheritance on can write to it.
    // CREATE_ALWAYS empties the file left by an earlier run, and the sharing flags let the file be
    // read again and deleted after this handle closes.
    SECURITY_ATTRIBUTES attributes {sizeof(attributes), nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

std::string read_whole(const std::wstring &path)
{
    // Called only after every handle that writes to the file has been closed.
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits until every process of the job has ended (at most timeout_ms): what the program's
// processes write to the output files is then all there, as a pipe's end of file shows on POSIX.
void wait_for_job(HANDLE job, DWORD timeout_ms)
{
    // Polls every 20 ms, so 60000 allows 3000 checks. A failed query counts as finished and
    // returns at once.
    for (DWORD waited = 0; waited < timeout_ms; waited += 20) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting {};
        if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                       sizeof(accounting), nullptr)
            || accounting.ActiveProcesses == 0)
            return;
        Sleep(20);
    }
}

} // namespace

RunResult run_program(const std::string &program, const std::vector<std::string> &arguments,
                      const std::optional<std::string> &argument0)
{
    // Without argument0 the program path is quoted. Each argument is appended after one space with
    // no quoting, so callers write the quotes they need. A given argument0 is used exactly as
    // written.
    std::string command_line = argument0.value_or("\"" + program + "\"");
    for (const std::string &argument : arguments)
        command_line += " " + argument;

    // GetTempPathW ends the directory with a backslash, so the name is appended directly. The file
    // names depend only on this process's id, so runs of one test process reuse the same two files
    // one after another.
    wchar_t directory[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, directory);
    const std::wstring base
        = std::wstring(directory) + L"launcher-run-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring out_path = base + L".out";
    const std::wstring err_path = base + L".err";
    HANDLE out = inheritable_file(out_path);
    HANDLE err = inheritable_file(err_path);

    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process {};
    // CreateProcessW may write into the command line it is given, so it gets a modifiable copy.
    std::wstring mutable_line = wide(command_line);
    // The program and everything it starts run in a job, so that the output of an application
    // that outlives its launcher (a crashed parent) is read only once it has ended too.
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr
        || !CreateProcessW(wide(program).c_str(), mutable_line.data(), nullptr, nullptr, TRUE,
                           CREATE_SUSPENDED, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start " + program + ": error "
                                 + std::to_string(GetLastError()));
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    // Waits for the program itself, whose exit code is the status, and then for the rest of the
    // job so that the output files are complete.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    wait_for_job(job, 60000);
    CloseHandle(job);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(out);
    CloseHandle(err);

    RunResult result;
    // The exit code is reinterpreted as int, so 0xC0000005 becomes -1073741819. signal stays 0 on
    // Windows.
    result.status = static_cast<int>(status);
    result.out = without_carriage_returns(read_whole(out_path));
    result.err = without_carriage_returns(read_whole(err_path));
    DeleteFileW(out_path.c_str());
    DeleteFileW(err_path.c_str());
    return result;
}

void set_variable(const char *name, const std::optional<std::string> &value)
{
    // A null value removes the variable from this process's environment.
    SetEnvironmentVariableW(wide(name).c_str(), value ? wide(*value).c_str() : nullptr);
}

std::string native_path(const std::string &path)
{
    // Wine shows the Unix root as drive Z:.
    std::string out = path.rfind('/', 0) == 0 ? "Z:" + path : path;
    for (char &c : out)
        if (c == '/')
            c = '\\';
    return out;
}

std::string use_fresh_temp_directory()
{
    wchar_t directory[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, directory);
    const std::wstring fresh
        = std::wstring(directory) + L"launcher-test-" + std::to_wstring(GetCurrentProcessId());
    std::error_code ignored;
    // The name depends only on the process id, so any earlier content of the directory is removed
    // before it is created again.
    std::filesystem::remove_all(fresh, ignored);
    std::filesystem::create_directories(fresh);
    // GetTempPathW reads TMP before TEMP, so from now on this process, including run_program's
    // output files, and the launchers it starts use the fresh directory.
    SetEnvironmentVariableW(L"TMP", fresh.c_str());
    SetEnvironmentVariableW(L"TEMP", fresh.c_str());
    return narrow(fresh);
}

bool exists(const std::string &path)
{
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::set<std::string> entries_of(const std::string &directory)
{
    std::set<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(std::filesystem::path(wide(directory)), error),
         end;
         !error && entry != end; entry.increment(error))
        names.insert(narrow(entry->path().filename().wstring()));
    return names;
}

bool process_alive(unsigned long pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    // A failed open, for an id with no process or one this process may not query, counts as not
    // alive.
    if (process == nullptr)
        return false;
    DWORD status = 0;
    // A process that is still running reports the exit code STILL_ACTIVE.
    const bool alive = GetExitCodeProcess(process, &status) && status == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
}

void make_directory(const std::string &path)
{
    std::filesystem::create_directories(std::filesystem::path(wide(path)));
}

void remove_tree(const std::string &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(wide(path)), ignored);
}

void write_file(const std::string &path, const std::string &content)
{
    std::ofstream(std::filesystem::path(wide(path)), std::ios::binary) << content;
}

void copy_file(const std::string &from, const std::string &to)
{
    std::filesystem::copy_file(std::filesystem::path(wide(from)), std::filesystem::path(wide(to)),
                               std::filesystem::copy_options::overwrite_existing);
}

std::string other_path_form(const std::string &path, const std::string &)
{
    const std::wstring long_form = wide(path);
    // 32768 wide characters hold the longest extended path. On success the call returns the length
    // without the terminator.
    std::wstring short_form(32768, L'\0');
    const DWORD length = GetShortPathNameW(long_form.c_str(), short_form.data(), 32768);
    short_form.resize(length);
    // Throws when the call fails or the file has no distinct 8.3 name, so a caller never gets back
    // the same spelling.
    if (length == 0 || short_form == long_form)
        throw std::runtime_error("no short form for " + path);
    return narrow(short_form);
}

std::string short_path_form(const std::string &path)
{
    const std::wstring long_form = wide(path);
    std::wstring short_form(32768, L'\0');
    const DWORD length = GetShortPathNameW(long_form.c_str(), short_form.data(), 32768);
    // When the call fails the path is returned unchanged.
    if (length == 0)
        return path;
    short_form.resize(length);
    return narrow(short_form);
}

unsigned long current_process_id()
{
    return GetCurrentProcessId();
}

unsigned long ended_process_id()
{
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process {};
    // CreateProcessW may modify its command line argument, so the literal is copied into a
    // writable string.
    std::wstring command_line = L"cmd.exe /c exit 0";
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &process))
        throw std::runtime_error("cannot start cmd.exe");
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The id is still valid after the handles are closed, but the system may give it to another
    // process later.
    return process.dwProcessId;
}

} // namespace vesk::launcher::testing
