// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/platform.h"

#include "vesk/platform/files.h"
#include "vesk/platform/host_operations.h"

namespace vesk::platform {

namespace {

class HostPlatform final : public Platform
{
public:
    Result write_registry_values(const std::string &key_path,
                                 const std::vector<RegistryValue> &values) override
    {
        return host::write_registry_values(key_path, values);
    }
    std::optional<std::vector<RegistryValue>> read_registry_values(
        const std::string &key_path, const std::vector<std::string> &names) override
    {
        return host::read_registry_values(key_path, names);
    }
    Result delete_registry_key(const std::string &key_path) override
    {
        return host::delete_registry_key(key_path);
    }
    Result create_shell_link(const ShellLink &link) override
    {
        return host::create_shell_link(link);
    }
    Result write_desktop_entry(const DesktopEntry &entry) override
    {
        return host::write_desktop_entry(entry);
    }
    ProcessResult run_process(const std::string &program,
                              const std::vector<std::string> &arguments) override
    {
        return host::run_process(program, arguments);
    }
    Result start_detached(const std::string &program,
                          const std::vector<std::string> &arguments) override
    {
        return host::start_detached(program, arguments);
    }
    Result stop_program(const std::string &executable_path) override
    {
        return host::stop_program(executable_path);
    }
    Result shell_open(const std::string &path) override { return host::shell_open(path); }
    std::optional<std::string> find_program(const std::string &name) override
    {
        return host::find_program(name);
    }
    Result restrict_to_administrators(const std::string &directory, bool below) override
    {
        return host::restrict_to_administrators(directory, below);
    }
    std::optional<Volume> volume_of(const std::string &path) override { return find_volume(path); }
};

} // namespace

std::unique_ptr<Platform> create_host_platform()
{
    return std::make_unique<HostPlatform>();
}

} // namespace vesk::platform
