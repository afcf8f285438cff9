// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The rules that choose a proxy for a URL: the environment's variables (Linux, macOS) and the
// lists Windows keeps in the Internet Options or WinHTTP gives for a PAC script.

#include "vesk/platform/proxy_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace vesk::platform;
using namespace vesk::platform::proxy_rules;

namespace {

UrlParts parts(const std::string &url)
{
    const auto result = url_parts(url);
    EXPECT_TRUE(result) << url;
    return result.value_or(UrlParts {});
}

TEST(ProxyRules, UrlPartsTakeSchemeHostAndPort)
{
    struct Row
    {
        std::string url, scheme, host;
        int port;
    };
    for (const Row &row : std::initializer_list<Row> {
             {"https://Downloads.Example.com/pictoriva/versions.yaml", "https",
              "downloads.example.com", 443},
             {"http://localhost:8080", "http", "localhost", 8080},
             {"HTTPS://user:secret@127.0.0.1:8443/a?b#c", "https", "127.0.0.1", 8443},
             {"https://[::1]:9443/x", "https", "::1", 9443},
         }) {
        SCOPED_TRACE(row.url);
        const UrlParts got = parts(row.url);
        EXPECT_EQ(got.scheme, row.scheme);
        EXPECT_EQ(got.host, row.host);
        EXPECT_EQ(got.port, row.port);
    }
    for (const char *refused :
         {"ftp://example.com/", "example.com:443", "https://", "https://h:x/", "https://[::1/"})
        EXPECT_FALSE(url_parts(refused)) << refused;
}

TEST(ProxyRules, NoProxyExemptsAsCurlReadsIt)
{
    struct Row
    {
        std::string no_proxy, url;
        bool exempt;
    };
    for (const Row &row : std::initializer_list<Row> {
             {"*", "https://anything.example/", true},
             {"example.com", "https://example.com/", true},
             {"example.com", "https://downloads.example.com/", true},
             {".example.com", "https://downloads.example.com/", true},
             {".example.com", "https://example.com/", true},
             {"example.com", "https://notexample.com/", false},
             {"Example.COM.", "https://www.example.com./", true},
             {"intranet, example.com ", "https://www.example.com:8443/", true},
             {"intranet example.com", "https://example.com/", true},
             {"intranet", "https://example.com/", false},
             {"localhost,127.0.0.1", "https://127.0.0.1:8443/", true},
             {"10.0.0.0/8", "https://10.20.30.40/", true},
             {"10.0.0.0/8", "https://11.0.0.1/", false},
             {"192.168.1.7", "https://192.168.1.70/", false},
             {"0.0.0.0/0", "https://8.8.8.8/", true},
             {"10.0.0.0/33", "https://10.0.0.1/", false},
             {"example.com", "https://10.0.0.1/", false},
             {"[::1]", "https://[::1]:9443/", true},
             {"::1", "https://[::2]/", false},
             {"", "https://example.com/", false},
         }) {
        SCOPED_TRACE(row.no_proxy + " / " + row.url);
        EXPECT_EQ(no_proxy_exempts(row.no_proxy, parts(row.url)), row.exempt);
    }
}

TEST(ProxyRules, TheEnvironmentChoosesAsCurlDoes)
{
    using Environment = std::map<std::string, std::string>;
    struct Row
    {
        const char *name;
        Environment environment;
        std::string url;
        std::string proxy, source;
    };
    const std::string https = "https://downloads.example.com/versions.yaml";
    for (const Row &row : std::initializer_list<Row> {
             {"nothing set", {}, https, "", ""},
             {"scheme variable",
              {{"https_proxy", "http://proxy:3128"}},
              https,
              "http://proxy:3128",
              "the https_proxy variable"},
             {"upper case for https",
              {{"HTTPS_PROXY", "proxy:3128"}},
              https,
              "proxy:3128",
              "the HTTPS_PROXY variable"},
             {"lower case first",
              {{"https_proxy", "lower:1"}, {"HTTPS_PROXY", "upper:2"}},
              https,
              "lower:1",
              "the https_proxy variable"},
             {"never HTTP_PROXY (a CGI request header)",
              {{"HTTP_PROXY", "evil:80"}},
              "http://example.com/",
              "",
              ""},
             {"http_proxy for http",
              {{"http_proxy", "p:80"}},
              "http://example.com/",
              "p:80",
              "the http_proxy variable"},
             {"http_proxy is not for https", {{"http_proxy", "p:80"}}, https, "", ""},
             {"all_proxy last", {{"all_proxy", "all:1"}}, https, "all:1", "the all_proxy variable"},
             {"ALL_PROXY", {{"ALL_PROXY", "all:2"}}, https, "all:2", "the ALL_PROXY variable"},
             {"scheme before all",
              {{"all_proxy", "all:1"}, {"https_proxy", "s:2"}},
              https,
              "s:2",
              "the https_proxy variable"},
             {"set but empty: no proxy",
              {{"https_proxy", ""}, {"all_proxy", "all:1"}},
              https,
              "",
              ""},
             {"no_proxy exempts",
              {{"https_proxy", "p:1"}, {"no_proxy", "example.com"}},
              https,
              "",
              ""},
             {"NO_PROXY exempts",
              {{"https_proxy", "p:1"}, {"NO_PROXY", ".example.com"}},
              https,
              "",
              ""},
             {"no_proxy for another host",
              {{"https_proxy", "p:1"}, {"no_proxy", "intranet"}},
              https,
              "p:1",
              "the https_proxy variable"},
         }) {
        SCOPED_TRACE(row.name);
        const ProxyLookup found = proxy_from_environment(
            row.url, [&row](const char *name) -> std::optional<std::string> {
                const auto value = row.environment.find(name);
                if (value == row.environment.end())
                    return std::nullopt;
                return value->second;
            });
        EXPECT_EQ(found.proxy, row.proxy);
        EXPECT_EQ(found.source, row.source);
    }
}

TEST(ProxyRules, WindowsProxyListsGiveTheSchemesEntry)
{
    struct Row
    {
        std::string list, scheme, proxy;
    };
    for (const Row &row : std::initializer_list<Row> {
             {"proxy.corp:8080", "https", "proxy.corp:8080"},
             {"http=web:80;https=secure:443", "https", "secure:443"},
             {"http=web:80;https=secure:443", "http", "web:80"},
             {"HTTPS=secure:443", "https", "secure:443"},
             {"http=web:80", "https", ""},
             {"ftp=f:21;generic:3128", "https", "generic:3128"},
             {"first:1;second:2", "https", "first:1"},
             {"first:1 second:2", "https", "first:1"},
             {"http://proxy.corp:8080", "https", "http://proxy.corp:8080"},
             {"socks=s:1080", "https", "socks4://s:1080"},
             {"https=;generic:1", "https", "generic:1"},
             {"", "https", ""},
         }) {
        SCOPED_TRACE(row.list + " for " + row.scheme);
        EXPECT_EQ(proxy_for_scheme(row.list, row.scheme), row.proxy);
    }
}

TEST(ProxyRules, WindowsBypassListsMatchPatterns)
{
    struct Row
    {
        std::string bypass, url;
        bool exempt;
    };
    for (const Row &row : std::initializer_list<Row> {
             {"<local>", "https://intranet/", true},
             {"<local>", "https://intranet.corp/", false},
             {"<LOCAL>", "https://server:8443/", true},
             {"*.corp.example", "https://build.corp.example/", true},
             {"*.corp.example", "https://corp.example/", false},
             {"10.*", "https://10.1.2.3/", true},
             {"10.*", "https://110.1.2.3/", false},
             {"downloads.example.com", "https://Downloads.Example.com/", true},
             {"a;b;*.example.com", "https://x.example.com/", true},
             {"a b *.example.com", "https://x.example.com/", true},
             {"https://*.example.com", "https://x.example.com/", true},
             {"http://*.example.com", "https://x.example.com/", false},
             {"localhost:8443", "https://localhost:8443/", true},
             {"localhost:8443", "https://localhost:9443/", false},
             {"", "https://example.com/", false},
         }) {
        SCOPED_TRACE(row.bypass + " / " + row.url);
        EXPECT_EQ(bypass_list_exempts(row.bypass, parts(row.url)), row.exempt);
    }
}

TEST(ProxyRules, PasswordsNeverReachAMessage)
{
    EXPECT_EQ(without_password("http://user:secret@proxy:3128"), "http://user:***@proxy:3128");
    EXPECT_EQ(without_password("user:se:cret@proxy:3128"), "user:***@proxy:3128");
    EXPECT_EQ(without_password("http://user@proxy:3128"), "http://user@proxy:3128");
    EXPECT_EQ(without_password("http://proxy:3128/"), "http://proxy:3128/");
    EXPECT_EQ(without_password("proxy:3128"), "proxy:3128");
}

} // namespace
