// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Fuzz inputs that carry several strings: the strings separated by NUL bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk::test {

inline std::vector<std::string> split_at_nul(const std::uint8_t *data, std::size_t size)
{
    std::vector<std::string> pieces(1);
    for (std::size_t index = 0; index < size; ++index) {
        if (data[index] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[index]);
    }
    return pieces;
}

} // namespace vesk::test
