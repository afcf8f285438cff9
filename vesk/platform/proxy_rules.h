// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The rules behind user_proxy_for_url (platform.h), as pure functions compiled on every OS so
// that their tests run natively: which of the environment's proxy variables applies to a URL
// and whether no_proxy exempts it (as curl reads them), and the proxy lists and bypass lists
// that Windows keeps in the Internet Options and that WinHTTP hands back for a PAC script.

#include "vesk/platform/platform.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::platform::proxy_rules {

// What the rules look at in a URL: the scheme and the host in lower case (an IPv6 address
// without its brackets) and the port (the scheme's own when none is written).
struct UrlParts
{
    std::string scheme;
    std::string host;
    int port = 0;
};

// nullopt for a text that is not an absolute http(s) URL with a host.
std::optional<UrlParts> url_parts(std::string_view url);

// no_proxy as curl reads it: entries separated by commas or blanks; "*" exempts every host; a
// host name exempts itself and its subdomains (a leading "." changes nothing); an IPv4 address
// exempts itself, with "/bits" its network; an IPv6 address itself. Ports are not compared.
bool no_proxy_exempts(std::string_view no_proxy, const UrlParts &url);

// The environment's proxy for a URL, as curl takes it: "<scheme>_proxy" (upper case too, except
// HTTP_PROXY, which a web server's CGI environment sets from a request header), else all_proxy
// or ALL_PROXY; none when no_proxy (or NO_PROXY) exempts the host. A variable that is set but
// empty means no proxy. `variable` reads one variable (nullopt: not set).
ProxyLookup proxy_from_environment(
    std::string_view url, const std::function<std::optional<std::string>(const char *)> &variable);

// Windows' proxy list, as the Internet Options keep it and as WinHTTP gives it for a PAC script:
// entries separated by ";" or blanks, each "host:port" (or a URL) for every scheme or
// "scheme=host:port" for one. The entry for the scheme, else the first one for every scheme,
// else a "socks=" entry (as "socks4://host:port"); empty when none applies.
std::string proxy_for_scheme(std::string_view list, std::string_view scheme);

// Windows' bypass list: entries separated by ";" or blanks, each a host pattern with "*" for any
// run of characters (optionally with a scheme before it and a port after it), compared without
// regard to case; "<local>" bypasses every host name without a dot.
bool bypass_list_exempts(std::string_view bypass_list, const UrlParts &url);

// A proxy as messages show it: without the password of any "user:password@" part.
std::string without_password(std::string_view proxy);

} // namespace vesk::platform::proxy_rules
