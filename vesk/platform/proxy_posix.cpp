// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Linux and macOS: the user's proxy is what the environment's proxy variables say, the same
// variables that curl itself would read. Reading them here lets the messages name the proxy
// and the variable that set it.

#include "vesk/platform/platform.h"
#include "vesk/platform/proxy_rules.h"

#include <cstdlib>

namespace vesk::platform {

ProxyLookup user_proxy_for_url(const std::string &url)
{
    return proxy_rules::proxy_from_environment(url, [](const char *name) {
        const char *value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
}

} // namespace vesk::platform
