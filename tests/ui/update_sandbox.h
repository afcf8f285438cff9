// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// An installation to update inside the install sandbox: the files and the configuration that a
// finished installation of earlier versions leaves (Linux), and the host platform with a record
// of the programs it was asked to stop.

#include "install_sandbox.h"
#include "vesk/config/config.h"
#include "vesk/platform/platform.h"

#include <memory>

namespace vesk::test {

// The host's own operations, with a record of the programs it was asked to stop.
class RecordingHostPlatform : public platform::Platform
{
public:
    std::vector<std::string> stopped_programs; // executable paths

    // The real stop reaches only the processes of the sandbox's own executable.
    platform::ProgramExit stop_program(const std::string &executable_path,
                                       std::chrono::milliseconds bound) override
    {
        stopped_programs.push_back(executable_path);
        return Platform::stop_program(executable_path, bound);
    }
};

// The installation that the installer leaves for these versions, in the sandbox's home.
inline void write_previous_installation(const QString &application, const QString &model,
                                        const QString &binaries)
{
    const std::filesystem::path install_dir(test::paths().default_install_dir.toStdString());
    write_file(install_dir / "Pictoriva/qilm", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(install_dir / "Pictoriva/qilm", std::filesystem::perms::owner_all);
    write_file(std::filesystem::path(test::paths().component_dir.toStdString())
                   / "models/model.bin",
               "weights " + model.toStdString());
    write_file(std::filesystem::path(test::paths().installer_path.toStdString()), "installer");
    write_file(std::filesystem::path(test::paths().user_data_dir.toStdString())
                   / test::paths().config_filename.toStdString(),
               "{\"application_version\": \"" + application.toStdString()
                   + "\", \"model_version\": \"" + model.toStdString()
                   + "\", \"binaries_version\": \"" + binaries.toStdString()
                   + "\", \"install_directory\": \"" + install_dir.string() + "\"}");
}

} // namespace vesk::test
