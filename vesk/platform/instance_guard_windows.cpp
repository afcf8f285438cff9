// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/instance_guard.h"

#include "vesk/platform/windows_text.h"

#include <windows.h>

namespace vesk::platform {

InstanceGuard::Attempt InstanceGuard::acquire(const std::string &name)
{
    Attempt attempt;
    // Nobody owns the mutex: only its existence counts, and it vanishes with the last handle,
    // which the system closes when a holder ends in any way.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, host::wide_from_utf8(name).c_str());
    const DWORD error = GetLastError();
    if (mutex == nullptr) {
        // A mutex of that name made by another account that this one may not open: that
        // account's installer is running.
        if (error == ERROR_ACCESS_DENIED) {
            attempt.state = State::busy;
            return attempt;
        }
        attempt.error = "cannot create the mutex '" + name + "': " + host::system_error_text(error);
        return attempt;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        attempt.state = State::busy;
        return attempt;
    }
    attempt.state = State::held;
    attempt.guard.reset(new InstanceGuard(reinterpret_cast<std::intptr_t>(mutex)));
    return attempt;
}

InstanceGuard::~InstanceGuard()
{
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

} // namespace vesk::platform
