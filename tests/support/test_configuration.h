// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Configuration inputs of a test: an OS, an environment of the test's own (not the process's),
// a home folder and the build settings a test installer would be compiled with.

#include "vesk/config/config.h"

#include <QDir>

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

// Makes home and points HOME and the XDG folders of this process below it (the engine and the
// platform layer read the process environment themselves); returns the XDG variables set.
inline Environment use_home_of_its_own(const QString &home)
{
    const Environment environment {
        {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config")},
        {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share")},
        {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache")},
        {QStringLiteral("XDG_DESKTOP_DIR"), home + QStringLiteral("/Desktop")}};
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    for (const auto &[name, value] : environment)
        qputenv(name.toUtf8().constData(), value.toUtf8());
    return environment;
}

} // namespace vesk::test
