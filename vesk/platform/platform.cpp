// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/platform.h"

#include "vesk/platform/files.h"

// Platform's other operations are defined in the file of their group for the OS being built
// (registry_windows.cpp, shortcuts_linux.cpp, ...).

namespace vesk::platform {

std::optional<Volume> Platform::volume_of(const std::string &path)
{
    return find_volume(path);
}

std::unique_ptr<Platform> create_host_platform()
{
    return std::make_unique<Platform>();
}

} // namespace vesk::platform
