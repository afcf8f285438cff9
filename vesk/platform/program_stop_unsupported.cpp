// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"

namespace vesk::platform {

using namespace host;

// macOS stops the product by its image name (pkill), as its sequence says; pkill names no
// process to wait for.
ProgramExit Platform::stop_program(const std::string &executable_path, std::chrono::milliseconds)
{
    return ProgramExit::stop_unsupported(executable_path);
}

ProgramExit Platform::wait_for_program(const std::string &executable_path,
                                       std::chrono::milliseconds)
{
    return ProgramExit::wait_unsupported(executable_path);
}

} // namespace vesk::platform
