// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The HTTPS session of the engines and the licence viewer: libcurl with the build's CA bundle
// as the only trust, and a retry policy kept as data.

#include "vesk/config/config.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

// The retry policy of the HTTPS session, kept as data.
struct RetryPolicy
{
    int total = 3; // retries after the first attempt, all causes counted together
    double backoff_factor = 0.2; // seconds
    double backoff_max = 120.0; // seconds
    std::vector<int> status_forcelist {429, 500, 502, 503, 504};
    std::vector<std::string> allowed_methods {"GET", "HEAD", "OPTIONS", "POST"};
    std::vector<int> retry_after_statuses {413, 429, 503};
    std::string retrying_scheme_prefix = "https://";

    bool is_retryable(int status, std::string_view method) const;
    // Wait before the next retry once `consecutive_failures` attempts have failed (>= 1).
    std::chrono::duration<double> backoff_for(int consecutive_failures) const;
};

// Per call: the engines pass 3 s for both timeouts, the licence viewer 10 s.
struct RequestOptions
{
    std::chrono::milliseconds connect_timeout {std::chrono::seconds(3)};
    std::chrono::milliseconds read_timeout {std::chrono::seconds(3)}; // longest wait for data
    // The throughput floor: a transfer that averages fewer than low_speed_bytes_per_second
    // over low_speed_time fails with a Timeout error (a link that trickles a few bytes never
    // trips the read timeout). 0: no floor.
    long low_speed_bytes_per_second = 0;
    std::chrono::seconds low_speed_time {30};
    std::string method = "GET";
    // Extra request header lines ("Range: bytes=100-"), sent with every attempt.
    std::vector<std::string> headers;
    // A body read into memory (get) may not be longer: the server's documents are small, and a
    // server that sends more, or never stops, must not fill the memory.
    std::uint64_t max_body_bytes = 1024 * 1024;
    // Asking it to stop ends the call promptly, also in the middle of a transfer or of a wait
    // before a retry: it then throws HttpError of kind Stopped.
    std::stop_token stop;
    // The proxy of the call: the user's own (platform::user_proxy_for_url) unless the user chose
    // one or none. The environment is never read behind this setting's back.
    ProxySetting proxy;
    // Whether a stall (nothing for read_timeout, no connection within connect_timeout, a
    // transfer below the throughput floor) is tried again on the same server. A caller with
    // another mirror to ask turns it off: the stall then costs its time once, and the next mirror
    // is asked instead.
    bool retry_stalls = true;
};

struct HttpResponse
{
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers; // of the final response
    std::optional<std::uint64_t> content_length;
    std::string body; // empty for streamed calls
    std::string url; // final URL after redirects
    // The proxy the call went through, as messages name it (no password, what set it); empty:
    // directly.
    std::string proxy;

    // Case-insensitive header lookup; nullopt when absent.
    std::optional<std::string> header(std::string_view name) const;
    bool is_error_status() const { return status >= 400; }
};

// Every failure of the session: connection, TLS, timeout, too many retries, refused redirect, a
// proxy that cannot be reached or refuses the connection (its message names the proxy and what
// set it; every other failure through a proxy names it too).
class HttpError : public std::runtime_error
{
public:
    enum class Kind {
        Connection,
        Timeout,
        Tls,
        TooManyRetries,
        Redirect,
        Read,
        TooLarge,
        Stopped,
        Proxy,
        Other
    };
    HttpError(Kind kind, const std::string &message) : std::runtime_error(message), kind_(kind) { }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// An HTTP client over libcurl with connection reuse. Certificates and host names are always
// verified against the build's CA bundle only; redirects are followed only to https.
class VeskRequestSession
{
public:
    VeskRequestSession(RetryPolicy policy, std::string ca_bundle_path);
    ~VeskRequestSession();
    VeskRequestSession(const VeskRequestSession &) = delete;
    VeskRequestSession &operator=(const VeskRequestSession &) = delete;

    // The whole body in memory; retried by the policy (including a connection lost mid-body).
    // Throws HttpError, of kind TooLarge as soon as the body (by its Content-Length, or as it
    // arrives) exceeds options.max_body_bytes. A final 4xx/5xx is returned, not thrown.
    HttpResponse get(const std::string &url, const RequestOptions &options = {});

    // Streams the body: on_head once with status and headers of the final response, then
    // on_data for each piece as it arrives. Either returning false stops the transfer quietly
    // (the result then has `aborted` set). Retries happen only before the first body byte has
    // been handed over. Throws HttpError.
    struct StreamResult
    {
        HttpResponse head;
        bool aborted = false;
    };
    StreamResult get_streamed(const std::string &url, const RequestOptions &options,
                              const std::function<bool(const HttpResponse &head)> &on_head,
                              const std::function<bool(std::string_view data)> &on_data);

    const RetryPolicy &policy() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A session with the default policy and `retries` retries, trusting the CA bundle at ca_bundle
// (PEM) only.
std::unique_ptr<VeskRequestSession> create_request_session(const QString &ca_bundle,
                                                           int retries = 3);

} // namespace vesk
