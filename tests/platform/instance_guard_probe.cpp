// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// A second process for the instance guard test:
//   instance_guard_probe try <name>    prints "held", "busy" or "failed: <reason>" and ends
//   instance_guard_probe crash <name>  takes the guard and ends at once without releasing it,
//                                      as a crash would
#include "vesk/platform/instance_guard.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

using vesk::platform::InstanceGuard;

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    InstanceGuard::Attempt attempt = InstanceGuard::acquire(argv[2]);
    switch (attempt.state) {
    case InstanceGuard::State::held:
        std::puts("held");
        break;
    case InstanceGuard::State::busy:
        std::puts("busy");
        break;
    case InstanceGuard::State::failed:
        std::printf("failed: %s\n", attempt.error.c_str());
        break;
    }
    std::fflush(stdout);
    if (mode == "crash") {
        attempt.guard.release(); // never closed by this process
#if defined(_WIN32)
        TerminateProcess(GetCurrentProcess(), 3);
#else
        _exit(3);
#endif
    }
    return 0;
}
