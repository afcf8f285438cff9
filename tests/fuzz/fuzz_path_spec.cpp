// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Path-spec expansion over a fixed fake system: any spec either expands within the capacity it
// is given, is refused, or reaches a launcher limit (which ends the launcher by design and is
// caught here); nothing else, and nothing outside its buffers.
#include "launcher_core.h"

#include <cstdint>
#include <cstdlib>

using namespace vesk::launcher;

namespace {

struct LimitReached
{ };

[[noreturn]] void throw_limit()
{
    throw LimitReached {};
}

SystemAccess make_fake_system()
{
    SystemAccess fake;
    fake.get_env = [](const char *name) -> std::optional<os_string> {
        if (std::string_view(name) == parent_variable)
            return os_string("4242");
        return std::nullopt;
    };
    fake.set_env = [](const char *, const os_string &) {
    };
    fake.unset_env = [](const char *) {
    };
    fake.process_id = [] {
        return 4242ul;
    };
    fake.identity_path_of_process = [](unsigned long) -> std::optional<os_string> {
        return std::nullopt;
    };
    fake.own_identity_path = [] {
        return os_string("/opt/setup/installer");
    };
    fake.argument0 = [] {
        return std::optional<os_string>("/opt/setup dir/installer.EXE");
    };
    fake.temp_directory = [] {
        return std::optional<os_string>("/tmp/" + std::string(40, 't') + "//");
    };
    fake.home_folder = [] {
        return std::optional<os_string>("/home/user");
    };
    fake.cache_folder = [] {
        return std::optional<os_string>();
    };
    fake.current_time = [] {
        return 133'000'000'000'000'000LL;
    };
    return fake;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const SystemAccess system = make_fake_system();
    set_limit_handler(&throw_limit);
    if (size < 1)
        return 0;
    // The first byte picks the capacity, so the limits are crossed at every place of a spec.
    const std::size_t capacity = std::size_t {data[0]} * 2;
    const os_string spec(reinterpret_cast<const char *>(data + 1), size - 1);
    os_string output;
    bool expanded = false;
    try {
        expanded = expand_path_spec(output, spec, capacity, system);
    } catch (const LimitReached &) {
        return 0;
    }
    if (output.size() >= capacity && !(capacity == 0 && output.empty()))
        std::abort();
    if (expanded && spec.find_first_of("{}") == os_string::npos && output != spec)
        std::abort();
    return 0;
}
