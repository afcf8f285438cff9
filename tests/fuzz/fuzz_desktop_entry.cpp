// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Desktop entries: every field the writer accepts is read back unchanged by a strict reader
// written from the Desktop Entry rules (tests/support/desktop_entry_reader.h), the Exec lines
// as exactly their program and argument. The input is the name, the program, the icon, the
// working directory and the installer, separated by NUL bytes.
#include "fuzz_input.h"
#include "support/desktop_entry_reader.h"
#include "vesk/platform/host_operations.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vesk::test::desktop_entry;

namespace {

void expect_value(const Groups &groups, const std::string &group, const std::string &key,
                  const std::string &expected)
{
    const auto found = groups.at(group).find(key);
    if (expected.empty() && found == groups.at(group).end())
        return;
    if (found == groups.at(group).end())
        std::abort();
    const auto value = unescape_string_value(found->second);
    if (!value || *value != expected)
        std::abort();
}

void expect_exec(const Groups &groups, const std::string &group,
                 const std::vector<std::string> &expected)
{
    const auto arguments = split_exec(groups.at(group).at("Exec"));
    if (!arguments || *arguments != expected)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> fields = vesk::test::split_at_nul(data, size);
    fields.resize(5);

    if (const auto quoted = vesk::platform::host::quote_desktop_exec_argument(fields[1])) {
        const auto arguments = split_exec(*quoted);
        if (!arguments || *arguments != std::vector<std::string> {fields[1]})
            std::abort();
    }

    vesk::platform::DesktopEntry entry;
    entry.file_path = "/home/user/.local/share/applications/Pictoriva.desktop";
    entry.name = fields[0];
    entry.exec = fields[1];
    entry.icon = fields[2];
    entry.working_directory = fields[3];
    entry.installer_path = fields[4];
    std::string error;
    const auto text = vesk::platform::host::desktop_entry_text(entry, error);
    if (!text)
        return 0;
    const auto groups = parse_groups(*text);
    if (!groups)
        std::abort();
    expect_value(*groups, "Desktop Entry", "Name", entry.name);
    expect_value(*groups, "Desktop Entry", "Icon", entry.icon);
    expect_value(*groups, "Desktop Entry", "Path", entry.working_directory);
    expect_exec(*groups, "Desktop Entry", {entry.exec});
    if (!entry.installer_path.empty()) {
        expect_exec(*groups, "Desktop Action Update", {entry.installer_path, "update"});
        expect_exec(*groups, "Desktop Action Uninstall", {entry.installer_path, "uninstall"});
    }
    return 0;
}
