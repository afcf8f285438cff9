// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"

namespace vesk::platform {

using namespace host;

// Fails on every call, whatever the directory or the flag, and names the directory in the message.
// Nothing on disk is touched.
Result Platform::restrict_to_administrators(const std::string &directory, bool)
{
    return Result::failure("folders for administrators only are a Windows matter: " + directory);
}

} // namespace vesk::platform
