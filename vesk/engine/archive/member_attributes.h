// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What an extracted member gets besides its bytes, read from the archive's central directory
// and given to the file in one place: the extraction and the update by changed members (which
// builds the same files from fetched members and installed ones) leave the same tree.

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vesk::archive {

struct MemberAttributes
{
    unsigned permissions = 0; // the Unix permission bits; 0: none recorded, the default stays
    bool unix_directory = false; // the Unix file type says folder
    bool unix_symlink = false; // the Unix file type says link
    std::optional<std::int64_t> modified; // seconds since the epoch, as libzip reads the entry
};

// The member's attributes at index; what the entry does not record stays unset.
MemberAttributes member_attributes(zip_t *archive, zip_uint64_t index);

// The mode a member gets: the archive's, as if the file had been created with it, so the
// process's file-creation mask still withholds what it withholds from every other file. Set-id
// and sticky bits never come along; the owner keeps reading and writing files and everything on
// folders, so later members and updates can still be written.
std::filesystem::perms member_mode(unsigned archive_mode, bool directory, unsigned creation_mask);

// The mode an extracted file has: the member's, or where the archive records none (and for a
// link member, written as a plain file holding the link text) that of any new file.
std::filesystem::perms file_mode(const MemberAttributes &attributes, unsigned creation_mask);

// Gives an extracted member its mode and, for a file, its modification time (a folder's would
// change again with every member written into it). A folder without a recorded mode keeps the
// one it was made with. Throws std::filesystem::filesystem_error.
void apply_member_attributes(const std::filesystem::path &target,
                             const MemberAttributes &attributes, bool directory,
                             unsigned creation_mask);

#if !defined(_WIN32)
// apply_member_attributes for a file through its open descriptor, once its last byte is
// written: the same time and mode, without two more lookups of its path. `target` names the
// file in errors. Throws std::system_error.
void apply_file_attributes(int descriptor, const std::filesystem::path &target,
                           const MemberAttributes &attributes, unsigned creation_mask);
#endif

// Whether the regular file at target already has what apply_member_attributes would give it
// (of the mode, what the system keeps: only read-only or not on Windows).
bool has_member_attributes(const std::filesystem::path &target, const MemberAttributes &attributes,
                           unsigned creation_mask);

} // namespace vesk::archive
