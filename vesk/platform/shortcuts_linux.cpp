// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::platform {

using namespace host;

namespace {

std::string errno_text(int error)
{
    return std::generic_category().message(error);
}

bool write_all(int descriptor, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(descriptor, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

Result Platform::create_shell_link(const ShellLink &)
{
    return Result::failure("Shell links are not supported on this operating system; "
                           "Linux uses desktop entries.");
}

Result Platform::write_desktop_entry(const DesktopEntry &entry)
{
    std::string error;
    const auto text = desktop_entry_text(entry, error);
    if (!text)
        return Result::failure(error);

    const std::filesystem::path target(entry.file_path);
    std::error_code filesystem_error;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), filesystem_error);
    if (filesystem_error)
        return Result::failure("Cannot create the folder of " + entry.file_path + ": "
                               + filesystem_error.message());

    // Written beside the target and renamed over it, so that a desktop watching the folder
    // never reads half an entry and a failed write leaves the old entry intact. The temporary
    // name does not end in ".desktop", so no launcher lists it meanwhile.
    std::string temporary
        = (target.has_parent_path() ? target.parent_path() / "" : std::filesystem::path()).string()
        + "." + target.filename().string() + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return Result::failure("Cannot write the desktop entry " + entry.file_path + ": "
                               + errno_text(errno));

    // Executable, because file managers refuse to start an untrusted entry on the desktop.
    bool written = ::fchmod(descriptor, 0755) == 0 && write_all(descriptor, *text)
        && ::fsync(descriptor) == 0;
    int saved_errno = errno;
    if (::close(descriptor) != 0 && written) {
        written = false;
        saved_errno = errno;
    }
    if (written && ::rename(temporary.c_str(), entry.file_path.c_str()) != 0) {
        written = false;
        saved_errno = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return Result::failure("Cannot write the desktop entry " + entry.file_path + ": "
                               + errno_text(saved_errno));
    }
    return Result::success();
}

} // namespace vesk::platform
