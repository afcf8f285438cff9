// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"

#include "vesk/oscore/security_descriptor.h"
#include "vesk/oscore/unique_handle.h"
#include "vesk/platform/windows_text.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

// The product's folders in ProgramData hold the installer copy that the uninstall entry runs
// elevated. ProgramData lets every user create folders, so one of them may have made the
// publisher's or the product's folder before the first installation: as its owner, with entries
// of its own in the DACL, or as a junction into a folder it controls. Making such a folder
// administrators-only therefore sets owner and DACL on every object, replaces explicit entries
// instead of adding to them, and removes links and junctions instead of following them. Work
// goes top down and through handles opened on the object itself (FILE_FLAG_OPEN_REPARSE_POINT),
// so an object is locked before anything inside it is looked at, and what is changed is the
// object that was checked.

namespace vesk::platform {

using namespace host;

namespace {

// Owner Administrators; SYSTEM and Administrators full control, Users read and run; inherited
// by folders and files below; nothing inherited from above.
constexpr wchar_t kAdministratorsOnly[]
    = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

using oscore::UniqueHandle;

using oscore::SecurityDescriptor;

std::string error_for(DWORD code, const std::wstring &path)
{
    return system_error_text(code) + ": " + utf8_from_wide(path);
}

bool is_reparse_point(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// An administrator may take and rewrite objects whose DACL shuts administrators out; both
// privileges are in an elevated token but off until asked for. Best effort: without them the
// objects that need them fail with "access denied", which is reported.
void enable_ownership_privileges()
{
    HANDLE token_handle = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                            &token_handle))
        return;
    const UniqueHandle token(token_handle);
    for (const wchar_t *name : {L"SeTakeOwnershipPrivilege", L"SeRestorePrivilege"}) {
        TOKEN_PRIVILEGES privileges {};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (::LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
            ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
    }
}

// Opens the object at `path` itself, a link or junction included. Changing owner and DACL takes
// no part in sharing, so a file that the product holds open does not stand in the way; deleting
// does, and is only asked for where a link is to go.
constexpr DWORD kChangeSecurity = READ_CONTROL | WRITE_DAC | WRITE_OWNER;
HANDLE open_object(const std::wstring &path, DWORD access)
{
    return ::CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Deletes the link or junction at `path`, opened as itself, so the name goes and its target
// stays untouched.
Result delete_link(const std::wstring &path);

Result delete_link(const std::wstring &path)
{
    const UniqueHandle link(open_object(path, DELETE));
    if (!link.valid())
        return Result::failure(error_for(::GetLastError(), path));
    BY_HANDLE_FILE_INFORMATION information {};
    if (!::GetFileInformationByHandle(link.get(), &information))
        return Result::failure(error_for(::GetLastError(), path));
    if (!is_reparse_point(information.dwFileAttributes))
        return Result::failure("no longer a link, not deleted: " + utf8_from_wide(path));
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition))
        return Result::failure(error_for(::GetLastError(), path));
    return Result::success();
}

Result lock(HANDLE handle, const std::wstring &path, const SecurityDescriptor &security)
{
    const DWORD status = ::SetSecurityInfo(handle, SE_FILE_OBJECT,
                                           OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION
                                               | PROTECTED_DACL_SECURITY_INFORMATION,
                                           security.owner(), nullptr, security.dacl(), nullptr);
    if (status != ERROR_SUCCESS)
        return Result::failure(error_for(status, path));
    return Result::success();
}

// Locks every object inside `directory` (already locked itself), removing links and junctions.
Result lock_contents(const std::wstring &directory, const SecurityDescriptor &security)
{
    WIN32_FIND_DATAW entry {};
    const HANDLE find = ::FindFirstFileExW((directory + L"\\*").c_str(), FindExInfoBasic, &entry,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES)
            return Result::success();
        return Result::failure(error_for(code, directory));
    }
    std::vector<std::wstring> folders;
    Result result = Result::success();
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = directory + L"\\" + name;
        const UniqueHandle object(open_object(path, kChangeSecurity));
        if (!object.valid()) {
            result = Result::failure(error_for(::GetLastError(), path));
            break;
        }
        BY_HANDLE_FILE_INFORMATION information {};
        if (!::GetFileInformationByHandle(object.get(), &information)) {
            result = Result::failure(error_for(::GetLastError(), path));
            break;
        }
        // What the handle shows counts, not what the listing said a moment earlier.
        if (is_reparse_point(information.dwFileAttributes)
            || is_reparse_point(entry.dwFileAttributes)) {
            result = delete_link(path);
        } else {
            result = lock(object.get(), path, security);
            if (result && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                folders.push_back(path);
        }
        if (!result)
            break;
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    for (const std::wstring &folder : folders) {
        if (!result)
            break;
        result = lock_contents(folder, security);
    }
    return result;
}

} // namespace

Result Platform::restrict_to_administrators(const std::string &directory_utf8, bool below)
{
    const std::wstring directory = wide_from_utf8(directory_utf8);
    const SecurityDescriptor security(kAdministratorsOnly);
    if (!security.valid())
        return Result::failure(error_for(::GetLastError(), directory));
    enable_ownership_privileges();

    SECURITY_ATTRIBUTES attributes {sizeof attributes, security.get(), FALSE};
    const DWORD found = ::GetFileAttributesW(directory.c_str());
    if (is_reparse_point(found)) {
        // Whoever made the link chose where it leads: remove the link itself, make a folder.
        if (const Result removed = delete_link(directory); !removed)
            return removed;
    }
    if (found == INVALID_FILE_ATTRIBUTES || is_reparse_point(found)) {
        if (!::CreateDirectoryW(directory.c_str(), &attributes))
            return Result::failure(error_for(::GetLastError(), directory));
    }

    const UniqueHandle folder(open_object(directory, kChangeSecurity));
    if (!folder.valid())
        return Result::failure(error_for(::GetLastError(), directory));
    BY_HANDLE_FILE_INFORMATION information {};
    if (!::GetFileInformationByHandle(folder.get(), &information))
        return Result::failure(error_for(::GetLastError(), directory));
    if (is_reparse_point(information.dwFileAttributes))
        return Result::failure("a link appeared again in place of the folder: "
                               + utf8_from_wide(directory));
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Result::failure("not a folder: " + utf8_from_wide(directory));
    if (const Result locked = lock(folder.get(), directory, security); !locked)
        return locked;
    return below ? lock_contents(directory, security) : Result::success();
}

} // namespace vesk::platform
