// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"

namespace vesk::platform {

using namespace host;

// macOS stops the product by its image name (pkill), as its sequence says; pkill names no
// process to wait for.
ProgramExit Platform::stop_program(const std::string &executable_path, std::chrono::milliseconds)
{
    ProgramExit exit;
    exit.outcome = Result::failure("stopping a program by its executable file is a Linux matter: "
                                   + executable_path);
    return exit;
}

ProgramExit Platform::wait_for_program(const std::string &executable_path,
                                       std::chrono::milliseconds)
{
    ProgramExit exit;
    exit.outcome = Result::failure("waiting for a program by its executable file is a Windows "
                                   "matter: "
                                   + executable_path);
    return exit;
}

} // namespace vesk::platform
