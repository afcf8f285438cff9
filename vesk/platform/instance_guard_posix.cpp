// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/instance_guard.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk::platform {

namespace {

InstanceGuard::Attempt failed(const std::string &what, const std::string &path, int error_number)
{
    InstanceGuard::Attempt attempt;
    attempt.error = what + " '" + path + "': " + std::strerror(error_number);
    return attempt;
}

} // namespace

InstanceGuard::Attempt InstanceGuard::acquire(const std::string &name)
{
    const int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return failed("cannot open the lock file", name, errno);
    struct stat status
    { };
    if (fstat(descriptor, &status) != 0) {
        const int error_number = errno;
        ::close(descriptor);
        return failed("cannot read the lock file", name, error_number);
    }
    // Another user's file could be held for ever by that user.
    if (!S_ISREG(status.st_mode) || status.st_uid != geteuid()) {
        ::close(descriptor);
        Attempt attempt;
        attempt.error = "the lock file '" + name + "' is not a file of this user";
        return attempt;
    }
    // flock, not fcntl locks: those belong to the process and vanish when any descriptor of the
    // file is closed, which a library of the process could do.
    int result = 0;
    do {
        result = flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error_number = errno;
        ::close(descriptor);
        if (error_number == EWOULDBLOCK) {
            Attempt attempt;
            attempt.state = State::busy;
            return attempt;
        }
        return failed("cannot lock", name, error_number);
    }
    Attempt attempt;
    attempt.state = State::held;
    attempt.guard.reset(new InstanceGuard(descriptor));
    return attempt;
}

InstanceGuard::~InstanceGuard()
{
    ::close(static_cast<int>(handle_));
}

} // namespace vesk::platform
