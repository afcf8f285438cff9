// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Configuration inputs of a test: an OS, an environment of the test's own (not the process's),
// a home folder and the build settings a test installer would be compiled with.

#include "vesk/config/config.h"

#include <map>
#include <optional>

namespace vesk::test {

using Environment = std::map<QString, QString>;

inline ConfigurationInputs configuration_inputs(const QString &os_name,
                                                const Environment &environment, const QString &home,
                                                const QString &vesk_home, const QString &base_url,
                                                const QString &ca_bundle = {})
{
    ConfigurationInputs inputs;
    inputs.os_name = os_name;
    inputs.environment = [environment](const QString &name) -> std::optional<QString> {
        const auto found = environment.find(name);
        if (found == environment.end())
            return std::nullopt;
        return found->second;
    };
    inputs.home_directory = home;
    inputs.vesk_home = vesk_home;
    inputs.build.base_url = base_url;
    inputs.build.about_url = QStringLiteral("https://www.quorvantis.test/pictoriva");
    if (!ca_bundle.isEmpty())
        inputs.build.ca_bundle_file_name = ca_bundle;
    return inputs;
}

} // namespace vesk::test
