// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// An archive member's stored name, as confined_path turns it into components below the
// destination: joined in either path style, the result stays inside the destination and names
// no drive, device or data stream. The checks are written here from the Windows naming rules,
// not taken from the code under test.
#include "vesk/engine/archive/member_path.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

bool is_device_name(std::string_view component)
{
    std::string base(component.substr(0, component.find('.')));
    while (!base.empty() && (base.back() == ' ' || base.back() == '.'))
        base.pop_back();
    for (auto &c : base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$"
        || base == "CONOUT$" || base == "CLOCK$")
        return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT"))
        && base[3] >= '0' && base[3] <= '9';
}

void check_component(std::string_view component)
{
    if (component.empty() || component == "." || component == ".."
        || component.find_first_of("/\\:<>\"|?*") != std::string_view::npos
        || component.back() == '.' || component.back() == ' ' || is_device_name(component))
        std::abort();
    for (const char c : component)
        if (static_cast<unsigned char>(c) < 0x20)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view stored(reinterpret_cast<const char *>(data), size);
    const vesk::ConfinedPath confined = vesk::confined_path(stored);
    if (confined.refused())
        return 0;

    std::string posix = "/destination";
    std::string windows = "C:\\destination";
    for (const auto &component : confined.components) {
        check_component(component);
        posix += "/" + component;
        windows += "\\" + component;
    }
    // POSIX style: the normal form of the joined path is still below the destination.
    const auto normal = std::filesystem::path(posix).lexically_normal().generic_string();
    if (normal != "/destination" && !normal.starts_with("/destination/"))
        std::abort();
    // Windows style: one drive, at the start, and the destination's prefix unchanged.
    if (windows.find(':', 2) != std::string::npos || !windows.starts_with("C:\\destination"))
        std::abort();
    return 0;
}
