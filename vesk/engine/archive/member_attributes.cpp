// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/archive/member_attributes.h"

#include <chrono>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>

#include <cerrno>
#endif

namespace vesk::archive {

namespace fs = std::filesystem;

namespace {

// File types of the Unix mode in a member's external attributes. They are the archive format's
// values, whatever the host's <sys/stat.h> says (Windows has no link type at all).
constexpr unsigned kUnixFileTypeMask = 0170000;
// These type values are masked out of the mode: for example 0100644 & 0170000 gives 0100000, which
// is neither a folder nor a link.
constexpr unsigned kUnixDirectory = 0040000;
constexpr unsigned kUnixSymbolicLink = 0120000;

fs::file_time_type file_time_of(std::int64_t seconds)
{
    // The member's time is in seconds since the Unix epoch; it goes through the system clock to
    // reach the filesystem clock.
    return std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds(std::chrono::seconds(seconds)));
}

bool records_mode(const MemberAttributes &attributes)
{
    // A mode of zero, or a link's mode, counts as unrecorded, so file_mode falls back to 0666 less
    // the creation mask.
    return attributes.permissions != 0 && !attributes.unix_symlink;
}

// The part of a mode that the system keeps: Windows knows only read-only or not.
fs::perms kept_part(fs::perms mode)
{
#if defined(_WIN32)
    // Only owner_write survives, so two modes compare equal when both are writable or both are
    // read-only.
    return mode & fs::perms::owner_write;
#else
    return mode;
#endif
}

} // namespace

// Type and permission bits are read only from members made on Unix; any other system, or a failed
// read, leaves the defaults. The time is taken only when libzip marks it valid.
MemberAttributes member_attributes(zip_t *archive, zip_uint64_t index)
{
    MemberAttributes attributes;
    zip_uint8_t system = 0;
    zip_uint32_t external = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &external) == 0
        && system == ZIP_OPSYS_UNIX) {
        // The Unix mode is the high 16 bits: 0x81A40000 >> 16 is 0x81A4, which is 0100644, giving
        // permissions 0644.
        const unsigned unix_mode = external >> 16;
        attributes.permissions = unix_mode & 0777u;
        attributes.unix_directory = (unix_mode & kUnixFileTypeMask) == kUnixDirectory;
        attributes.unix_symlink = (unix_mode & kUnixFileTypeMask) == kUnixSymbolicLink;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_MTIME))
        attributes.modified = static_cast<std::int64_t>(stat.mtime);
    return attributes;
}

fs::perms member_mode(unsigned archive_mode, bool directory, unsigned creation_mask)
{
    // The owner can always read and write, and enter a folder, before the mask applies: an archive
    // mode of 0444 with mask 022 gives (0444 | 0600) & ~022 = 0644.
    const unsigned owner = directory ? 0700u : 0600u;
    return static_cast<fs::perms>(((archive_mode & 0777u) | owner) & ~creation_mask & 0777u);
}

fs::perms file_mode(const MemberAttributes &attributes, unsigned creation_mask)
{
    if (records_mode(attributes))
        return member_mode(attributes.permissions, false, creation_mask);
    return static_cast<fs::perms>(0666u & ~creation_mask);
}

void apply_member_attributes(const fs::path &target, const MemberAttributes &attributes,
                             bool directory, unsigned creation_mask)
{
    if (directory) {
        // Folders get only their recorded mode; no time is set on them.
        if (records_mode(attributes))
            fs::permissions(target, member_mode(attributes.permissions, true, creation_mask),
                            fs::perm_options::replace);
        return;
    }
    // The time first: a file that is read-only on Windows takes no new time.
    if (attributes.modified)
        fs::last_write_time(target, file_time_of(*attributes.modified));
    fs::permissions(target, file_mode(attributes, creation_mask), fs::perm_options::replace);
}

#if !defined(_WIN32)
void apply_file_attributes(int descriptor, const fs::path &target,
                           const MemberAttributes &attributes, unsigned creation_mask)
{
    if (attributes.modified) {
        // UTIME_OMIT keeps the access time. Both calls act on the open descriptor, so the path is
        // not looked up again.
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*attributes.modified), 0}};
        if (::futimens(descriptor, times) != 0)
            throw std::system_error(errno, std::generic_category(),
                                    "cannot set file time: " + target.string());
    }
    if (::fchmod(descriptor, static_cast<mode_t>(file_mode(attributes, creation_mask))) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot set permissions: " + target.string());
}
#endif

bool has_member_attributes(const fs::path &target, const MemberAttributes &attributes,
                           unsigned creation_mask)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    // A link is not followed and counts as not matching, as does any error.
    if (error || !fs::is_regular_file(status))
        return false;
    // Only the part of the mode the system keeps is compared, so a Windows file matches on its
    // read-only state alone.
    if (kept_part(status.permissions()) != kept_part(file_mode(attributes, creation_mask)))
        return false;
    if (attributes.modified) {
        const fs::file_time_type modified = fs::last_write_time(target, error);
        if (error || modified != file_time_of(*attributes.modified))
            return false;
    }
    return true;
}

} // namespace vesk::archive
