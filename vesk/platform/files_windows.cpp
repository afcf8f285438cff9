// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/files.h"

#include "vesk/oscore/tree_removal.h"
#include "vesk/platform/windows_text.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <utility>
#include <vector>

// The elevated installer keeps its downloads in the user's %TEMP%, which every process of that
// user may change. Both handles share reading only: an open for writing or deleting, and so any
// rename, of the file or of its folder fails until the hold ends. Links are never followed: the
// folder must be a real folder and the file is made anew inside it, which is checked on the
// handles themselves after opening.

namespace vesk::platform {

namespace {

using host::system_error_text;
using host::wide_from_utf8;

using oscore::UniqueHandle;

// Reads GetLastError when called, so it must run before any other API call that may reset it.
std::string last_error_text(const std::string &path)
{
    return system_error_text(::GetLastError()) + ": " + path;
}

// Asks the system for the normalized path of what the handle refers to, whatever path was used to
// open it. An empty result means failure or a path longer than the buffer. Lowercasing keeps case
// alone from making the comparison in check_placement fail.
std::wstring final_path(HANDLE handle)
{
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetFinalPathNameByHandleW(
        handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    path.resize(length < path.size() ? length : 0);
    for (wchar_t &character : path)
        character = static_cast<wchar_t>(std::towlower(character));
    return path;
}

// Cuts at the last separator of either kind; with none, the parent is ".".
std::wstring parent_of(const std::wstring &path)
{
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring(L".") : path.substr(0, cut);
}

// Opens the folder of `path` so that it can be neither renamed nor deleted while held.
bool hold_folder(const std::wstring &path, const std::string &utf8_path, UniqueHandle &folder,
                 std::string &error)
{
    // Sharing read and write but not delete means that while this handle is open no one else can
    // get delete access to the folder, which renaming or deleting it needs. Backup semantics is
    // what allows a folder to be opened at all. Opening the reparse point itself lets the check
    // below see a junction or link instead of its target.
    folder.reset(::CreateFileW(parent_of(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.valid()) {
        error = last_error_text(utf8_path);
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information {};
    if (!::GetFileInformationByHandle(folder.get(), &information)) {
        error = last_error_text(utf8_path);
        return false;
    }
    // A junction or symbolic link to a folder is refused, as is a file at that name.
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        || !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "the folder is a link or not a folder: " + utf8_path;
        return false;
    }
    return true;
}

// The file is a regular file directly inside the held folder (no link on the way to it).
bool check_placement(const UniqueHandle &folder, const UniqueHandle &file,
                     const std::string &utf8_path, std::string &error)
{
    // The file handle was opened on the reparse point itself, so a link shows up here as one and
    // is refused along with folders.
    BY_HANDLE_FILE_INFORMATION information {};
    if (!::GetFileInformationByHandle(file.get(), &information)) {
        error = last_error_text(utf8_path);
        return false;
    }
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) {
        error = "not a regular file: " + utf8_path;
        return false;
    }
    const std::wstring folder_path = final_path(folder.get());
    const std::wstring file_path = final_path(file.get());
    // The normalized path of the file's parent must equal that of the held folder, so the file
    // must sit directly in the folder whose handle is held.
    if (folder_path.empty() || file_path.empty() || parent_of(file_path) != folder_path) {
        error = "the file is not where its path says: " + utf8_path;
        return false;
    }
    return true;
}

// Keeps the folder handle next to the file handle for the whole life of the object, so the folder
// cannot be renamed or removed while the file is in use.
class WindowsHeldFile final : public HeldFile
{
public:
    WindowsHeldFile(const std::string &path, HANDLE folder, HANDLE file)
        : HeldFile(path), folder_(folder), file_(file)
    { }

    // Every write first moves the pointer to the current end, so writes always append whatever
    // reads came before. Large buffers go in pieces of at most 1u << 30 bytes (1 GiB), so each
    // length fits a DWORD.
    Result write(const void *data, std::size_t size) override
    {
        // A read through an OVERLAPPED offset moves the file pointer of a synchronous handle.
        LARGE_INTEGER start {};
        if (!::SetFilePointerEx(file_.get(), start, nullptr, FILE_END))
            return Result::failure(last_error_text(path()));
        const auto *bytes = static_cast<const char *>(data);
        while (size > 0) {
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(file_.get(), bytes, piece, &written, nullptr)) {
                const DWORD error = ::GetLastError();
                return Result::failure(
                    last_error_text(path()),
                    std::error_code(static_cast<int>(error), std::system_category()));
            }
            // The loop advances by the count WriteFile reports and goes on until every byte is
            // written.
            bytes += written;
            size -= written;
        }
        return Result::success();
    }

    std::int64_t read_at(std::uint64_t offset, void *data, std::size_t size) override
    {
        auto *bytes = static_cast<char *>(data);
        std::size_t done = 0;
        while (done < size) {
            // The 64-bit offset is split into the low and high 32-bit halves of OVERLAPPED: an
            // offset of 0x140000000 (5 GiB) gives OffsetHigh 1 and Offset 0x40000000.
            OVERLAPPED position {};
            const std::uint64_t at = offset + done;
            position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
            position.OffsetHigh = static_cast<DWORD>(at >> 32);
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
            DWORD got = 0;
            if (!::ReadFile(file_.get(), bytes + done, piece, &got, &position)) {
                // Reading at or past the end fails with ERROR_HANDLE_EOF. That ends the loop with
                // what has been read so far rather than with an error.
                if (::GetLastError() == ERROR_HANDLE_EOF)
                    break;
                return -1;
            }
            if (got == 0)
                break;
            done += got;
        }
        return static_cast<std::int64_t>(done);
    }

    std::optional<std::uint64_t> size() override
    {
        // Asks the handle, so the size is that of the held file.
        LARGE_INTEGER size {};
        if (!::GetFileSizeEx(file_.get(), &size))
            return std::nullopt;
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    // Marks the held file for deletion through its own handle, which create and open_existing open
    // with DELETE access. Releasing both handles then frees the folder as well. On failure both
    // handles stay held.
    Result remove() override
    {
        if (!file_.valid())
            return Result::failure("already released: " + path());
        // Through the held handle: the file deleted is the one held, whatever the path names.
        FILE_DISPOSITION_INFO disposition {};
        disposition.DeleteFile = TRUE;
        if (!::SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition,
                                          sizeof disposition))
            return Result::failure(last_error_text(path()));
        file_.reset();
        folder_.reset();
        return Result::success();
    }

private:
    UniqueHandle folder_;
    UniqueHandle file_;
};

} // namespace

// Same mapping as on POSIX, except that a path that is not a full path gets its own message and
// the failure place is converted back from wide text.
Result remove_tree(const std::string &path)
{
    const oscore::TreeRemoval removal = oscore::remove_tree(wide_from_utf8(path));
    switch (removal.outcome) {
    case oscore::TreeRemoval::Outcome::removed:
        return Result::success();
    case oscore::TreeRemoval::Outcome::not_found: {
        Result result = Result::success();
        result.not_found = true;
        return result;
    }
    case oscore::TreeRemoval::Outcome::not_full_path:
        return Result::failure("Refusing to remove \"" + path + "\": it is not a full path.");
    case oscore::TreeRemoval::Outcome::names_no_entry:
        return Result::failure("Refusing to remove \"" + path
                               + "\": it names no entry of a folder.");
    case oscore::TreeRemoval::Outcome::failed:
        break;
    }
    return Result::failure(system_error_text(removal.code) + ": "
                           + host::utf8_from_wide(removal.where));
}

// A missing file and a missing folder on the way to it both count as not found.
Result remove_file(const std::string &path)
{
    // DeleteFileW removes a file link itself and refuses a folder, or a link to one.
    if (::DeleteFileW(wide_from_utf8(path).c_str()))
        return Result::success();
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        Result result = Result::success();
        result.not_found = true;
        return result;
    }
    return Result::failure(system_error_text(error) + ": " + path);
}

// Holds the folder before anything else, so it cannot be swapped between the checks and the
// creation.
std::unique_ptr<HeldFile> HeldFile::create(const std::string &path, std::string &error)
{
    const std::wstring wide = wide_from_utf8(path);
    UniqueHandle folder;
    if (!hold_folder(wide, path, folder, error))
        return nullptr;
    // A file or a file link is removed, never followed; a folder or junction makes this fail.
    if (!::DeleteFileW(wide.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        error = last_error_text(path);
        return nullptr;
    }
    // CREATE_NEW fails if anything appeared at the name after the delete, so the handle is always
    // to a new file. Sharing read only keeps others from writing, deleting or renaming it, and
    // DELETE access is what remove later uses.
    UniqueHandle file(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        error = last_error_text(path);
        return nullptr;
    }
    // A misplaced new file is marked for deletion before its handle closes on return, so nothing
    // is left behind; the folder handle closes too.
    if (!check_placement(folder, file, path, error)) {
        FILE_DISPOSITION_INFO disposition {};
        disposition.DeleteFile = TRUE;
        ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                     sizeof disposition);
        return nullptr;
    }
    return std::make_unique<WindowsHeldFile>(path, folder.release(), file.release());
}

namespace {

// Unlike create, nothing is deleted when the placement check fails, since the file was not made
// here; the handles just close. DELETE access is always added so that remove also works on an
// opened file.
std::unique_ptr<HeldFile> open_existing(const std::string &path, DWORD access, std::string &error)
{
    const std::wstring wide = wide_from_utf8(path);
    UniqueHandle folder;
    if (!hold_folder(wide, path, folder, error))
        return nullptr;
    UniqueHandle file(::CreateFileW(wide.c_str(), access | DELETE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        error = last_error_text(path);
        return nullptr;
    }
    if (!check_placement(folder, file, path, error))
        return nullptr;
    return std::make_unique<WindowsHeldFile>(path, folder.release(), file.release());
}

} // namespace

std::unique_ptr<HeldFile> HeldFile::open(const std::string &path, std::string &error)
{
    return open_existing(path, GENERIC_READ, error);
}

// write seeks to the end itself before each write, so plain write access is enough for appending.
std::unique_ptr<HeldFile> HeldFile::open_for_append(const std::string &path, std::string &error)
{
    return open_existing(path, GENERIC_READ | GENERIC_WRITE, error);
}

// Windows has no umask, so nothing is withheld.
unsigned file_creation_mask()
{
    return 0;
}

bool is_disk_full(const std::error_code &code)
{
    // Win32 codes come in the system category; the C runtime's errno in the generic one.
    if (code.category() == std::system_category())
        return code.value() == ERROR_DISK_FULL || code.value() == ERROR_HANDLE_DISK_FULL;
    return code.category() == std::generic_category() && code.value() == ENOSPC;
}

// Sharing 0 makes the open exclusive, and FILE_FLAG_DELETE_ON_CLOSE has the system delete the file
// when UniqueHandle closes it on return. CREATE_NEW refuses an existing name.
Result probe_writable(const std::string &folder)
{
    static std::atomic<unsigned> probes {0};
    std::wstring path = wide_from_utf8(folder);
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    path += L".vesk-write-probe-" + std::to_wstring(::GetCurrentProcessId()) + L"-"
        + std::to_wstring(probes++);
    // Deleted by the system when the handle closes, whatever happens in between.
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        return Result::failure(system_error_text(error) + ": " + folder,
                               std::error_code(static_cast<int>(error), std::system_category()));
    }
    return Result::success();
}

// GetFullPathNameW returns the needed length when the buffer is too small, so a result as large as
// the buffer counts as failure, like 0.
std::optional<Volume> find_volume(const std::string &path)
{
    std::wstring full(32768, L'\0');
    const DWORD length = ::GetFullPathNameW(wide_from_utf8(path).c_str(),
                                            static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return std::nullopt;
    full.resize(length);
    // The nearest folder that exists: GetDiskFreeSpaceEx needs one.
    while (::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const std::size_t cut = full.find_last_of(L"\\/");
        if (cut == std::wstring::npos)
            return std::nullopt;
        std::wstring parent = full.substr(0, cut);
        // "C:" alone is the current folder of drive C, not its root.
        if (parent.size() == 2 && parent[1] == L':')
            parent += L'\\';
        if (parent.empty() || parent == full)
            return std::nullopt;
        full = parent;
    }
    std::wstring mount(MAX_PATH + 1, L'\0');
    if (!::GetVolumePathNameW(full.c_str(), mount.data(), static_cast<DWORD>(mount.size())))
        return std::nullopt;
    mount.resize(std::wcslen(mount.c_str()));
    ULARGE_INTEGER available {};
    if (!::GetDiskFreeSpaceExW(full.c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    std::wstring id(MAX_PATH + 1, L'\0');
    // For a mounted volume this yields its volume name; where the call fails, the mount path
    // itself serves as the id. Lowercasing makes ids that differ only in case compare equal.
    if (::GetVolumeNameForVolumeMountPointW(mount.c_str(), id.data(),
                                            static_cast<DWORD>(id.size())))
        id.resize(std::wcslen(id.c_str()));
    else
        id = mount;
    for (wchar_t &character : id)
        character = static_cast<wchar_t>(std::towlower(character));
    // The root "C:\" is called "C:"; a folder mount point and a share keep their path.
    std::wstring name = mount;
    if (name.size() > 1 && (name.back() == L'\\' || name.back() == L'/'))
        name.pop_back();
    // The available figure is the space this user may use, which quotas can make smaller than the
    // volume's total free space.
    return Volume {host::utf8_from_wide(name), host::utf8_from_wide(id),
                   static_cast<std::uint64_t>(available.QuadPart)};
}

} // namespace vesk::platform
