// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/files.h"

#include "vesk/platform/windows_text.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

// The elevated installer keeps its downloads in the user's %TEMP%, which every process of that
// user may change. Both handles share reading only: an open for writing or deleting, and so any
// rename, of the file or of its folder fails until the hold ends. Links are never followed: the
// folder must be a real folder and the file is made anew inside it, which is checked on the
// handles themselves after opening.

namespace vesk::platform {

namespace {

using host::system_error_text;
using host::wide_from_utf8;

class Handle
{
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) { }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE release()
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (valid())
            ::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

std::string last_error_text(const std::string &path)
{
    return system_error_text(::GetLastError()) + ": " + path;
}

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

std::wstring parent_of(const std::wstring &path)
{
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring(L".") : path.substr(0, cut);
}

// Opens the folder of `path` so that it can be neither renamed nor deleted while held.
bool hold_folder(const std::wstring &path, const std::string &utf8_path, Handle &folder,
                 std::string &error)
{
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
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        || !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "the folder is a link or not a folder: " + utf8_path;
        return false;
    }
    return true;
}

// The file is a regular file directly inside the held folder (no link on the way to it).
bool check_placement(const Handle &folder, const Handle &file, const std::string &utf8_path,
                     std::string &error)
{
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
    if (folder_path.empty() || file_path.empty() || parent_of(file_path) != folder_path) {
        error = "the file is not where its path says: " + utf8_path;
        return false;
    }
    return true;
}

class WindowsHeldFile final : public HeldFile
{
public:
    WindowsHeldFile(const std::string &path, HANDLE folder, HANDLE file)
        : HeldFile(path), folder_(folder), file_(file)
    { }

    Result write(const void *data, std::size_t size) override
    {
        const auto *bytes = static_cast<const char *>(data);
        while (size > 0) {
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(file_.get(), bytes, piece, &written, nullptr))
                return Result::failure(last_error_text(path()));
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
            OVERLAPPED position {};
            const std::uint64_t at = offset + done;
            position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
            position.OffsetHigh = static_cast<DWORD>(at >> 32);
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
            DWORD got = 0;
            if (!::ReadFile(file_.get(), bytes + done, piece, &got, &position)) {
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
        LARGE_INTEGER size {};
        if (!::GetFileSizeEx(file_.get(), &size))
            return std::nullopt;
        return static_cast<std::uint64_t>(size.QuadPart);
    }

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
    Handle folder_;
    Handle file_;
};

} // namespace

std::unique_ptr<HeldFile> HeldFile::create(const std::string &path, std::string &error)
{
    const std::wstring wide = wide_from_utf8(path);
    Handle folder;
    if (!hold_folder(wide, path, folder, error))
        return nullptr;
    // A file or a file link is removed, never followed; a folder or junction makes this fail.
    if (!::DeleteFileW(wide.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        error = last_error_text(path);
        return nullptr;
    }
    Handle file(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                              nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        error = last_error_text(path);
        return nullptr;
    }
    if (!check_placement(folder, file, path, error)) {
        FILE_DISPOSITION_INFO disposition {};
        disposition.DeleteFile = TRUE;
        ::SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                     sizeof disposition);
        return nullptr;
    }
    return std::make_unique<WindowsHeldFile>(path, folder.release(), file.release());
}

std::unique_ptr<HeldFile> HeldFile::open(const std::string &path, std::string &error)
{
    const std::wstring wide = wide_from_utf8(path);
    Handle folder;
    if (!hold_folder(wide, path, folder, error))
        return nullptr;
    Handle file(::CreateFileW(wide.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        error = last_error_text(path);
        return nullptr;
    }
    if (!check_placement(folder, file, path, error))
        return nullptr;
    return std::make_unique<WindowsHeldFile>(path, folder.release(), file.release());
}

unsigned file_creation_mask()
{
    return 0;
}

} // namespace vesk::platform
