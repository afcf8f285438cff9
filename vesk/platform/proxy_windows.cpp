// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Windows keeps the user's proxy in the Internet Options, not in the environment: a fixed proxy
// with its bypass list, a PAC script's address, automatic detection (WPAD), or several of them.
// A proxy variable set in the environment (https_proxy, all_proxy) still comes first, as it did
// when curl read it.
// WinHTTP reads them for the current user and runs the PAC script for a URL; the result goes to
// the HTTP client, which knows nothing of these settings.
//
// The order is Windows' own: automatic detection and the PAC script first (detection, when it
// is on, before the script), then the fixed proxy when neither gives an answer. Detection that
// finds nothing is not tried again in this process: it may wait seconds on the network each
// time.

#include "vesk/platform/platform.h"
#include "vesk/platform/proxy_rules.h"
#include "vesk/platform/windows_text.h"

#include <windows.h>
#include <winhttp.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace vesk::platform {

namespace {

// How long fetching a PAC script may wait at each stage: an intranet server answers at once,
// and a run must not hang on one that does not.
constexpr int kScriptTimeoutMilliseconds = 10000;

// The strings WinHTTP allocates for a configuration or an answer, freed with it.
class WinHttpText
{
public:
    explicit WinHttpText(LPWSTR text = nullptr) : text_(text) { }
    WinHttpText(const WinHttpText &) = delete;
    WinHttpText &operator=(const WinHttpText &) = delete;
    ~WinHttpText()
    {
        if (text_)
            ::GlobalFree(text_);
    }
    std::string utf8() const { return text_ ? host::utf8_from_wide(text_) : std::string(); }
    bool empty() const { return !text_ || !*text_; }
    LPWSTR get() const { return text_; }

private:
    LPWSTR text_;
};

// The WinHTTP session that runs PAC scripts, and what this process learned of detection.
struct AutomaticProxyState
{
    std::mutex mutex;
    HINTERNET session = nullptr;
    bool detection_found_nothing = false;
};

AutomaticProxyState &automatic_state()
{
    // Never destroyed: a lookup may still run on another thread while the process ends.
    static auto *state = new AutomaticProxyState;
    return *state;
}

// WinHTTP's own errors have their texts in winhttp.dll, not in the system's table.
std::string winhttp_error_text(DWORD code)
{
    switch (code) {
    case ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT:
        return "the script could not be downloaded (" + std::to_string(code) + ")";
    case ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT:
        return "the script could not be run (" + std::to_string(code) + ")";
    case ERROR_WINHTTP_AUTODETECTION_FAILED:
        return "no script was found (" + std::to_string(code) + ")";
    default:
        return host::system_error_text(code);
    }
}

// What the fixed proxy gives for a URL, or direct.
ProxyLookup fixed_proxy(const std::string &list, const std::string &bypass,
                        const proxy_rules::UrlParts &url, std::string note)
{
    const std::string proxy = proxy_rules::proxy_for_scheme(list, url.scheme);
    if (proxy.empty() || proxy_rules::bypass_list_exempts(bypass, url))
        return {{}, {}, std::move(note)};
    return {proxy, "the Internet Options", std::move(note)};
}

// The answer of detection or the PAC script for a URL; nullopt when they give none (`note` then
// says why, unless detection alone found nothing, which is the usual case of a home network).
std::optional<ProxyLookup> automatic_proxy(const std::string &url,
                                           const proxy_rules::UrlParts &parts, bool detect,
                                           const std::string &script_url, std::string &note)
{
    AutomaticProxyState &state = automatic_state();
    const std::lock_guard lock(state.mutex);
    detect = detect && !state.detection_found_nothing;
    if (!detect && script_url.empty())
        return std::nullopt;
    if (!state.session) {
        state.session = ::WinHttpOpen(L"Pictoriva-Installer", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        if (!state.session) {
            note = "automatic proxy configuration is not available: "
                + host::system_error_text(::GetLastError());
            return std::nullopt;
        }
        ::WinHttpSetTimeouts(state.session, kScriptTimeoutMilliseconds, kScriptTimeoutMilliseconds,
                             kScriptTimeoutMilliseconds, kScriptTimeoutMilliseconds);
    }

    const std::wstring wide_script_url = host::wide_from_utf8(script_url);
    WINHTTP_AUTOPROXY_OPTIONS options {};
    if (detect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    if (!script_url.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = wide_script_url.c_str();
    }
    // A PAC server that asks who the user is gets the logged-on user's credentials.
    options.fAutoLogonIfChallenged = TRUE;

    WINHTTP_PROXY_INFO info {};
    if (!::WinHttpGetProxyForUrl(state.session, host::wide_from_utf8(url).c_str(), &options,
                                 &info)) {
        const DWORD error = ::GetLastError();
        if (detect && (error == ERROR_WINHTTP_AUTODETECTION_FAILED || script_url.empty()))
            state.detection_found_nothing = true;
        if (!script_url.empty())
            note = "the PAC script " + script_url + " gave no proxy: " + winhttp_error_text(error);
        else if (error != ERROR_WINHTTP_AUTODETECTION_FAILED)
            note = "automatic proxy detection failed: " + winhttp_error_text(error);
        return std::nullopt;
    }
    const WinHttpText proxy(info.lpszProxy), bypass(info.lpszProxyBypass);
    const std::string source = !script_url.empty()
        ? (detect ? "WPAD or the PAC script " + script_url : "the PAC script " + script_url)
        : std::string("WPAD");
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || proxy.empty())
        return ProxyLookup {{}, source, {}};
    const std::string chosen = proxy_rules::proxy_for_scheme(proxy.utf8(), parts.scheme);
    if (chosen.empty() || proxy_rules::bypass_list_exempts(bypass.utf8(), parts))
        return ProxyLookup {{}, source, {}};
    return ProxyLookup {chosen, source, {}};
}

} // namespace

ProxyLookup user_proxy_for_url(const std::string &url)
{
    const std::optional<proxy_rules::UrlParts> parts = proxy_rules::url_parts(url);
    if (!parts)
        return {};
    // A proxy variable that someone set on purpose keeps the meaning it had when curl read it
    // itself; the Internet Options are the user's proxy when none is set.
    const auto variable = [](const char *name) -> std::optional<std::string> {
        const char *value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    for (const std::string &name : {parts->scheme + "_proxy", std::string("HTTPS_PROXY"),
                                    std::string("all_proxy"), std::string("ALL_PROXY")}) {
        if ((name != "HTTPS_PROXY" || parts->scheme == "https") && variable(name.c_str()))
            return proxy_rules::proxy_from_environment(url, variable);
    }
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG configuration {};
    if (!::WinHttpGetIEProxyConfigForCurrentUser(&configuration))
        return {{},
                {},
                "the Internet Options could not be read: "
                    + host::system_error_text(::GetLastError())};
    const WinHttpText script_url(configuration.lpszAutoConfigUrl);
    const WinHttpText list(configuration.lpszProxy), bypass(configuration.lpszProxyBypass);

    std::string note;
    if (configuration.fAutoDetect || !script_url.empty()) {
        if (std::optional<ProxyLookup> automatic = automatic_proxy(
                url, *parts, configuration.fAutoDetect != FALSE, script_url.utf8(), note))
            return *automatic;
    }
    if (!note.empty() && !list.empty())
        note += "; the fixed proxy of the Internet Options is used";
    return fixed_proxy(list.utf8(), bypass.utf8(), *parts, note);
}

} // namespace vesk::platform
