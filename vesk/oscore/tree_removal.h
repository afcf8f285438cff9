// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The one removal of a folder tree, for the launcher (its unpack directory) and the platform
// layer (everything the engine removes). What is removed may hold links that another process
// planted, and on Windows the process removing it may be elevated, so a link or junction met at
// the top or anywhere below is removed as a link and what it points at is left alone. Every entry
// is opened relative to its open folder, never again through a path: a folder renamed or
// replaced by a link meanwhile cannot lead elsewhere. On Windows each entry is also held without
// delete sharing while it is removed, so nobody can rename it or put a link in its place. One
// implementation per OS (tree_removal_windows.cpp, tree_removal_posix.cpp).

#include "vesk/oscore/unique_handle.h"

#include <string>

namespace vesk::oscore {

#ifdef _WIN32
using NativeString = std::wstring;
using SystemCode = unsigned long; // a Win32 error code
#else
using NativeString = std::string;
using SystemCode = int; // an errno value
#endif

// Each level of a tree being removed holds one open folder; a planted tree can nest without end,
// so a folder deeper than this is not entered (and the removal fails).
inline constexpr int max_removal_depth = 256;

struct TreeRemoval
{
    enum class Outcome {
        removed,
        not_found, // nothing was there
        not_full_path, // Windows: "C:folder", "\folder", "folder" depend on the current folder
        names_no_entry, // "/", "C:\", "..": nothing that a folder holds
        failed, // code and where tell the first failure
    };
    Outcome outcome = Outcome::removed;
    SystemCode code = 0;
    NativeString where; // the path of the first failure, as people write it

    explicit operator bool() const
    {
        return outcome == Outcome::removed || outcome == Outcome::not_found;
    }
};

// Removes path with everything below it. Goes on after a failure, so that as much as possible
// goes, and reports the first one.
TreeRemoval remove_tree(const NativeString &path);

#ifdef _WIN32
// Opens or creates name inside the open folder, relative to its handle (NtCreateFile): nothing
// renamed or swapped in along the path since the folder was opened can lead elsewhere. access,
// share, disposition and options are NtCreateFile's (FILE_OPEN, FILE_OPEN_REPARSE_POINT: a link
// or junction opened itself, ...); security, when given, is what a new object gets. On failure
// an invalid handle, with the Win32 error in error.
UniqueHandle open_in_folder(HANDLE folder, const std::wstring &name, ACCESS_MASK access,
                            ULONG share, ULONG disposition, ULONG options, DWORD &error,
                            ULONG attributes = 0, PSECURITY_DESCRIPTOR security = nullptr);

// Removes the entry name of the open folder, with everything below it: a folder held by its
// caller (the launcher's unpack directory's parent, held without write sharing). path names the
// same entry, for the messages and for what the folder's listing says of the entry.
TreeRemoval remove_tree_at(HANDLE folder, const std::wstring &name, const std::wstring &path);
#endif

} // namespace vesk::oscore
