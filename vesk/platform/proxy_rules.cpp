// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/platform/proxy_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

namespace vesk::platform::proxy_rules {

namespace {

// Lowercases byte by byte; in the C locale only ASCII letters change, and UTF-8 bytes pass through
// untouched.
std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Compares through two lowered copies, so each call allocates.
bool iequals(std::string_view a, std::string_view b)
{
    return lower(a) == lower(b);
}

// The entries of a list separated by any of `separators`, blanks always among them; empty
// entries are dropped.
std::vector<std::string_view> entries(std::string_view list, std::string_view separators)
{
    // Example: entries(" a,,b ;c", ",") gives "a", "b" and ";c". The results are views into list,
    // which must outlive them.
    std::vector<std::string_view> result;
    std::size_t start = 0;
    const auto is_separator = [separators](char c) {
        return separators.find(c) != std::string_view::npos
            || std::isspace(static_cast<unsigned char>(c));
    };
    // The extra pass at i == size acts as a final separator and pushes the last entry.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || is_separator(list[i])) {
            if (i > start)
                result.push_back(list.substr(start, i - start));
            start = i + 1;
        }
    }
    return result;
}

std::optional<std::uint32_t> ipv4_address(std::string_view text)
{
    std::uint32_t address = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        std::size_t digits = 0;
        std::uint32_t value = 0;
        // Reading stops after a fourth digit, so the check below rejects "1234" before value can
        // grow large.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 4) {
            value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return std::nullopt;
        address = (address << 8) | value;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.')
                return std::nullopt;
            ++i;
        }
    }
    if (i != text.size())
        return std::nullopt;
    return address;
}

// "*" for any run of characters (also none), compared without regard to case.
bool wildcard_matches(std::string_view pattern, std::string_view text)
{
    // Matches greedily and, on a mismatch, backs up to the last star with one more character
    // consumed. Example: "a*c" against "abbc". The star starts empty at text position 1, 'c' fails
    // against both 'b's, the star grows to "bb", and then 'c' matches.
    const std::string p = lower(pattern), t = lower(text);
    std::size_t pi = 0, ti = 0, star = std::string::npos, resume = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            resume = ti;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++pi;
            ++ti;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ti = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars can match nothing, so "ab*" matches "ab".
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

} // namespace

std::optional<UrlParts> url_parts(std::string_view url)
{
    // Only http and https URLs are parsed; any other scheme, or a URL without "://", gives
    // nullopt.
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0)
        return std::nullopt;
    UrlParts parts;
    parts.scheme = lower(url.substr(0, scheme_end));
    if (parts.scheme != "http" && parts.scheme != "https")
        return std::nullopt;
    std::string_view authority = url.substr(scheme_end + 3);
    // The authority ends at the first '/', '?' or '#'.
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Everything up to the last '@' is user information and is dropped.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority, port;
    // Colons inside a bracketed IPv6 literal are part of the address; only a colon after ']'
    // starts a port, and the brackets are removed from the host.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = authority.substr(1, close - 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            port = rest.substr(1);
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty())
        return std::nullopt;
    parts.host = lower(host);
    parts.port = parts.scheme == "https" ? 443 : 80;
    if (!port.empty()) {
        // Allowing at most five digits keeps stoi within int.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return std::nullopt;
        parts.port = std::stoi(std::string(port));
    }
    return parts;
}

bool no_proxy_exempts(std::string_view no_proxy, const UrlParts &url)
{
    // Trailing dots are removed, so "corp.net." and "corp.net" compare alike.
    std::string host = url.host;
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    const std::optional<std::uint32_t> host_ipv4 = ipv4_address(host);
    // url_parts has stripped the brackets, so a colon in the host marks an IPv6 literal.
    const bool host_ipv6 = host.find(':') != std::string::npos;
    // Entries are separated by commas or blanks.
    for (std::string_view entry : entries(no_proxy, ",")) {
        if (entry == "*")
            return true;
        // An IPv4 host is matched only against IPv4 entries, with an optional prefix length; name
        // entries are skipped for it.
        if (host_ipv4) {
            const std::size_t slash = entry.find('/');
            const std::optional<std::uint32_t> network = ipv4_address(entry.substr(0, slash));
            if (!network)
                continue;
            int bits = 32;
            if (slash != std::string_view::npos) {
                const std::string_view width = entry.substr(slash + 1);
                if (width.empty() || width.size() > 2
                    || !std::all_of(width.begin(), width.end(), [](char c) {
                           return std::isdigit(static_cast<unsigned char>(c));
                       }))
                    continue;
                bits = std::stoi(std::string(width));
                if (bits > 32)
                    continue;
            }
            const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t {0} << (32 - bits);
            if ((*network & mask) == (*host_ipv4 & mask))
                return true;
            continue;
        }
        if (host_ipv6) {
            std::string_view address = entry;
            // The size check keeps "[]" from being stripped to an empty address.
            if (address.size() > 2 && address.front() == '[' && address.back() == ']')
                address = address.substr(1, address.size() - 2);
            if (iequals(address, host))
                return true;
            continue;
        }
        // Leading dots are dropped, so ".corp.net" and "corp.net" both cover the domain and its
        // subdomains.
        while (!entry.empty() && entry.front() == '.')
            entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == '.')
            entry.remove_suffix(1);
        if (entry.empty())
            continue;
        const std::string name = lower(entry);
        // A suffix counts only at a label boundary: "corp.net" matches "a.corp.net" but not
        // "xcorp.net".
        if (host == name
            || (host.size() > name.size()
                && host.compare(host.size() - name.size(), name.size(), name) == 0
                && host[host.size() - name.size() - 1] == '.'))
            return true;
    }
    return false;
}

ProxyLookup proxy_from_environment(
    std::string_view url, const std::function<std::optional<std::string>(const char *)> &variable)
{
    const std::optional<UrlParts> parts = url_parts(url);
    // A URL that is not http or https, or cannot be parsed, gets an empty lookup, meaning no
    // proxy.
    if (!parts)
        return {};
    const std::string scheme_variable = parts->scheme + "_proxy";
    // Order: the lowercase scheme variable, its uppercase form for every scheme but http (so
    // HTTP_PROXY is never read), then all_proxy and ALL_PROXY.
    std::vector<std::string> names {scheme_variable};
    if (parts->scheme != "http") {
        std::string upper = scheme_variable;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        names.push_back(upper);
    }
    names.emplace_back("all_proxy");
    names.emplace_back("ALL_PROXY");
    for (const std::string &name : names) {
        const std::optional<std::string> value = variable(name.c_str());
        if (!value)
            continue;
        // The first variable that is set decides. An empty one means no proxy, and later names are
        // not consulted.
        if (value->empty())
            return {};
        // A set lowercase no_proxy, even an empty one, hides NO_PROXY; an empty list exempts
        // nothing.
        std::optional<std::string> exemptions = variable("no_proxy");
        if (!exemptions)
            exemptions = variable("NO_PROXY");
        if (exemptions && no_proxy_exempts(*exemptions, *parts))
            return {};
        // The proxy value is returned as written, with the variable that supplied it for messages.
        return {*value, "the " + name + " variable", {}};
    }
    return {};
}

std::string proxy_for_scheme(std::string_view list, std::string_view scheme)
{
    std::string for_every_scheme, socks;
    for (const std::string_view entry : entries(list, ";")) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            if (for_every_scheme.empty())
                for_every_scheme = std::string(entry);
            continue;
        }
        const std::string_view key = entry.substr(0, equals);
        const std::string_view value = entry.substr(equals + 1);
        if (value.empty())
            continue;
        if (iequals(key, scheme))
            return std::string(value);
        if (iequals(key, "socks") && socks.empty())
            socks = "socks4://" + std::string(value);
    }
    return for_every_scheme.empty() ? socks : for_every_scheme;
}

bool bypass_list_exempts(std::string_view bypass_list, const UrlParts &url)
{
    const std::string host_and_port = url.host + ":" + std::to_string(url.port);
    for (std::string_view entry : entries(bypass_list, ";")) {
        // "<local>" covers only hosts with no dot and no colon, that is, plain names and not IPv4
        // or IPv6 literals.
        if (iequals(entry, "<local>")) {
            if (url.host.find('.') == std::string::npos && url.host.find(':') == std::string::npos)
                return true;
            continue;
        }
        // An entry with a scheme applies only to URLs of that scheme, and is then matched without
        // it.
        if (const std::size_t scheme_end = entry.find("://");
            scheme_end != std::string_view::npos) {
            if (!iequals(entry.substr(0, scheme_end), url.scheme))
                continue;
            entry.remove_prefix(scheme_end + 3);
        }
        // A pattern with a port is compared with host:port, one without with the host.
        const std::size_t colon = entry.rfind(':');
        // Exactly one colon and no ']' means the pattern has a port. Example: "*.corp:8080" is
        // compared with "a.corp:8080" and matches. A bare IPv6 pattern has several colons and is
        // compared with the host alone.
        const bool has_port = colon != std::string_view::npos
            && entry.find(']') == std::string_view::npos
            && std::count(entry.begin(), entry.end(), ':') == 1;
        if (wildcard_matches(entry, has_port ? host_and_port : url.host))
            return true;
    }
    return false;
}

std::string without_password(std::string_view proxy)
{
    const std::size_t scheme_end = proxy.find("://");
    const std::size_t authority_start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
    const std::size_t authority_end = proxy.find('/', authority_start);
    const std::string_view authority
        = proxy.substr(authority_start,
                       authority_end == std::string_view::npos ? std::string_view::npos
                                                               : authority_end - authority_start);
    // The last '@' ends the user information, so a password that contains '@' is masked in full;
    // the first colon ends the user name.
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos)
        return std::string(proxy);
    const std::string_view user_info = authority.substr(0, at);
    const std::size_t colon = user_info.find(':');
    if (colon == std::string_view::npos)
        return std::string(proxy);
    std::string result(proxy.substr(0, authority_start));
    result += user_info.substr(0, colon);
    result += ":***";
    // Keeps everything from the '@' onward, the host and any path included.
    result += proxy.substr(authority_start + at);
    return result;
}

} // namespace vesk::platform::proxy_rules
