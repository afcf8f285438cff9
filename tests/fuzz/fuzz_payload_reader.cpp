// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The payload container as the launcher reads it from its own executable: whatever the bytes,
// the reader either refuses them or hands out entries that lie wholly inside them.
#include "launcher_core.h"

#include <cstdint>
#include <cstdlib>

// Where the entries' bytes end up, so that the optimizer cannot drop the reads ASan checks.
volatile unsigned payload_checksum_sink = 0;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace vesk::launcher;
    const auto entries = read_payload({data, size});
    if (!entries)
        return 0;
    if (entries->empty())
        std::abort();
    unsigned checksum = 0;
    for (const auto &entry : *entries) {
        // Names are limited in UTF-16 units; in UTF-8 one unit takes up to three bytes.
        if (entry.name.empty() || entry.name.size() > 3 * (entry_name_capacity - 1))
            std::abort();
        if (entry.size > 0
            && (entry.data < data || entry.size > size || entry.data + entry.size > data + size))
            std::abort();
        // Every byte of the entry is read, so a range outside the payload is seen by ASan too.
        for (std::uint64_t index = 0; index < entry.size; ++index)
            checksum += entry.data[index];
        if (make_target_path(LAUNCHER_TEXT("/unpack"), entry.name).size() >= path_capacity)
            std::abort();
    }
    payload_checksum_sink = checksum;
    return 0;
}
