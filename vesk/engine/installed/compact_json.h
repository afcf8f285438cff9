// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The configuration file's one-line form: ", " between members and elements, ": " after keys,
// no final line break, plain ASCII with every other character as a \u escape (UTF-16 surrogate
// pairs beyond U+FFFF). The library's own dump has no such mode, hence this small writer.

#include <nlohmann/json.hpp>

#include <string>

namespace vesk {

std::string to_compact_ascii_json(const nlohmann::ordered_json &value);

} // namespace vesk
