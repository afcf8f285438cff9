// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/oscore/unique_handle.h"
#include "vesk/platform/host_operations.h"
#include "vesk/platform/windows_text.h"

#include <exception>
#include <thread>

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace vesk::platform {

using namespace host;

namespace {

using oscore::UniqueHandle;

// Formats the calling thread's last Win32 error, so it has to run straight after the failing call,
// before another API call can replace that value.
std::string last_error_text()
{
    return system_error_text(::GetLastError());
}

// A pipe whose write end the child inherits and whose read end stays with us.
bool make_output_pipe(UniqueHandle &read_end, UniqueHandle &write_end)
{
    // bInheritHandle TRUE makes both new ends inheritable; the SetHandleInformation call then
    // clears the flag on the read end alone, so only the write end can pass to a child. On failure
    // both handles stay owned by the caller's UniqueHandle objects.
    SECURITY_ATTRIBUTES inheritable {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreatePipe(read_end.out(), write_end.out(), &inheritable, 0)
        && ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
}

// The loop stops when ReadFile fails, which is how a pipe reports that every writer has closed, or
// when it returns no bytes. A real read error therefore also looks like the end of the data. Bytes
// are appended as they arrive, with no text conversion.
void read_until_closed(HANDLE pipe, std::string &target)
{
    // 64 KiB on the stack of each caller; run_process runs this on two threads at once.
    char buffer[65536];
    DWORD count = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0)
        target.append(buffer, count);
}

// The line is quoted in UTF-8 by windows_command_line and then widened for CreateProcessW. Callers
// pass the program name as given, not the resolved path, so that name is what the child sees first
// on its command line.
std::wstring wide_command_line(const std::string &program,
                               const std::vector<std::string> &arguments)
{
    return wide_from_utf8(windows_command_line(program, arguments));
}

// The list of handles a child may inherit. Without it, every inheritable handle of the
// installer (another thread's pipes included) would leak into the child.
class InheritedHandles
{
public:
    // The first call only reports the needed size and is expected to fail. If the size is zero or
    // the real initialisation fails, list_ stays null and run_process starts the child without the
    // handle list. handles_ is a member because the attribute list keeps a pointer to its array,
    // which must live as long as the list.
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles))
    {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (size == 0 || !::InitializeProcThreadAttributeList(list, 1, 0, &size))
            return;
        // Set before the update, so the destructor deletes an initialised list even when adding
        // the handle list failed.
        initialized_ = true;
        if (::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                        handles_.size() * sizeof(HANDLE), nullptr, nullptr))
            list_ = list;
    }
    // The list lives inside storage_, so a copy would point at another object's buffer and delete
    // the same list twice.
    InheritedHandles(const InheritedHandles &) = delete;
    InheritedHandles &operator=(const InheritedHandles &) = delete;
    ~InheritedHandles()
    {
        if (initialized_)
            ::DeleteProcThreadAttributeList(
                reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()));
    }
    // Null unless both initialisation and the handle-list update succeeded.
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    bool initialized_ = false;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

} // namespace

std::optional<std::string> Platform::find_program(const std::string &name)
{
    if (name.empty())
        return std::nullopt;
    // The system folders and PATH, but never the current directory: the installer runs with
    // administrator rights, often from a downloads folder that anyone could have put an
    // "icacls.exe" into.
    std::wstring search_path;
    wchar_t folder[MAX_PATH];
    // A result of MAX_PATH or more means the folder did not fit the buffer; that folder is then
    // left out of the search.
    if (UINT length = ::GetSystemDirectoryW(folder, MAX_PATH); length > 0 && length < MAX_PATH)
        search_path += std::wstring(folder, length) + L";";
    if (UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH); length > 0 && length < MAX_PATH)
        search_path += std::wstring(folder, length) + L";";
    // Called with no buffer, the function returns the size including the terminator. The second
    // call returns the characters copied without it, so the resize drops the trailing null.
    if (DWORD length = ::GetEnvironmentVariableW(L"PATH", nullptr, 0); length > 0) {
        std::wstring variable(length, L'\0');
        length = ::GetEnvironmentVariableW(L"PATH", variable.data(), length);
        variable.resize(length);
        search_path += variable;
    }

    const std::wstring wide_name = wide_from_utf8(name);
    // SearchPathW returns the needed size, terminator included, when the buffer is too small, and
    // the copied length otherwise. For example, a 300-character path in a 260-character buffer
    // returns 301; the buffer grows to 301, and the retry returns 300, which ends the loop.
    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
        // The ".exe" extension is added only when the name has none.
        const DWORD length = ::SearchPathW(search_path.c_str(), wide_name.c_str(), L".exe",
                                           static_cast<DWORD>(found.size()), found.data(), nullptr);
        if (length == 0)
            return std::nullopt;
        if (length < found.size()) {
            found.resize(length);
            break;
        }
        found.resize(length);
    }
    // The search can also find a folder with the program's name, which could not be started.
    const DWORD attributes = ::GetFileAttributesW(found.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return utf8_from_wide(found);
}

ProcessResult Platform::run_process(const std::string &program,
                                    const std::vector<std::string> &arguments)
{
    // started stays false on every failure before the child exists, and error says why.
    ProcessResult result;
    const auto resolved = Platform::find_program(program);
    if (!resolved) {
        result.error = "Cannot start " + program + ": program not found.";
        return result;
    }

    UniqueHandle output_read, output_write, error_read, error_write;
    if (!make_output_pipe(output_read, output_write)
        || !make_output_pipe(error_read, error_write)) {
        result.error = "Cannot start " + program + ": " + last_error_text();
        return result;
    }
    // The child's input is the NUL device, so any read it makes sees end of file instead of
    // waiting on the installer's console.
    SECURITY_ATTRIBUTES inheritable {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle null_input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!null_input.valid()) {
        result.error = "Cannot start " + program + ": " + last_error_text();
        return result;
    }

    // These three handles are the only ones the child may inherit, and each must itself be
    // inheritable for the list to accept it.
    const InheritedHandles inherited({null_input.get(), output_write.get(), error_write.get()});
    STARTUPINFOEXW startup {};
    // cb holds the size of the extended structure, so CreateProcessW also reads lpAttributeList,
    // but only when EXTENDED_STARTUPINFO_PRESENT is set.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = null_input.get();
    startup.StartupInfo.hStdOutput = output_write.get();
    startup.StartupInfo.hStdError = error_write.get();
    startup.lpAttributeList = inherited.list();
    DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT;
    if (inherited.list())
        flags |= EXTENDED_STARTUPINFO_PRESENT;

    std::wstring command_line = wide_command_line(program, arguments);
    PROCESS_INFORMATION process {};
    // Passing the resolved path as the application name keeps CreateProcessW from searching for
    // the program itself. Inheritance must be TRUE for the standard handles to reach the child.
    if (!::CreateProcessW(wide_from_utf8(*resolved).c_str(), command_line.data(), nullptr, nullptr,
                          TRUE, flags, nullptr, nullptr, &startup.StartupInfo, &process)) {
        result.error = "Cannot start " + program + ": " + last_error_text();
        return result;
    }
    // Owning the handles here closes them on every return below.
    const UniqueHandle process_handle(process.hProcess);
    const UniqueHandle thread_handle(process.hThread);
    result.started = true;
    // Our copies of the write ends must go, or the reads below never see the end of data.
    output_write.reset();
    error_write.reset();
    null_input.reset();

    // Both pipes are read at once: a child that fills one while we wait on the other would
    // otherwise block forever.
    try {
        // Creating the thread can throw, for example when no thread can be started. The child is
        // then terminated, and the wait below still runs.
        std::thread error_reader(read_until_closed, error_read.get(),
                                 std::ref(result.standard_error));
        read_until_closed(output_read.get(), result.standard_output);
        error_reader.join();
    } catch (const std::exception &error) {
        result.error = std::string("Cannot read the output of ") + program + ": " + error.what();
        ::TerminateProcess(process_handle.get(), 1);
    }

    ::WaitForSingleObject(process_handle.get(), INFINITE);
    DWORD exit_code = 0;
    if (!::GetExitCodeProcess(process_handle.get(), &exit_code)) {
        result.error = "Cannot read the exit code of " + program + ": " + last_error_text();
        return result;
    }
    // The DWORD is cast to int, so exit codes with the high bit set, such as NTSTATUS crash codes,
    // come out negative. After TerminateProcess in the catch, the code read here is 1.
    result.exit_code = static_cast<int>(exit_code);
    return result;
}

// Handles are not inherited and the child gets no console. Both returned handles are closed at
// once, so success means only that the process was created.
Result Platform::start_detached(const std::string &program,
                                const std::vector<std::string> &arguments)
{
    const auto resolved = Platform::find_program(program);
    if (!resolved)
        return Result::failure("Cannot start " + program + ": program not found.");

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    std::wstring command_line = wide_command_line(program, arguments);
    PROCESS_INFORMATION process {};
    if (!::CreateProcessW(wide_from_utf8(*resolved).c_str(), command_line.data(), nullptr, nullptr,
                          FALSE,
                          DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT,
                          nullptr, nullptr, &startup, &process))
        return Result::failure("Cannot start " + program + ": " + last_error_text());
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return Result::success();
}

Result Platform::shell_open(const std::string &path)
{
    // The shell's verbs may be COM objects; they expect an apartment on the calling thread.
    const HRESULT com
        = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // The HINSTANCE result is really an integer code; values above 32 mean success.
    const auto code = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", wide_from_utf8(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Saved before CoUninitialize, which could replace the thread's last error.
    const DWORD last_error = ::GetLastError();
    // Uninitialise only after a successful CoInitializeEx, S_FALSE included. A thread already in
    // another apartment mode fails the call and continues without changing anything.
    if (SUCCEEDED(com))
        ::CoUninitialize();
    if (code > 32)
        return Result::success();
    // Codes 26 to 32 are the shell's own (no association, DDE failures, ...), not Win32 codes.
    if (code >= SE_ERR_SHARE && code <= SE_ERR_DLLNOTFOUND)
        return Result::failure("Cannot open " + path + ": the shell could not open it (code "
                               + std::to_string(code) + ").");
    // Lower codes share their values with Win32 error codes, so they are formatted as such. A code
    // of zero carries no information, so the thread's last error is used instead.
    return Result::failure(
        "Cannot open " + path + ": "
        + system_error_text(code > 0 ? static_cast<unsigned long>(code) : last_error));
}

} // namespace vesk::platform
