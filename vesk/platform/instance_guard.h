// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// One installer at a time: a guard that only one process can hold, released by the system when
// the holder ends in any way, so a crashed installer never blocks the next one. Windows: a named
// mutex (in the global namespace when the name says so, which reaches every session). POSIX: an
// advisory lock on a file that belongs to the user.

#include <cstdint>
#include <memory>
#include <string>

namespace vesk::platform {

class InstanceGuard
{
public:
    enum class State { held, busy, failed };

    struct Attempt
    {
        State state = State::failed;
        std::unique_ptr<InstanceGuard> guard; // set when held
        std::string error; // set when failed
    };

    // Windows: name is the mutex's name ("Global\\..."). POSIX: the lock file's path; the file
    // is created (mode 0600) when missing and must be a regular file of this user, never a link.
    static Attempt acquire(const std::string &name);

    ~InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;

private:
    explicit InstanceGuard(std::intptr_t handle) : handle_(handle) { }
    std::intptr_t handle_;
};

} // namespace vesk::platform
