// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/host_operations.h"

// The uninstall registry entry exists on Windows only; elsewhere the engines never reach it.

namespace vesk::platform {

using namespace host;

namespace {
const char *const unsupported = "The Windows registry is not supported on this operating system.";
}

Result Platform::write_registry_values(const std::string &, const std::vector<RegistryValue> &)
{
    return Result::failure(unsupported);
}

std::optional<std::vector<RegistryValue>> Platform::read_registry_values(
    const std::string &, const std::vector<std::string> &)
{
    return std::nullopt;
}

Result Platform::delete_registry_key(const std::string &)
{
    return Result::failure(unsupported);
}

} // namespace vesk::platform
