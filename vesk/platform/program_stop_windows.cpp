// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Waiting for the product of one installation to end. taskkill stops it by its image name; the
// processes waited for are known by the file they run, so the wait ends when this
// installation's product has let go of its files, and at once when it was not running.
#include "vesk/oscore/unique_handle.h"
#include "vesk/platform/host_operations.h"
#include "vesk/platform/windows_text.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <tlhelp32.h>

namespace vesk::platform {

using namespace host;

namespace {

using oscore::UniqueHandle;

// The form in which two names of one file compare equal, case aside: full, with backslashes,
// short (8.3) components spelled out where the file exists.
std::wstring comparable_path(const std::wstring &path)
{
    std::wstring full(32768, L'\0');
    DWORD length
        = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return path;
    full.resize(length);
    std::wstring long_form(32768, L'\0');
    length
        = ::GetLongPathNameW(full.c_str(), long_form.data(), static_cast<DWORD>(long_form.size()));
    if (length == 0 || length >= long_form.size())
        return full;
    long_form.resize(length);
    return long_form;
}

bool same_text_ignoring_case(const std::wstring &first, const std::wstring &second)
{
    return ::CompareStringOrdinal(first.c_str(), static_cast<int>(first.size()), second.c_str(),
                                  static_cast<int>(second.size()), TRUE)
        == CSTR_EQUAL;
}

std::wstring file_name_of(const std::wstring &path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

std::optional<std::wstring> image_path_of(HANDLE process)
{
    std::wstring image(32768, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    if (!::QueryFullProcessImageNameW(process, 0, image.data(), &length))
        return std::nullopt;
    image.resize(length);
    return image;
}

} // namespace

ProgramExit Platform::wait_for_program(const std::string &executable_path,
                                       std::chrono::milliseconds bound)
{
    ProgramExit exit;
    const std::wstring program = comparable_path(wide_from_utf8(executable_path));
    const std::wstring image_name = file_name_of(program);

    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
        return ProgramExit::failure("Cannot list the running processes: "
                                    + system_error_text(::GetLastError()));
    std::vector<UniqueHandle> running;
    const DWORD self = ::GetCurrentProcessId();
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == self || !same_text_ignoring_case(entry.szExeFile, image_name))
            continue;
        // The handle holds on to this very process, whatever number a later one gets.
        UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                           entry.th32ProcessID));
        if (!process.valid())
            continue; // gone since the snapshot
        const std::optional<std::wstring> image = image_path_of(process.get());
        if (image && same_text_ignoring_case(comparable_path(*image), program))
            running.push_back(std::move(process));
    }

    // One wait covers at most MAXIMUM_WAIT_OBJECTS handles; all of them share the one bound.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (std::size_t first = 0; first < running.size(); first += MAXIMUM_WAIT_OBJECTS) {
        std::vector<HANDLE> group;
        for (std::size_t index = first;
             index < std::min(running.size(), first + MAXIMUM_WAIT_OBJECTS); ++index)
            group.push_back(running[index].get());
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const DWORD waited = ::WaitForMultipleObjects(
            static_cast<DWORD>(group.size()), group.data(), TRUE,
            static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (waited == WAIT_FAILED)
            return ProgramExit::failure("Cannot wait for " + executable_path + ": "
                                        + system_error_text(::GetLastError()));
    }
    for (const UniqueHandle &process : running) {
        if (::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0)
            ++exit.ended;
        else
            ++exit.still_running;
    }
    return exit;
}

// Windows stops the product by its image name (taskkill), as its sequence says.
ProgramExit Platform::stop_program(const std::string &executable_path, std::chrono::milliseconds)
{
    return ProgramExit::stop_unsupported(executable_path);
}

} // namespace vesk::platform
