// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/oscore/tree_removal.h"

#include <winternl.h>

#include <cwctype>
#include <utility>
#include <vector>

namespace vesk::oscore {

namespace {

// Keeps the first failure of a removal that goes on after failures.
void note(TreeRemoval &removal, DWORD code, const std::wstring &where)
{
    if (removal.outcome != TreeRemoval::Outcome::failed) {
        removal.outcome = TreeRemoval::Outcome::failed;
        removal.code = code;
        removal.where = where;
    }
}

bool is_missing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The path in its long form ("\\?\C:\...", "\\?\UNC\server\..."): no MAX_PATH limit, and no
// further interpretation of the names by the system.
std::wstring long_form(const std::wstring &path)
{
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    std::wstring full(32768, L'\0');
    const DWORD length
        = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return path;
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// For messages: the path as people write it.
std::wstring without_long_prefix(const std::wstring &path)
{
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return path.substr(4);
    return path;
}

// "C:\..." or "\\server\...": a drive-relative path ("C:", "C:folder") or a rooted one
// ("\folder") would name a folder that depends on the current directory.
bool is_fully_qualified(const std::wstring &path)
{
    const bool drive = path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':'
        && (path[2] == L'\\' || path[2] == L'/');
    const bool share = path.size() >= 2 && (path[0] == L'\\' || path[0] == L'/')
        && (path[1] == L'\\' || path[1] == L'/');
    return drive || share;
}

// Opens the entry itself, a link or junction as the link: DELETE to remove it, listing and
// attributes to look inside. No delete sharing: while the entry is open nobody else can rename
// it, delete it or put a link in its place, so the names below it keep naming what was listed.
UniqueHandle open_for_removal(HANDLE folder, const std::wstring &name, DWORD &error)
{
    return open_in_folder(
        folder, name, DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN,
        FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, error);
}

// The names in the held folder, with the attributes the listing gives each.
std::vector<std::pair<std::wstring, DWORD>> list_entries(HANDLE folder, const std::wstring &path,
                                                         TreeRemoval &removal)
{
    std::vector<std::pair<std::wstring, DWORD>> listed;
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS listing = FileIdBothDirectoryRestartInfo;
    while (::GetFileInformationByHandleEx(folder, listing, buffer.data(),
                                          static_cast<DWORD>(buffer.size()))) {
        listing = FileIdBothDirectoryInfo;
        for (std::size_t offset = 0;;) {
            const auto *entry
                = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(buffer.data() + offset);
            std::wstring name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..")
                listed.emplace_back(std::move(name), entry->FileAttributes);
            if (entry->NextEntryOffset == 0)
                break;
            offset += entry->NextEntryOffset;
        }
    }
    if (::GetLastError() != ERROR_NO_MORE_FILES)
        note(removal, ::GetLastError(), path);
    return listed;
}

void remove_held(HANDLE held, DWORD listed_attributes, const std::wstring &path, int depth,
                 TreeRemoval &removal);

// Removes every entry of the held folder, each opened relative to it.
void remove_entries(HANDLE folder, const std::wstring &path, int depth, TreeRemoval &removal)
{
    for (const auto &[name, attributes] : list_entries(folder, path, removal)) {
        const std::wstring entry_path = path + L"\\" + name;
        DWORD error = ERROR_SUCCESS;
        const UniqueHandle entry(open_for_removal(folder, name, error));
        if (entry.valid())
            remove_held(entry.get(), attributes, entry_path, depth + 1, removal);
        else if (error != ERROR_FILE_NOT_FOUND)
            note(removal, error, entry_path);
    }
}

// A read-only file or folder cannot be deleted: the attribute goes first.
void clear_read_only(HANDLE held, DWORD attributes)
{
    if (!(attributes & FILE_ATTRIBUTE_READONLY))
        return;
    FILE_BASIC_INFO basic {}; // times of zero stay as they are
    basic.FileAttributes = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    ::SetFileInformationByHandle(held, FileBasicInfo, &basic, sizeof basic);
}

// Removes the file, link or folder (with its entries) behind the handle; a link is removed
// itself, whatever it points at. listed_attributes are what the folder's listing said of the
// entry: a link there that the handle does not show as one was followed on opening (Wine does
// that with links to host folders), and nothing is removed through it.
void remove_held(HANDLE held, DWORD listed_attributes, const std::wstring &path, int depth,
                 TreeRemoval &removal)
{
    FILE_ATTRIBUTE_TAG_INFO tag {};
    if (!::GetFileInformationByHandleEx(held, FileAttributeTagInfo, &tag, sizeof tag)) {
        note(removal, ::GetLastError(), path);
        return;
    }
    const bool link = tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    if ((listed_attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !link) {
        note(removal, ERROR_REPARSE_TAG_MISMATCH, path);
        return;
    }
    if ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
        if (depth >= max_removal_depth) {
            note(removal, ERROR_FILENAME_EXCED_RANGE, path);
            return;
        }
        remove_entries(held, path, depth, removal);
    }
    clear_read_only(held, tag.FileAttributes);
    // Deleted when the last handle closes: a file another process still has open (with delete
    // sharing) goes then, and its folder stays until it has.
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE;
    if (!::SetFileInformationByHandle(held, FileDispositionInfo, &disposition, sizeof disposition))
        note(removal, ::GetLastError(), path);
}

// Opens the entry name of the folder and removes it; the error of that opening, ERROR_SUCCESS
// when it opened (what the removal met is in removal).
DWORD remove_named(HANDLE folder, const std::wstring &name, const std::wstring &path,
                   TreeRemoval &removal)
{
    DWORD listed_attributes = ::GetFileAttributesW(path.c_str());
    if (listed_attributes == INVALID_FILE_ATTRIBUTES)
        listed_attributes = 0;
    DWORD error = ERROR_SUCCESS;
    const UniqueHandle top(open_for_removal(folder, name, error));
    if (!top.valid())
        return error;
    remove_held(top.get(), listed_attributes, path, 0, removal);
    return ERROR_SUCCESS;
}

} // namespace

UniqueHandle open_in_folder(HANDLE folder, const std::wstring &name, ACCESS_MASK access,
                            ULONG share, ULONG disposition, ULONG options, DWORD &error,
                            ULONG attributes, PSECURITY_DESCRIPTOR security)
{
    UNICODE_STRING unicode_name {};
    unicode_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    unicode_name.MaximumLength = unicode_name.Length;
    unicode_name.Buffer = const_cast<wchar_t *>(name.c_str());
    OBJECT_ATTRIBUTES object {};
    InitializeObjectAttributes(&object, &unicode_name, 0, folder, security);
    IO_STATUS_BLOCK io {};
    HANDLE opened = INVALID_HANDLE_VALUE;
    const NTSTATUS status
        = ::NtCreateFile(&opened, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share,
                         disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0) {
        error = ::RtlNtStatusToDosError(status);
        return UniqueHandle();
    }
    return UniqueHandle(opened);
}

TreeRemoval remove_tree_at(HANDLE folder, const std::wstring &name, const std::wstring &path)
{
    TreeRemoval removal;
    if (const DWORD error = remove_named(folder, name, path, removal); error != ERROR_SUCCESS) {
        if (is_missing(error))
            return {TreeRemoval::Outcome::not_found, 0, {}};
        return {TreeRemoval::Outcome::failed, error, without_long_prefix(path)};
    }
    removal.where = without_long_prefix(removal.where);
    return removal;
}

TreeRemoval remove_tree(const std::wstring &path)
{
    if (!is_fully_qualified(path))
        return {TreeRemoval::Outcome::not_full_path, 0, path};
    std::wstring wide = long_form(path);
    while (!wide.empty() && (wide.back() == L'\\' || wide.back() == L'/'))
        wide.pop_back();
    const std::size_t cut = wide.find_last_of(L"\\/");
    const std::wstring name = cut == std::wstring::npos ? wide : wide.substr(cut + 1);
    // A drive or a share has no name of its own.
    if (cut == std::wstring::npos || name.empty() || name == L"." || name == L".."
        || name.back() == L':')
        return {TreeRemoval::Outcome::names_no_entry, 0, path};
    std::wstring parent = wide.substr(0, cut);
    if (parent.back() == L':')
        parent += L'\\'; // "\\?\C:" alone is the volume, "\\?\C:\" its root folder
    const UniqueHandle folder(::CreateFileW(parent.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                            nullptr));
    TreeRemoval removal;
    const DWORD error
        = folder.valid() ? remove_named(folder.get(), name, wide, removal) : ::GetLastError();
    if (error != ERROR_SUCCESS) {
        if (is_missing(error))
            return {TreeRemoval::Outcome::not_found, 0, {}};
        return {TreeRemoval::Outcome::failed, error, path};
    }
    removal.where = without_long_prefix(removal.where);
    return removal;
}

} // namespace vesk::oscore
