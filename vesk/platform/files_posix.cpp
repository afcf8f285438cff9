// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/files.h"

#include "vesk/oscore/tree_removal.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// POSIX files are the user's own (no elevation on Linux), so there is nothing to lock: the
// descriptor alone keeps the content read the content written.

namespace vesk::platform {

namespace {

// Reads errno at the moment it is called, so it must come right after the failing call and before
// anything else that may set errno.
std::string errno_text(const std::string &path)
{
    return std::generic_category().message(errno) + ": " + path;
}

// Every read, write and size query goes through the descriptor. Only remove looks at the path
// again, and only to check that the path still names the held file.
class PosixHeldFile final : public HeldFile
{
public:
    PosixHeldFile(std::string path, int descriptor)
        : HeldFile(std::move(path)), descriptor_(descriptor)
    { }

    // write may take only part of the buffer, so the loop advances by what was written until
    // nothing is left, and an interrupted call is retried. pread never moves the file offset, so
    // on a created file each write continues where the last one ended, and O_APPEND sends it to
    // the end.
    Result write(const void *data, std::size_t size) override
    {
        const auto *bytes = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t written = ::write(descriptor_.get(), bytes, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                // errno is saved before errno_text runs, since building the message may change it.
                const int error = errno;
                return Result::failure(errno_text(path()),
                                       std::error_code(error, std::generic_category()));
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
        return Result::success();
    }

    // pread takes the position explicitly and leaves the descriptor's offset alone. A return of 0
    // is the end of the file: for a 10-byte file, reading 8 bytes at offset 6 returns 4.
    std::int64_t read_at(std::uint64_t offset, void *data, std::size_t size) override
    {
        auto *bytes = static_cast<char *>(data);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::pread(descriptor_.get(), bytes + done, size - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        return static_cast<std::int64_t>(done);
    }

    // Asks the descriptor, not the path, so the size is that of the held file even if the path now
    // names another.
    std::optional<std::uint64_t> size() override
    {
        struct stat status
        { };
        if (::fstat(descriptor_.get(), &status) != 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(status.st_size);
    }

    // Succeeds without deleting anything when the path no longer names the held file, or when
    // fstat or lstat fails. In every success case the descriptor is closed, so a second call fails
    // as already released.
    Result remove() override
    {
        if (!descriptor_.valid())
            return Result::failure("already released: " + path());
        // Only the file this descriptor holds; one renamed over the path meanwhile is not ours.
        struct stat held
        { };
        struct stat named
        { };
        // Device and inode number together identify a file. lstat looks at the path's own entry,
        // so a link planted at the path never matches.
        const bool same = ::fstat(descriptor_.get(), &held) == 0
            && ::lstat(path().c_str(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino;
        // ENOENT means the entry vanished between lstat and unlink, and it counts as done.
        if (same && ::unlink(path().c_str()) != 0 && errno != ENOENT)
            return Result::failure(errno_text(path()));
        descriptor_.reset();
        return Result::success();
    }

private:
    oscore::UniqueDescriptor descriptor_;
};

} // namespace

// Maps the shared tree removal's outcome onto Result. A missing tree is a success with not_found
// set, and only a failure carries the error code and the place where it happened.
Result remove_tree(const std::string &path)
{
    const oscore::TreeRemoval removal = oscore::remove_tree(path);
    switch (removal.outcome) {
    case oscore::TreeRemoval::Outcome::removed:
        return Result::success();
    case oscore::TreeRemoval::Outcome::not_found: {
        Result result = Result::success();
        result.not_found = true;
        return result;
    }
    case oscore::TreeRemoval::Outcome::not_full_path: // a POSIX path is never read so
    case oscore::TreeRemoval::Outcome::names_no_entry:
        return Result::failure("Refusing to remove \"" + path
                               + "\": it names no entry of a folder.");
    case oscore::TreeRemoval::Outcome::failed:
        break;
    }
    return Result::failure(std::generic_category().message(removal.code) + ": " + removal.where);
}

// Nothing is checked beforehand: the unlink result alone decides, so a folder fails with whatever
// errno unlink gives for it.
Result remove_file(const std::string &path)
{
    // unlink removes a link itself and refuses a folder.
    if (::unlink(path.c_str()) == 0)
        return Result::success();
    if (errno == ENOENT) {
        Result result = Result::success();
        result.not_found = true;
        return result;
    }
    return Result::failure(errno_text(path));
}

// unlink first removes whatever sits at the path, a link included, without touching its target.
// O_CREAT | O_EXCL then refuses anything that appears in between, and O_NOFOLLOW refuses a link
// there, so the descriptor belongs to a file this call made. Mode 0666 is reduced by the umask.
std::unique_ptr<HeldFile> HeldFile::create(const std::string &path, std::string &error)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = errno_text(path);
        return nullptr;
    }
    const int descriptor
        = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = errno_text(path);
        return nullptr;
    }
    return std::make_unique<PosixHeldFile>(path, descriptor);
}

namespace {

// O_NOFOLLOW makes a link as the last part of the path fail. The fstat afterwards refuses folders,
// devices and pipes, and on that refusal the unique_ptr closes the descriptor as it goes out of
// scope.
std::unique_ptr<HeldFile> open_existing(const std::string &path, int flags, std::string &error)
{
    const int descriptor = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        error = errno_text(path);
        return nullptr;
    }
    auto file = std::make_unique<PosixHeldFile>(path, descriptor);
    struct stat status
    { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "not a regular file: " + path;
        return nullptr;
    }
    return file;
}

} // namespace

std::unique_ptr<HeldFile> HeldFile::open(const std::string &path, std::string &error)
{
    return open_existing(path, O_RDONLY, error);
}

std::unique_ptr<HeldFile> HeldFile::open_for_append(const std::string &path, std::string &error)
{
    // O_APPEND: every write lands at the end; pread reads anywhere without moving it.
    return open_existing(path, O_RDWR | O_APPEND, error);
}

unsigned file_creation_mask()
{
    // Linux reports the mask in /proc (since 4.7). Setting it to read it back would change it
    // for a moment for every thread, and a file created then would be world-writable; without
    // the report, assume a strict mask.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                // The line reads like "Umask:\t0022". The text after the six-character tag is
                // parsed in base 8, with stoul skipping the tab, giving 0022, then masked to the
                // nine permission bits. Unparsable text breaks out to the fallback.
                return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
            } catch (const std::exception &) {
                break;
            }
        }
    }
    // 0077 withholds every group and other permission.
    return 0077;
}

// On POSIX the system category carries errno values as well, so both categories are checked
// against the same two codes.
bool is_disk_full(const std::error_code &code)
{
    if (code.category() != std::generic_category() && code.category() != std::system_category())
        return false;
    return code.value() == ENOSPC || code.value() == EDQUOT;
}

// The name holds the process id and a counter shared by all threads, so probes within one process
// and across processes get different names. O_EXCL fails rather than reuse an existing file, and
// O_NOFOLLOW refuses a link at that name. The file is closed and unlinked right away.
Result probe_writable(const std::string &folder)
{
    static std::atomic<unsigned> probes {0};
    // A trailing slash is not doubled: "/tmp/" and "/tmp" give the same probe path.
    const std::string path = folder + (folder.ends_with('/') ? "" : "/") + ".vesk-write-probe-"
        + std::to_string(::getpid()) + "-" + std::to_string(probes++);
    const int descriptor
        = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int error = errno;
        return Result::failure(std::generic_category().message(error) + ": " + folder,
                               std::error_code(error, std::generic_category()));
    }
    ::close(descriptor);
    ::unlink(path.c_str());
    return Result::success();
}

// Gives the mount point, the device number as text and the space available to an unprivileged
// user, or nullopt on any failure.
std::optional<Volume> find_volume(const std::string &path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // A relative path is resolved against the current folder. The loop below then drops components
    // until one exists: /opt/new/app with only /opt present ends at /opt.
    fs::path existing = fs::absolute(path, error);
    if (error)
        return std::nullopt;
    // The nearest folder that exists, links resolved: the volume is where the path really lies.
    while (!fs::exists(existing, error) && existing.has_parent_path()
           && existing.parent_path() != existing)
        existing = existing.parent_path();
    existing = fs::canonical(existing, error);
    struct stat status
    { };
    if (error || ::stat(existing.c_str(), &status) != 0)
        return std::nullopt;
    // Up to the mount point: the last folder on the same device.
    fs::path mount_point = existing;
    // Example: for /home/u/data on a separate /home mount, /home/u and /home share its device and
    // / does not, so the walk stops at /home.
    while (mount_point.has_parent_path() && mount_point.parent_path() != mount_point) {
        struct stat parent
        { };
        if (::stat(mount_point.parent_path().c_str(), &parent) != 0
            || parent.st_dev != status.st_dev)
            break;
        mount_point = mount_point.parent_path();
    }
    // Space is measured at the existing folder, which lies on the same device as the mount point.
    const fs::space_info space = fs::space(existing, error);
    if (error)
        return std::nullopt;
    return Volume {mount_point.string(), std::to_string(status.st_dev),
                   static_cast<std::uint64_t>(space.available)};
}

} // namespace vesk::platform
