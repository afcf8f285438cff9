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

class RecordingHostPlatform : public platform::Platform
{
public:
    std::vector<std::string> stopped_programs; // executable paths

    platform::Result write_registry_values(
        const std::string &key_path, const std::vector<platform::RegistryValue> &values) override
    {
        return host_->write_registry_values(key_path, values);
    }
    std::optional<std::vector<platform::RegistryValue>> read_registry_values(
        const std::string &key_path, const std::vector<std::string> &names) override
    {
        return host_->read_registry_values(key_path, names);
    }
    platform::Result delete_registry_key(const std::string &key_path) override
    {
        return host_->delete_registry_key(key_path);
    }
    platform::Result create_shell_link(const platform::ShellLink &link) override
    {
        return host_->create_shell_link(link);
    }
    platform::Result write_desktop_entry(const platform::DesktopEntry &entry) override
    {
        return host_->write_desktop_entry(entry);
    }
    platform::ProcessResult run_process(const std::string &program,
                                        const std::vector<std::string> &arguments) override
    {
        return host_->run_process(program, arguments);
    }
    // The real stop reaches only the processes of the sandbox's own executable.
    platform::Result stop_program(const std::string &executable_path) override
    {
        stopped_programs.push_back(executable_path);
        return host_->stop_program(executable_path);
    }
    platform::Result start_detached(const std::string &program,
                                    const std::vector<std::string> &arguments) override
    {
        return host_->start_detached(program, arguments);
    }
    platform::Result shell_open(const std::string &path) override
    {
        return host_->shell_open(path);
    }
    std::optional<std::string> find_program(const std::string &name) override
    {
        return host_->find_program(name);
    }
    platform::Result restrict_to_administrators(const std::string &directory, bool below) override
    {
        return host_->restrict_to_administrators(directory, below);
    }
    std::optional<platform::Volume> volume_of(const std::string &path) override
    {
        return host_->volume_of(path);
    }

private:
    std::unique_ptr<platform::Platform> host_ = platform::create_host_platform();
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
