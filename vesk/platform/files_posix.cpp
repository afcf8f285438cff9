// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/files.h"

#include <cerrno>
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
                return Result::failure(errno_text(path()));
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

} // namespace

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

std::unique_ptr<HeldFile> HeldFile::open(const std::string &path, std::string &error)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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

} // namespace vesk::platform
