// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The HTTPS session: one libcurl easy handle per session, so connections, TLS sessions and DNS
// answers are reused between calls; the retry policy is ours and kept as data.

#include "vesk/support/http_session.h"

#include "vesk/platform/platform.h"
#include "vesk/platform/proxy_rules.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace vesk {

namespace {

using Clock = std::chrono::steady_clock;

// Large enough that a fast link is not throttled by per-callback overhead.
constexpr long receive_buffer_bytes = 512L * 1024L;
constexpr long max_redirects = 10;

void initialise_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool iequals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x))
                   == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// Retry-After holds either delay seconds or an HTTP date; nullopt when it is neither.
std::optional<double> parse_retry_after(std::string_view value)
{
    value = trim(value);
    if (value.empty())
        return std::nullopt;
    if (std::all_of(value.begin(), value.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        if (value.size() > 9)
            return 1e9;
        return std::stod(std::string(value));
    }
    const time_t when = curl_getdate(std::string(value).c_str(), nullptr);
    if (when == -1)
        return std::nullopt;
    return std::max(0.0, std::difftime(when, std::time(nullptr)));
}

bool is_retryable_curl_error(HttpError::Kind kind)
{
    return kind == HttpError::Kind::Connection || kind == HttpError::Kind::Timeout
        || kind == HttpError::Kind::Read;
}

HttpError::Kind classify(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR: // includes a connection dropped during the handshake
        return HttpError::Kind::Connection;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::Kind::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return HttpError::Kind::Tls;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpError::Kind::Redirect;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return HttpError::Kind::Read;
    default:
        return HttpError::Kind::Other;
    }
}

// The proxy of one call, decided before its first attempt.
struct ProxyRoute
{
    std::string proxy; // for libcurl; empty: directly
    std::string shown; // for messages: without a password, with what set it
    std::string note; // a proxy setting that could not be used, for failure messages
    bool credentials = false; // the proxy carries "user:password@"
};

ProxyRoute proxy_route(const ProxySetting &setting, const std::string &url)
{
    ProxyRoute route;
    std::string source;
    switch (setting.mode) {
    case ProxySetting::Mode::none:
        return route;
    case ProxySetting::Mode::given:
        route.proxy = setting.url.trimmed().toStdString();
        break;
    case ProxySetting::Mode::system: {
        platform::ProxyLookup found = platform::user_proxy_for_url(url);
        route.proxy = std::move(found.proxy);
        source = std::move(found.source);
        route.note = std::move(found.note);
        break;
    }
    }
    if (route.proxy.empty())
        return route;
    route.shown = platform::proxy_rules::without_password(route.proxy);
    route.credentials = route.shown != route.proxy;
    if (!source.empty())
        route.shown += " (set by " + source + ")";
    return route;
}

// State of one attempt, shared with the libcurl callbacks.
struct Attempt
{
    CURL *curl = nullptr;
    const RetryPolicy *policy = nullptr;
    std::string method;
    bool policy_applies = false; // the URL's scheme is the retrying one
    std::chrono::milliseconds read_timeout {};
    std::stop_token stop;
    const std::function<bool(const HttpResponse &)> *on_head = nullptr;
    const std::function<bool(std::string_view)> *on_data = nullptr;

    HttpResponse head;
    bool head_taken = false; // status and headers of the final response are known
    bool body_started = false; // at least one body byte went to on_data
    bool stop_for_status = false; // a retryable status: its body is not wanted
    bool stopped_by_caller = false;
    bool stalled = false;
    std::optional<Clock::time_point> last_activity; // set once the connection is up
    std::string error_text; // libcurl's own text of a failed transfer (may be empty)

    void touch() { last_activity = Clock::now(); }

    // Called once, before the first body byte or at the end of a body-less response.
    // Returns false when the transfer must stop.
    bool take_head()
    {
        head_taken = true;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        head.status = status;
        curl_off_t length = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length >= 0)
            head.content_length = static_cast<std::uint64_t>(length);
        char *effective = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
        if (effective)
            head.url = effective;
        if (policy_applies && policy->is_retryable(static_cast<int>(status), method)) {
            stop_for_status = true;
            return false;
        }
        if (on_head && *on_head && !(*on_head)(head)) {
            stopped_by_caller = true;
            return false;
        }
        return true;
    }

    static size_t on_header(char *buffer, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<Attempt *>(user);
        self->touch();
        const std::string_view line(buffer, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            // Every response of a redirect chain starts here; keep only the last one's headers.
            self->head.headers.clear();
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            self->head.headers.emplace_back(std::string(trim(line.substr(0, colon))),
                                            std::string(trim(line.substr(colon + 1))));
        }
        return size * count;
    }

    static size_t on_body(char *buffer, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<Attempt *>(user);
        self->touch();
        if (!self->head_taken && !self->take_head())
            return 0;
        const std::string_view data(buffer, size * count);
        if (data.empty())
            return 0;
        self->body_started = true;
        if (*self->on_data && !(*self->on_data)(data)) {
            self->stopped_by_caller = true;
            return 0;
        }
        return size * count;
    }

    // libcurl calls this at least once a second, also while nothing arrives: the read-stall
    // timeout is the time since the last header line or body byte.
    static int on_progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto *self = static_cast<Attempt *>(user);
        if (self->stop.stop_requested())
            return 1;
        if (self->last_activity && Clock::now() - *self->last_activity > self->read_timeout) {
            self->stalled = true;
            return 1;
        }
        return 0;
    }

    // Called once the connection (with TLS) is up, before the request is sent.
    static int on_connected(void *user, char *, char *, int, int)
    {
        static_cast<Attempt *>(user)->touch();
        return CURL_PREREQFUNC_OK;
    }
};

} // namespace

bool RetryPolicy::is_retryable(int status, std::string_view method) const
{
    const bool method_allowed
        = std::any_of(allowed_methods.begin(), allowed_methods.end(),
                      [&](const std::string &m) { return iequals(m, method); });
    return method_allowed
        && std::find(status_forcelist.begin(), status_forcelist.end(), status)
        != status_forcelist.end();
}

std::chrono::duration<double> RetryPolicy::backoff_for(int consecutive_failures) const
{
    if (consecutive_failures <= 1)
        return std::chrono::duration<double>(0.0);
    const double wait = backoff_factor * std::pow(2.0, consecutive_failures - 1);
    return std::chrono::duration<double>(std::min(backoff_max, wait));
}

std::optional<std::string> HttpResponse::header(std::string_view name) const
{
    for (const auto &[key, value] : headers) {
        if (iequals(key, name))
            return value;
    }
    return std::nullopt;
}

struct VeskRequestSession::Private
{
    RetryPolicy policy;
    std::string ca_bundle_path;
    CURL *curl = nullptr;
    // The handle runs its transfers in a multi handle of its own, which keeps the connection
    // cache between calls and, unlike curl_easy_perform, can be woken when a caller stops.
    CURLM *multi = nullptr;
    std::mutex mutex; // one transfer at a time on the shared handle
    curl_slist *headers = nullptr; // of the transfer in progress

    Private() = default;
    Private(const Private &) = delete;
    Private &operator=(const Private &) = delete;
    ~Private()
    {
        if (multi)
            curl_multi_cleanup(multi);
        if (curl)
            curl_easy_cleanup(curl);
        curl_slist_free_all(headers);
    }

    StreamResult perform(const std::string &url, const RequestOptions &options,
                         const std::function<bool(const HttpResponse &)> &on_head,
                         const std::function<bool(std::string_view)> &on_data, bool buffered);
    // One attempt of a request: configured, transferred, its head taken; the transfer's code.
    CURLcode attempt_once(Attempt &attempt, const std::string &url, const RequestOptions &options,
                          const ProxyRoute &route, bool policy_applies,
                          const std::function<bool(const HttpResponse &)> &on_head,
                          const std::function<bool(std::string_view)> &on_data);
    void configure(Attempt &attempt, const std::string &url, const RequestOptions &options,
                   const ProxyRoute &route);
    CURLcode transfer(const std::stop_token &stop);
};

namespace {

[[noreturn]] void throw_stopped(const std::string &url)
{
    throw HttpError(HttpError::Kind::Stopped, "The request for " + url + " was stopped");
}

// Waits before a retry; a stop request ends the wait at once.
void wait_unless_stopped(std::chrono::duration<double> wait, const std::stop_token &stop,
                         const std::string &url)
{
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    if (wake.wait_for(lock, stop, wait, [] { return false; }) || stop.stop_requested())
        throw_stopped(url);
}

struct ProxyFailure
{
    std::string message;
    bool retryable = true;
};

// When an attempt through a proxy failed at the proxy: it could not be reached, did not answer,
// asked for credentials or refused the tunnel. nullopt when the proxy did its part.
std::optional<ProxyFailure> proxy_failure(CURL *curl, CURLcode code, const Attempt &attempt,
                                          const ProxyRoute &route, const std::string &url,
                                          const std::string &text)
{
    const std::string proxy = "The proxy " + route.shown;
    long connect_code = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connect_code);
    // 407 is the proxy's own "who are you"; some proxies answer a tunnel asked for with wrong
    // credentials with 401.
    if (connect_code == 407 || connect_code == 401)
        return ProxyFailure {
            proxy + (route.credentials ? " refused the credentials given" : " asks for credentials")
                + (connect_code == 407 ? " (407 Proxy Authentication Required)"
                                       : " (401 Unauthorized)"),
            false};
    if (connect_code >= 300) {
        const auto parts = platform::proxy_rules::url_parts(url);
        return ProxyFailure {proxy + " answered " + std::to_string(connect_code)
                             + " when asked for a connection to "
                             + (parts ? parts->host + ":" + std::to_string(parts->port) : url)};
    }
    if (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT)
        return ProxyFailure {proxy + " cannot be reached: " + text};
    // The connection (through the tunnel) was never up: the proxy itself did not get that far.
    if (code == CURLE_OPERATION_TIMEDOUT && !attempt.last_activity) {
        curl_off_t connected = 0;
        curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
        return ProxyFailure {proxy + (connected > 0 ? " did not answer: " : " cannot be reached: ")
                             + text};
    }
    return std::nullopt;
}

// A transfer that failed: what it is called, and whether another attempt may follow.
struct TransferFailure
{
    HttpError::Kind kind;
    std::string message;
    bool retryable;
};

TransferFailure transfer_failure(CURL *curl, CURLcode code, const Attempt &attempt,
                                 const RequestOptions &options, const ProxyRoute &route,
                                 const std::string &url, const char *error_text)
{
    const HttpError::Kind kind = attempt.stalled ? HttpError::Kind::Timeout : classify(code);
    std::string message = error_text[0] ? error_text : curl_easy_strerror(code);
    if (attempt.stalled)
        message = "Read timed out: no data for " + std::to_string(options.read_timeout.count())
            + " ms from " + url;
    if (kind == HttpError::Kind::Redirect) {
        char *target = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target);
        message = "Redirect refused (only https is followed): " + message
            + (target ? std::string(" -> ") + target : std::string());
    }
    TransferFailure failure {kind, message, is_retryable_curl_error(kind)};
    if (kind == HttpError::Kind::Timeout && !options.retry_stalls)
        failure.retryable = false;
    if (!route.proxy.empty()) {
        if (const std::optional<ProxyFailure> failed
            = proxy_failure(curl, code, attempt, route, url, message)) {
            failure.message = failed->message;
            failure.retryable = failure.retryable && failed->retryable;
            failure.kind = HttpError::Kind::Proxy;
        } else {
            failure.message += " (through the proxy " + route.shown + ")";
        }
    }
    if (!route.note.empty())
        failure.message += " (" + route.note + ")";
    return failure;
}

// The wait the server asks for before the next attempt after a retryable status, if it asks
// in a way the policy honours.
std::optional<double> requested_wait(const RetryPolicy &policy, const HttpResponse &head)
{
    const auto &honoured = policy.retry_after_statuses;
    if (std::find(honoured.begin(), honoured.end(), head.status) == honoured.end())
        return std::nullopt;
    if (const auto value = head.header("Retry-After"))
        return parse_retry_after(*value);
    return std::nullopt;
}

} // namespace

CURLcode VeskRequestSession::Private::transfer(const std::stop_token &stop)
{
    if (curl_multi_add_handle(multi, curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    bool stopped = false;
    {
        const std::stop_callback wake_on_stop(stop, [this] { curl_multi_wakeup(multi); });
        while (true) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                int queued = 0;
                while (const CURLMsg *message = curl_multi_info_read(multi, &queued)) {
                    if (message->msg == CURLMSG_DONE)
                        result = message->data.result;
                }
                break;
            }
            if (stop.stop_requested()) {
                stopped = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            // At most a second, as curl_easy_perform waits, so the stall check keeps running.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }
    // A name still being resolved must not hold a caller that stops: its resolver thread is
    // left to end by itself.
    if (stopped)
        curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    curl_multi_remove_handle(multi, curl);
    return result;
}

void VeskRequestSession::Private::configure(Attempt &attempt, const std::string &url,
                                            const RequestOptions &options, const ProxyRoute &route)
{
    curl_easy_reset(curl); // keeps the connection cache, TLS sessions and DNS answers
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The route was decided with no_proxy or the bypass list applied: libcurl must neither read
    // the environment again nor apply its no_proxy a second time. An empty proxy: directly.
    curl_easy_setopt(curl, CURLOPT_PROXY, route.proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Pictoriva-Installer/1.7.0");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);

    // Trust the build's CA bundle and nothing else: no CA directory, no system store.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca_bundle_path.c_str());
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, 0L);
    curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);

    // A redirect may never downgrade to plain http or leave for another scheme.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, max_redirects);

    curl_slist_free_all(headers);
    headers = nullptr;
    for (const std::string &line : options.headers) {
        curl_slist *appended = curl_slist_append(headers, line.c_str());
        if (!appended)
            throw HttpError(HttpError::Kind::Other, "cannot add the header " + line);
        headers = appended;
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, receive_buffer_bytes);
    if (options.low_speed_bytes_per_second > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, options.low_speed_bytes_per_second);
        curl_easy_setopt(
            curl, CURLOPT_LOW_SPEED_TIME,
            static_cast<long>(std::max<std::int64_t>(1, options.low_speed_time.count())));
    }

    if (iequals(options.method, "HEAD")) {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (!iequals(options.method, "GET")) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.c_str());
    }

    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Attempt::on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &attempt);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Attempt::on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &attempt);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Attempt::on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &attempt);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Attempt::on_connected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &attempt);
}

CURLcode VeskRequestSession::Private::attempt_once(
    Attempt &attempt, const std::string &url, const RequestOptions &options,
    const ProxyRoute &route, bool policy_applies,
    const std::function<bool(const HttpResponse &)> &on_head,
    const std::function<bool(std::string_view)> &on_data)
{
    attempt.curl = curl;
    attempt.policy = &policy;
    attempt.method = options.method;
    attempt.policy_applies = policy_applies;
    attempt.read_timeout = options.read_timeout;
    attempt.stop = options.stop;
    attempt.on_head = &on_head;
    attempt.on_data = &on_data;
    configure(attempt, url, options, route);

    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    const CURLcode code = transfer(options.stop);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK && options.stop.stop_requested())
        throw_stopped(url);
    if (code == CURLE_OK && !attempt.head_taken)
        attempt.take_head(); // a response without body
    attempt.head.proxy = route.shown;
    attempt.error_text = error_text;
    return code;
}

VeskRequestSession::StreamResult VeskRequestSession::Private::perform(
    const std::string &url, const RequestOptions &options,
    const std::function<bool(const HttpResponse &)> &on_head,
    const std::function<bool(std::string_view)> &on_data, bool buffered)
{
    const std::lock_guard lock(mutex);
    // Other schemes keep the plain behaviour of no retries at all.
    const bool retrying = url.rfind(policy.retrying_scheme_prefix, 0) == 0;
    const int allowed_retries = retrying ? std::max(0, policy.total) : 0;

    int retries_done = 0;
    int consecutive_failures = 0;
    const ProxyRoute route = proxy_route(options.proxy, url);
    while (true) {
        if (options.stop.stop_requested())
            throw_stopped(url);
        Attempt attempt;
        const CURLcode code
            = attempt_once(attempt, url, options, route, retrying, on_head, on_data);
        if (attempt.stopped_by_caller)
            return {attempt.head, true};

        std::optional<double> wait_override;
        if (attempt.stop_for_status) {
            ++consecutive_failures;
            if (retries_done >= allowed_retries)
                throw HttpError(HttpError::Kind::TooManyRetries,
                                "Max retries exceeded with url: " + url + " (too many "
                                    + std::to_string(attempt.head.status) + " error responses)");
            wait_override = requested_wait(policy, attempt.head);
        } else if (code != CURLE_OK) {
            ++consecutive_failures;
            const TransferFailure failure = transfer_failure(curl, code, attempt, options, route,
                                                             url, attempt.error_text.c_str());
            // A streamed body already handed over cannot be taken back, so only a buffered
            // call retries once the body has begun.
            const bool can_retry = failure.retryable && retries_done < allowed_retries
                && (buffered || !attempt.body_started);
            if (!can_retry)
                throw HttpError(failure.kind, failure.message);
        } else {
            return {attempt.head, false};
        }

        // Retry-After is the server's word, but an hour-long hold must not freeze an engine.
        const double wait = std::clamp(
            wait_override ? *wait_override : policy.backoff_for(consecutive_failures).count(), 0.0,
            policy.backoff_max);
        ++retries_done;
        if (wait > 0)
            wait_unless_stopped(std::chrono::duration<double>(wait), options.stop, url);
        if (buffered)
            on_data(std::string_view()); // the buffering wrapper starts over
    }
}

VeskRequestSession::VeskRequestSession(RetryPolicy policy, std::string ca_bundle_path)
    : d(std::make_unique<Private>())
{
    initialise_curl_once();
    d->policy = std::move(policy);
    d->ca_bundle_path = std::move(ca_bundle_path);
    d->curl = curl_easy_init();
    d->multi = curl_multi_init();
    if (!d->curl || !d->multi)
        throw HttpError(HttpError::Kind::Other, "The HTTP client could not be created");
}

VeskRequestSession::~VeskRequestSession() = default;

const RetryPolicy &VeskRequestSession::policy() const
{
    return d->policy;
}

HttpResponse VeskRequestSession::get(const std::string &url, const RequestOptions &options)
{
    std::string body;
    bool too_large = false;
    const std::uint64_t limit = options.max_body_bytes;
    // Refused before the body when its length is announced, else as soon as it passes the limit.
    const std::function<bool(const HttpResponse &)> check_length
        = [&too_large, limit](const HttpResponse &head) {
              too_large = head.content_length && *head.content_length > limit;
              return !too_large;
          };
    const std::function<bool(std::string_view)> collect
        = [&body, &too_large, limit](std::string_view data) {
              if (data.empty()) {
                  body.clear(); // a retry starts the body again
                  return true;
              }
              if (data.size() > limit - body.size()) {
                  too_large = true;
                  return false;
              }
              body.append(data);
              return true;
          };
    StreamResult result = d->perform(url, options, check_length, collect, true);
    if (too_large)
        throw HttpError(HttpError::Kind::TooLarge,
                        "The response from " + url + " is longer than the limit of "
                            + std::to_string(limit) + " bytes");
    result.head.body = std::move(body);
    return result.head;
}

VeskRequestSession::StreamResult VeskRequestSession::get_streamed(
    const std::string &url, const RequestOptions &options,
    const std::function<bool(const HttpResponse &head)> &on_head,
    const std::function<bool(std::string_view data)> &on_data)
{
    return d->perform(url, options, on_head, on_data, false);
}

std::unique_ptr<VeskRequestSession> create_request_session(const QString &ca_bundle, int retries)
{
    RetryPolicy policy;
    policy.total = retries;
    return std::make_unique<VeskRequestSession>(policy, ca_bundle.toStdString());
}

} // namespace vesk
