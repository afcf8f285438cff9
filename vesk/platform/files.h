// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Files the engine reads or removes where another process may have planted something.
//
// A file the engine keeps open from its creation (a download) or first opening (an archive it
// is given) until it is done with it, reading it only through that open file, never through
// its path again. On Windows the file is opened without write or delete sharing and its folder
// is held the same way, so no other process (a non-elevated one of the same user included) can
// write, replace, delete or rename the file or its folder meanwhile. On POSIX the descriptor
// gives what matters for the content: a file renamed over the path is not the one read.
// One implementation per OS (files_windows.cpp, files_posix.cpp); no Qt.

#include "vesk/platform/platform.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace vesk::platform {

class HeldFile
{
public:
    // Creates `path` anew for writing and reading. Whatever was there before, a file or a link
    // (never followed), is removed first; the folder must exist and must not be a link.
    static std::unique_ptr<HeldFile> create(const std::string &path, std::string &error);
    // Opens an existing regular file (not a link) for reading.
    static std::unique_ptr<HeldFile> open(const std::string &path, std::string &error);
    // Opens an existing regular file (not a link) for reading and for appending to it: a
    // download that goes on where an earlier one stopped.
    static std::unique_ptr<HeldFile> open_for_append(const std::string &path, std::string &error);

    // Closing releases the hold; the file stays.
    virtual ~HeldFile() = default;

    // Appends all `size` bytes at the end of the file, wherever a read left off.
    virtual Result write(const void *data, std::size_t size) = 0;
    // Reads up to `size` bytes at `offset`: the number read, fewer only at the end of the
    // file, or -1 on error.
    virtual std::int64_t read_at(std::uint64_t offset, void *data, std::size_t size) = 0;
    virtual std::optional<std::uint64_t> size() = 0;
    // Deletes the file and releases the hold; later calls fail.
    virtual Result remove() = 0;
    const std::string &path() const { return path_; }

protected:
    explicit HeldFile(std::string path) : path_(std::move(path)) { }

private:
    std::string path_;
};

// Removes path with everything below it without ever following a link or junction: a link met
// there or anywhere below is removed as a link and what it points at is left alone. A planted
// link can therefore never lead a deletion (elevated, on Windows) out of the tree. Goes on after
// a failure, so that as much as possible goes, and returns the first error; a missing path
// succeeds with not_found set. Trees nested deeper than 256 levels are refused, and so is a path
// that names no entry ("/", "C:\") or, on Windows, one that is not a full path ("C:folder").
Result remove_tree(const std::string &path);

// Removes a file, or a link itself; a folder is refused. A missing path succeeds with not_found
// set.
Result remove_file(const std::string &path);

// Whether the code of a failed write or file creation says that the disk, or the user's quota on
// it, is full: ENOSPC and EDQUOT, and on Windows ERROR_DISK_FULL and ERROR_HANDLE_DISK_FULL too
// (the C runtime reports the first two as ENOSPC).
bool is_disk_full(const std::error_code &code);

// Creates an empty file of a name of its own in `folder` (which must exist) and deletes it
// again: whether this process may create files there. Permission bits alone do not tell
// (access lists, read-only mounts, an administrator's override).
Result probe_writable(const std::string &folder);

// The volume of a path that need not exist yet (Platform::volume_of of the host).
std::optional<Volume> find_volume(const std::string &path);

// The permission bits that the process's file-creation mask (umask) withholds from new files and
// folders; 0 where there is none (Windows). Read without changing the mask, which is shared by
// every thread of the process.
unsigned file_creation_mask();

} // namespace vesk::platform
