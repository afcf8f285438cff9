// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Windows layer of the launcher: wide strings and the Win32 calls the launcher is built on.
#include "os.h"

#include "vesk/oscore/security_descriptor.h"
#include "vesk/oscore/tree_removal.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <psapi.h>

namespace vesk::launcher::os {

namespace {

using oscore::UniqueHandle;

std::wstring to_wide_name(const char *name)
{
    std::wstring wide;
    for (const char *c = name; *c != '\0'; ++c) {
        wchar_t converted = 0;
        const char single[2] = {*c, '\0'};
        if (std::mbstowcs(&converted, single, 1) != 1)
            stop_on_limit();
        wide.push_back(converted);
    }
    if (wide.size() > 39)
        stop_on_limit();
    return wide;
}

std::string to_utf8(const std::wstring &text)
{
    const int size
        = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

std::optional<std::wstring> get_env(const char *name)
{
    std::wstring value(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(to_wide_name(name).c_str(), value.data(), 32768);
    if (length == 0 || length >= 32768)
        return std::nullopt;
    value.resize(length);
    return value;
}

void set_env(const char *name, const std::wstring &value)
{
    SetEnvironmentVariableW(to_wide_name(name).c_str(), value.c_str());
}

std::wstring module_file_name(std::size_t capacity)
{
    std::wstring path(capacity, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(capacity));
    if (length == 0 || length >= capacity)
        stop_on_limit();
    path.resize(length);
    return path;
}

// The final path of an existing file, with "\\?\" removed where the rest is a plain drive path
// or the source itself, and "\\?\UNC\" turned into "\\". Nothing when the file cannot be opened.
std::optional<std::wstring> resolve_final_path(const std::wstring &source, std::size_t capacity)
{
    UniqueHandle file(CreateFileW(source.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return std::nullopt;
    std::wstring destination;
    append_bounded<wchar_t>(destination, source, capacity);
    using FinalPathName = DWORD(WINAPI *)(HANDLE, LPWSTR, DWORD, DWORD);
    const auto function = reinterpret_cast<FinalPathName>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("Kernel32.dll"), "GetFinalPathNameByHandleW")));
    if (function != nullptr) {
        std::wstring buffer(capacity, L'\0');
        const DWORD length = function(file.get(), buffer.data(), static_cast<DWORD>(capacity), 0);
        if (length >= capacity)
            stop_on_limit();
        if (length > 0)
            destination.assign(buffer.data(), length);
    }
    const std::wstring_view long_prefix = L"\\\\?\\";
    if (destination.rfind(long_prefix, 0) == 0) {
        const std::wstring rest = destination.substr(long_prefix.size());
        if (rest == source)
            destination = source;
        else if (destination.size() > 5 && destination[5] == L':')
            destination = rest;
    }
    const std::wstring_view unc_prefix = L"\\\\?\\UNC\\";
    if (destination.rfind(unc_prefix, 0) == 0)
        destination = L"\\\\" + destination.substr(unc_prefix.size());
    return destination;
}

// The directory part in short (8.3) form where the file system has one; the file name keeps
// its long form.
std::wstring make_short_dir_path(const std::wstring &path, std::size_t capacity)
{
    const auto cut = path.find_last_of(L'\\');
    std::wstring directory = cut == std::wstring::npos ? path : path.substr(0, cut);
    const DWORD needed = GetShortPathNameW(directory.c_str(), nullptr, 0);
    if (needed != 0) {
        std::wstring buffer(needed + 1, L'\0');
        const DWORD length = GetShortPathNameW(directory.c_str(), buffer.data(), needed);
        if (length > needed)
            stop_on_limit();
        if (length > 0) {
            directory.clear();
            append_bounded<wchar_t>(directory, std::wstring_view(buffer.data(), length), capacity);
        }
    }
    if (cut != std::wstring::npos) {
        append_bounded<wchar_t>(directory, L"\\", capacity);
        append_bounded<wchar_t>(directory, std::wstring_view(path).substr(cut + 1), capacity);
    }
    return directory;
}

std::wstring own_identity_path()
{
    static const std::wstring path = [] {
        const auto resolved
            = resolve_final_path(module_file_name(module_path_capacity), module_path_capacity);
        if (!resolved)
            stop_on_limit();
        return make_short_dir_path(*resolved, module_path_capacity);
    }();
    return path;
}

std::optional<std::wstring> identity_path_of_process(unsigned long pid)
{
    UniqueHandle process(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid)));
    if (!process.valid())
        return std::nullopt;
    std::wstring path(other_process_path_capacity, L'\0');
    const DWORD length = K32GetModuleFileNameExW(process.get(), nullptr, path.data(),
                                                 static_cast<DWORD>(other_process_path_capacity));
    if (length == 0)
        return std::nullopt;
    path.resize(length);
    // An image that cannot be opened any more is not ours: the caller becomes a parent.
    const auto resolved = resolve_final_path(path, other_process_path_capacity);
    if (!resolved)
        return std::nullopt;
    return make_short_dir_path(*resolved, other_process_path_capacity);
}

std::optional<std::wstring> folder_path(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK)
        return std::nullopt;
    return std::wstring(buffer);
}

bool is_reparse_point(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes a junction or symbolic link itself, never what it points at.
void remove_link(const std::wstring &path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
    else
        DeleteFileW(path.c_str());
}

[[noreturn]] void fail_unsafe_directory(const std::wstring &directory, long code)
{
    const std::string message
        = "Error, couldn't secure unpack directory '" + to_utf8(directory) + "'.";
    fail_with_system_error(message.c_str(), code);
}

// Owner Administrators; full control for SYSTEM and Administrators, inherited by everything
// written below and nothing inherited from above. Given to the unpack directory and its parent:
// a user who could still change the parent could rename the unpack directory away and put
// another in its place.
constexpr const wchar_t *administrators_only_security = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// The unpack directory's parent, opened for the life of the process and given the unpack
// directory's owner and protected DACL. It is held without write or delete sharing, so nobody
// can rename, replace or turn it into a link meanwhile; a process that already holds it so makes
// the open fail.
HANDLE hold_parent_directory(const std::wstring &parent)
{
    DWORD attributes = GetFileAttributesW(parent.c_str());
    if (is_reparse_point(attributes))
        remove_link(parent, attributes);
    if (!CreateDirectoryW(parent.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        fail_unsafe_directory(parent, static_cast<long>(GetLastError()));
    const HANDLE held
        = CreateFileW(parent.c_str(),
                      FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL
                          | WRITE_DAC | WRITE_OWNER | SYNCHRONIZE,
                      FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        fail_unsafe_directory(parent, static_cast<long>(GetLastError()));
    FILE_ATTRIBUTE_TAG_INFO tag {};
    if (!GetFileInformationByHandleEx(held, FileAttributeTagInfo, &tag, sizeof(tag))
        || !(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        || (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        || is_reparse_point(GetFileAttributesW(parent.c_str())))
        fail_unsafe_directory(parent, ERROR_DIRECTORY);
    const oscore::SecurityDescriptor security(administrators_only_security);
    if (!security.valid() || security.owner() == nullptr || security.dacl() == nullptr)
        fail_unsafe_directory(parent, static_cast<long>(GetLastError()));
    const DWORD result = SetSecurityInfo(held, SE_FILE_OBJECT,
                                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION
                                             | PROTECTED_DACL_SECURITY_INFORMATION,
                                         security.owner(), nullptr, security.dacl(), nullptr);
    if (result != ERROR_SUCCESS)
        fail_unsafe_directory(parent, static_cast<long>(result));
    return held; // never closed
}

// The most a lock's record takes: a process id, a line break and a program path.
constexpr std::size_t max_record_units = module_path_capacity + 16;

// Reads the record of the run that holds the lock; what cannot be read stays unknown.
UnpackHolder read_holder_record(HANDLE parent, const std::wstring &lock_name)
{
    DWORD error = ERROR_SUCCESS;
    const UniqueHandle lock(oscore::open_in_folder(
        parent, lock_name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, error));
    if (!lock.valid())
        return {};
    std::wstring record(max_record_units, L'\0');
    DWORD read = 0;
    if (!ReadFile(lock.get(), record.data(), static_cast<DWORD>(record.size() * sizeof(wchar_t)),
                  &read, nullptr))
        return {};
    record.resize(read / sizeof(wchar_t));
    return parse_holder_record(record);
}

// "<unpack directory name>.lock" in the held parent, opened for the life of the process and
// shared for reading only, so that no other run can take it and a second parent can read who
// holds it. The system closes the handle when the process ends, however it ends, and the file
// goes with it. A link planted under that name is opened, and so deleted, itself.
UnpackClaim take_unpack_lock(HANDLE parent, const std::wstring &directory, const std::wstring &name)
{
    const std::wstring lock_name = name + L".lock";
    DWORD error = ERROR_SUCCESS;
    UniqueHandle held = oscore::open_in_folder(
        parent, lock_name, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, FILE_OPEN_IF,
        FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE | FILE_OPEN_REPARSE_POINT, error,
        FILE_ATTRIBUTE_TEMPORARY);
    if (held.valid()) {
        // Never closed: the lock lasts as long as the process. Its record is only a name for a
        // second parent to show: if it cannot be written, the lock holds all the same.
        const std::wstring record
            = holder_record({static_cast<unsigned long>(GetCurrentProcessId()),
                             module_file_name(module_path_capacity)});
        DWORD written = 0;
        if (SetEndOfFile(held.get()))
            WriteFile(held.get(), record.data(),
                      static_cast<DWORD>(record.size() * sizeof(wchar_t)), &written, nullptr);
        held.release();
        return {true, {}};
    }
    if (error == ERROR_SHARING_VIOLATION)
        return {false, read_holder_record(parent, lock_name)};
    fail_unsafe_directory(directory + L".lock", static_cast<long>(error));
}

bool (*interrupt_callback)(int) = nullptr;

BOOL WINAPI console_ctrl_handler(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (interrupt_callback)
            interrupt_callback(static_cast<int>(event));
        break;
    default:
        break;
    }
    return FALSE; // the next handler, by default the one that ends the process, runs next
}

} // namespace

void harden_process()
{
    // Libraries load from the system and from directories added on purpose, never from the
    // current directory or PATH, where a non-elevated process could place one.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

SystemAccess system_access(int argc, os_char **argv)
{
    SystemAccess system;
    system.get_env = get_env;
    system.set_env = set_env;
    system.unset_env = [](const char *name) {
        SetEnvironmentVariableW(to_wide_name(name).c_str(), nullptr);
    };
    system.process_id = [] {
        return static_cast<unsigned long>(GetCurrentProcessId());
    };
    system.identity_path_of_process = identity_path_of_process;
    system.own_identity_path = own_identity_path;
    system.argument0 = [argc, argv]() -> std::optional<os_string> {
        if (argc < 1 || argv[0] == nullptr)
            return std::nullopt;
        return os_string(argv[0]);
    };
    system.temp_directory = []() -> std::optional<os_string> {
        std::wstring buffer(MAX_PATH + 2, L'\0');
        const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0 || length >= buffer.size())
            return std::nullopt;
        buffer.resize(length);
        return buffer;
    };
    system.home_folder = [] {
        return folder_path(CSIDL_PROFILE);
    };
    system.cache_folder = [] {
        return folder_path(CSIDL_LOCAL_APPDATA);
    };
    system.current_time = [] {
        FILETIME now {};
        GetSystemTimeAsFileTime(&now);
        return static_cast<long long>((static_cast<unsigned long long>(now.dwHighDateTime) << 32)
                                      | now.dwLowDateTime);
    };
    return system;
}

std::span<const unsigned char> locate_payload()
{
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(27), MAKEINTRESOURCEA(10));
    if (resource == nullptr)
        return {};
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void *data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        return {};
    return {static_cast<const unsigned char *>(data), SizeofResource(nullptr, resource)};
}

bool install_interrupt_handler(bool (*on_interrupt)(int signal_number))
{
    interrupt_callback = on_interrupt;
    return SetConsoleCtrlHandler(console_ctrl_handler, TRUE) != FALSE;
}

bool forward_interrupt(const std::atomic<std::intptr_t> &, int)
{
    return false;
}

void end_by_signal(int signal_number)
{
    std::exit(128 + signal_number);
}

UnpackClaim claim_unpack_directory(const os_string &directory)
{
    const auto cut = directory.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut == 0)
        fail_unsafe_directory(directory, ERROR_BAD_PATHNAME);
    const std::wstring name = directory.substr(cut + 1);
    const HANDLE parent = hold_parent_directory(directory.substr(0, cut));
    UnpackClaim claim = take_unpack_lock(parent, directory, name);
    if (!claim.claimed)
        return claim;
    // Whatever is there was not made by this run: what an earlier run left, or something
    // planted to be loaded by the application. It goes, and the directory is made anew with its
    // owner and protected DACL from the first moment, before any entry is written.
    const oscore::TreeRemoval removed = oscore::remove_tree_at(parent, name, directory);
    if (!removed)
        fail_unsafe_directory(directory, static_cast<long>(removed.code));
    const oscore::SecurityDescriptor security(administrators_only_security);
    DWORD error = security.get() == nullptr ? GetLastError() : ERROR_SUCCESS;
    // FILE_CREATE: a directory that is there again was made by someone else since the removal.
    const UniqueHandle created = security.get() == nullptr
        ? UniqueHandle()
        : oscore::open_in_folder(parent, name, FILE_LIST_DIRECTORY,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 FILE_CREATE, FILE_DIRECTORY_FILE, error, 0, security.get());
    if (!created.valid())
        fail_unsafe_directory(directory, static_cast<long>(error));
    return claim;
}

void report_unpack_directory_in_use(const os_string &directory, const UnpackHolder &holder)
{
    std::fprintf(stderr, unpack_directory_in_use_format, to_utf8(directory).c_str());
    if (const os_string text = describe_holder(holder); !text.empty())
        std::fprintf(stderr, "%s\n", to_utf8(text).c_str());
}

void show_message(const os_string &title, const os_string &text)
{
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

void check_unpack_directory(const os_string &) { }

DirectoryResult create_directory(const os_string &directory)
{
    if (CreateDirectoryW(directory.c_str(), nullptr))
        return DirectoryResult::created;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return DirectoryResult::failed;
    const DWORD attributes = GetFileAttributesW(directory.c_str());
    if (is_reparse_point(attributes)) {
        remove_link(directory, attributes);
        return CreateDirectoryW(directory.c_str(), nullptr) ? DirectoryResult::created
                                                            : DirectoryResult::failed;
    }
    return DirectoryResult::existed;
}

OutputFile::~OutputFile()
{
    if (is_open())
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool OutputFile::is_open() const
{
    return reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE;
}

bool OutputFile::write(const unsigned char *bytes, std::size_t count, long &error_code)
{
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle_), bytes, static_cast<DWORD>(count),
                       &written, nullptr)) {
            error_code = static_cast<long>(GetLastError());
            return false;
        }
        if (written == 0) {
            error_code = ERROR_WRITE_FAULT;
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

std::intptr_t open_for_writing(const os_string &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (is_reparse_point(attributes))
        remove_link(path, attributes);
    return reinterpret_cast<std::intptr_t>(CreateFileW(
        path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr));
}

void fail_plain(const char *message)
{
    std::puts(message);
    std::exit(2);
}

void fail_with_system_error(const char *message, long code)
{
    char *text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS
                       | FORMAT_MESSAGE_FROM_SYSTEM,
                   nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                   reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::fprintf(stderr, "%s ([Error %ld] %s)\n", message, code, text != nullptr ? text : "");
    std::exit(2);
}

void fail_to_open_for_writing(const os_string &path)
{
    std::fprintf(stderr, "Error, failed to open '%s' for writing.\n", to_utf8(path).c_str());
    std::exit(2);
}

void abort_with_spec(const os_string &spec)
{
    std::fprintf(stderr, "Error, couldn't runtime expand spec '%s'.\n", to_utf8(spec).c_str());
    std::abort();
}

long last_error()
{
    return static_cast<long>(GetLastError());
}

os_string launcher_directory()
{
    std::wstring directory
        = make_short_dir_path(module_file_name(module_path_capacity), module_path_capacity);
    const auto cut = directory.find_last_of(L'\\');
    if (cut != std::wstring::npos)
        directory.resize(cut);
    return directory;
}

StartedChild start_child(int, os_char **)
{
    const std::wstring executable = module_file_name(path_capacity);

    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);

    // The process's own command line is split again, so the child gets what the parent got.
    int count = 0;
    LPWSTR *arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr || count < 1)
        stop_on_limit();
    std::wstring command_line;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            append_bounded<wchar_t>(command_line, L" ", command_line_capacity);
        if (arguments[i] == nullptr)
            stop_on_limit();
        if (i == 0)
            append_program_argument(command_line, executable);
        else
            append_quoted_argument(command_line, arguments[i]);
    }
    LocalFree(arguments);
    std::vector<wchar_t> mutable_command_line(command_line.begin(), command_line.end());
    mutable_command_line.push_back(L'\0');

    PROCESS_INFORMATION process {};
    if (!CreateProcessW(executable.c_str(), mutable_command_line.data(), nullptr, nullptr, TRUE,
                        NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup, &process))
        fail_with_system_error("Error, couldn't launch child", static_cast<long>(GetLastError()));
    CloseHandle(process.hThread);

    // The waiting thread keeps a handle of its own, so a clean-up on the console handler's
    // thread can close the shared one at any time.
    HANDLE wait_handle = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), process.hProcess, GetCurrentProcess(), &wait_handle,
                         0, FALSE, DUPLICATE_SAME_ACCESS))
        wait_handle = nullptr;
    return {reinterpret_cast<std::intptr_t>(process.hProcess),
            reinterpret_cast<std::intptr_t>(wait_handle)};
}

int wait_for_child(std::intptr_t wait_handle)
{
    const auto handle = reinterpret_cast<HANDLE>(wait_handle);
    if (handle == nullptr)
        return 1;
    WaitForSingleObject(handle, INFINITE);
    DWORD status = 0;
    const bool read = GetExitCodeProcess(handle, &status) != FALSE;
    CloseHandle(handle);
    return read ? static_cast<int>(status) : 1;
}

CleanupActions cleanup_actions()
{
    CleanupActions actions;
    actions.wait_for_exit = [](std::intptr_t child, unsigned milliseconds) {
        return WaitForSingleObject(reinterpret_cast<HANDLE>(child), milliseconds) == WAIT_OBJECT_0;
    };
    actions.terminate = [](std::intptr_t child) {
        TerminateProcess(reinterpret_cast<HANDLE>(child), 0);
    };
    actions.release = [](std::intptr_t child) {
        CloseHandle(reinterpret_cast<HANDLE>(child));
    };
    actions.delete_tree = [](const os_string &directory) {
        oscore::remove_tree(directory);
    };
    actions.is_directory = [](const os_string &directory) {
        const DWORD attributes = GetFileAttributesW(directory.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    actions.sleep = [](unsigned milliseconds) {
        Sleep(milliseconds);
    };
    return actions;
}

void load_and_run(const os_string &library_path, const os_string &unpack_directory, int argc,
                  os_char **argv)
{
    AddDllDirectory(unpack_directory.c_str());
    HMODULE library = LoadLibraryExW(library_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr)
        fail_with_system_error("Error, load DLL.", static_cast<long>(GetLastError()));
    using RunCode = int(__stdcall *)(int, wchar_t **);
    const auto run_code = reinterpret_cast<RunCode>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "run_code")));
    if (run_code == nullptr)
        fail_plain("Error, DLL entry point not found.");
    std::exit(run_code(argc, argv));
}

} // namespace vesk::launcher::os
