// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// A file that cannot be deleted for the life of the object, the way a file held open by a
// running program cannot be on Windows. For root the file is made immutable (root ignores
// permissions); for any other user its folder loses its write permission. Linux only.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vesk::test {

class UndeletableFile
{
public:
    explicit UndeletableFile(std::filesystem::path file) : file_(std::move(file))
    {
        if (::geteuid() == 0) {
            if (!set_immutable(true))
                throw std::runtime_error("cannot make " + file_.string()
                                         + " immutable (FS_IOC_SETFLAGS)");
            immutable_ = true;
        } else {
            folder_ = file_.parent_path();
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        }
    }
    UndeletableFile(const UndeletableFile &) = delete;
    UndeletableFile &operator=(const UndeletableFile &) = delete;
    ~UndeletableFile() { release(); }

    // Deletable again.
    void release()
    {
        if (immutable_)
            set_immutable(false);
        immutable_ = false;
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
            folder_.clear();
        }
    }

private:
    bool set_immutable(bool on) const
    {
        const int descriptor = ::open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(descriptor);
        return done;
    }

    std::filesystem::path file_;
    std::filesystem::path folder_;
    bool immutable_ = false;
};

} // namespace vesk::test
