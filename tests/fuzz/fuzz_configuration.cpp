// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The configuration file: whatever the reader accepts, the compact writer writes as plain ASCII
// that reads back to the same value and writes again to the same text.
#include "vesk/engine/installed/compact_json.h"
#include "vesk/engine/installed/configuration_file.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    nlohmann::ordered_json value;
    try {
        value = vesk::read_configuration_text(
            std::string_view(reinterpret_cast<const char *>(data), size));
    } catch (const std::exception &) {
        return 0;
    }
    const std::string written = vesk::to_compact_ascii_json(value);
    for (const char c : written)
        if (static_cast<unsigned char>(c) > 0x7F)
            std::abort();
    const nlohmann::ordered_json read_back = vesk::read_configuration_text(written);
    if (read_back != value || vesk::to_compact_ascii_json(read_back) != written)
        std::abort();
    return 0;
}
