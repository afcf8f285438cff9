// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"

// macOS finds the product in /Applications: neither shell links nor desktop entries apply.

namespace vesk::platform {

using namespace host;

Result Platform::create_shell_link(const ShellLink &)
{
    return Result::failure("Shell links are not supported on this operating system.");
}

Result Platform::write_desktop_entry(const DesktopEntry &)
{
    return Result::failure("Desktop entries are not supported on this operating system.");
}

} // namespace vesk::platform
