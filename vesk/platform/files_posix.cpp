// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/files.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// POSIX files are the user's own (no elevation on Linux), so there is nothing to lock: the
// descriptor alone keeps the content read the content written.

namespace vesk::platform {

namespace {

std::string errno_text(const std::string &path)
{
    return std::generic_category().message(errno) + ": " + path;
}

class PosixHeldFile final : public HeldFile
{
public:
    PosixHeldFile(std::string path, int descriptor)
        : HeldFile(std::move(path)), descriptor_(descriptor)
    { }
    ~PosixHeldFile() override
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    PosixHeldFile(const PosixHeldFile &) = delete;
    PosixHeldFile &operator=(const PosixHeldFile &) = delete;

    Result write(const void *data, std::size_t size) override
    {
        const auto *bytes = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t written = ::write(descriptor_, bytes, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                const int error = errno;
                return Result::failure(errno_text(path()),
                                       std::error_code(error, std::generic_category()));
            }
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
        return Result::success();
    }

    std::int64_t read_at(std::uint64_t offset, void *data, std::size_t size) override
    {
        auto *bytes = static_cast<char *>(data);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::pread(descriptor_, bytes + done, size - done,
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

    std::optional<std::uint64_t> size() override
    {
        struct stat status
        { };
        if (::fstat(descriptor_, &status) != 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(status.st_size);
    }

    Result remove() override
    {
        if (descriptor_ < 0)
            return Result::failure("already released: " + path());
        // Only the file this descriptor holds; one renamed over the path meanwhile is not ours.
        struct stat held
        { };
        struct stat named
        { };
        const bool same = ::fstat(descriptor_, &held) == 0 && ::lstat(path().c_str(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
        if (same && ::unlink(path().c_str()) != 0 && errno != ENOENT)
            return Result::failure(errno_text(path()));
        ::close(descriptor_);
        descriptor_ = -1;
        return Result::success();
    }

private:
    int descriptor_;
};

// Each level of a tree being removed holds one descriptor; a planted tree can nest without end.
constexpr int kMaxRemovalDepth = 256;

// The first error of a removal that goes on after errors.
struct Removal
{
    int error = 0;
    std::string path;

    void note(int code, const std::string &where)
    {
        if (error == 0) {
            error = code;
            path = where;
        }
    }
};

// Closes a descriptor when it goes.
class Descriptor
{
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

void remove_entry(int folder, const std::string &name, const std::string &path, int depth,
                  Removal &removal);

// Removes every entry of the open folder, by name relative to it: a folder renamed or replaced
// by a link meanwhile cannot lead elsewhere.
void remove_entries(int folder, const std::string &path, int depth, Removal &removal)
{
    const int listing_descriptor = ::dup(folder);
    DIR *listing = listing_descriptor >= 0 ? ::fdopendir(listing_descriptor) : nullptr;
    if (!listing) {
        removal.note(errno, path);
        if (listing_descriptor >= 0)
            ::close(listing_descriptor);
        return;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    if (errno != 0)
        removal.note(errno, path);
    ::closedir(listing);
    for (const std::string &name : names)
        remove_entry(folder, name, path + "/" + name, depth, removal);
}

void remove_entry(int folder, const std::string &name, const std::string &path, int depth,
                  Removal &removal)
{
    struct stat status
    { };
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            removal.note(errno, path);
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        if (depth >= kMaxRemovalDepth) {
            removal.note(ENAMETOOLONG, path);
            return;
        }
        // O_NOFOLLOW: a link put in the folder's place since the look above is not entered; it
        // is removed as the file it is below.
        const Descriptor opened(
            ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (opened.get() >= 0) {
            remove_entries(opened.get(), path, depth + 1, removal);
            if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                removal.note(errno, path);
            return;
        }
        if (errno != ELOOP && errno != ENOTDIR) {
            removal.note(errno, path);
            return;
        }
    }
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
        removal.note(errno, path);
}

} // namespace

Result remove_tree(const std::string &path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? std::string(".")
        : slash == 0                                      ? std::string("/")
                                                          : trimmed.substr(0, slash);
    if (name.empty() || name == "." || name == "..")
        return Result::failure("Refusing to remove \"" + path
                               + "\": it names no entry of a folder.");

    const Descriptor folder(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status
    { };
    if (folder.get() < 0
        || ::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            Result result = Result::success();
            result.not_found = true;
            return result;
        }
        return Result::failure(errno_text(path));
    }
    Removal removal;
    remove_entry(folder.get(), name, trimmed, 0, removal);
    if (removal.error != 0)
        return Result::failure(std::generic_category().message(removal.error) + ": "
                               + removal.path);
    return Result::success();
}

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
                return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
            } catch (const std::exception &) {
                break;
            }
        }
    }
    return 0077;
}

bool is_disk_full(const std::error_code &code)
{
    if (code.category() != std::generic_category() && code.category() != std::system_category())
        return false;
    return code.value() == ENOSPC || code.value() == EDQUOT;
}

Result probe_writable(const std::string &folder)
{
    static std::atomic<unsigned> probes {0};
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

std::optional<Volume> find_volume(const std::string &path)
{
    namespace fs = std::filesystem;
    std::error_code error;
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
    while (mount_point.has_parent_path() && mount_point.parent_path() != mount_point) {
        struct stat parent
        { };
        if (::stat(mount_point.parent_path().c_str(), &parent) != 0
            || parent.st_dev != status.st_dev)
            break;
        mount_point = mount_point.parent_path();
    }
    const fs::space_info space = fs::space(existing, error);
    if (error)
        return std::nullopt;
    return Volume {mount_point.string(), std::to_string(status.st_dev),
                   static_cast<std::uint64_t>(space.available)};
}

} // namespace vesk::platform
