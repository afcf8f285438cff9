// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/platform.h"

namespace vesk::platform {

// Builds the values in a fixed order: eleven entries always, then InstallDate only when a date is
// given, then URLInfoAbout last, even when it is empty.
std::vector<RegistryValue> uninstall_entry_values(const UninstallEntry &entry)
{
    std::vector<RegistryValue> values {
        RegistryValue::string("DisplayName", entry.display_name),
        RegistryValue::string("DisplayVersion", entry.display_version),
        RegistryValue::string("InstallLocation", entry.install_location),
        RegistryValue::string("Publisher", entry.publisher),
        RegistryValue::string("UninstallString", "\"" + entry.installer_path + "\""),
        RegistryValue::string("QuietUninstallString", "\"" + entry.installer_path + "\" /quiet"),
        RegistryValue::string("DisplayIcon", entry.display_icon),
        RegistryValue::dword("IconIndex", 0),
        RegistryValue::dword("EstimatedSize", entry.estimated_size_kb),
        RegistryValue::dword("NoModify", 1),
        RegistryValue::dword("NoRepair", 1),
    };
    if (!entry.install_date.empty())
        values.push_back(RegistryValue::string("InstallDate", entry.install_date));
    values.push_back(RegistryValue::string("URLInfoAbout", entry.about_url));
    return values;
}

} // namespace vesk::platform
