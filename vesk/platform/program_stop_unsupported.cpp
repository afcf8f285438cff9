// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"

namespace vesk::platform {

using namespace host;

// Windows and macOS stop the product by its image name (taskkill, pkill), as their sequences say.
Result Platform::stop_program(const std::string &executable_path)
{
    return Result::failure("stopping a program by its executable file is a Linux matter: "
                           + executable_path);
}

} // namespace vesk::platform
