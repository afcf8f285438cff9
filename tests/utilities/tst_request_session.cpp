// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "support/https_server.h"
#include "support/proxy_server.h"
#include "vesk/config/config.h"
#include "vesk/support/http_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

using namespace vesk;
using vesk::test::HttpsTestServer;
using vesk::test::Reply;
using vesk::test::ServerCertificate;
using vesk::test::TestCertificates;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string pattern_body(std::size_t size)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + (i * 7) % 26);
    return body;
}

class RequestSession : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root_ = std::filesystem::temp_directory_path()
            / ("pictoriva-session-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_);
        std::ofstream(root_ / "versions.yaml") << "LINUX:\n  APPLICATION: [\"1.0.0\"]\n";
        std::ofstream(root_ / "archive.bin", std::ios::binary) << pattern_body(300 * 1024);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(root_); }

    // A session built the way start-up builds it: through the configuration.
    std::unique_ptr<VeskRequestSession> session(const std::string &ca_file, int retries = 3)
    {
        ConfigurationInputs inputs;
        inputs.os_name = "Linux";
        inputs.environment = [](const QString &) {
            return std::nullopt;
        };
        inputs.home_directory = "/home/tester";
        inputs.vesk_home = "/opt/installer/vesk";
        inputs.build.base_url = QString::fromStdString(server_.base_url());
        inputs.build.ca_bundle_file_name = QString::fromStdString(ca_file);
        load_configuration(inputs);
        // The session trusts the bundle the configuration names, and nothing else.
        return create_request_session(current_configuration()->server.ca_bundle, retries);
    }
    std::unique_ptr<VeskRequestSession> session()
    {
        return session(TestCertificates::get().ca_file);
    }
    std::string url(const std::string &path) const { return server_.base_url() + path; }

    static inline std::filesystem::path root_;
    HttpsTestServer server_ {root_};
};

TEST_F(RequestSession, ServesAFileAndReusesTheConnection)
{
    auto client = session();
    const HttpResponse first = client->get(url("/versions.yaml"));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.body, "LINUX:\n  APPLICATION: [\"1.0.0\"]\n");
    EXPECT_EQ(first.content_length, first.body.size());
    EXPECT_EQ(first.header("content-type"), "text/yaml");
    EXPECT_EQ(client->get(url("/archive.bin")).body, pattern_body(300 * 1024));
    EXPECT_EQ(server_.hits("/versions.yaml"), 1);
}

TEST_F(RequestSession, FourUnavailableRepliesFailAfterFourAttemptsWithBackoff)
{
    server_.script(
        "/versions.yaml",
        {Reply::status(503), Reply::status(503), Reply::status(503), Reply::status(503)});
    auto client = session();
    const auto start = Clock::now();
    try {
        client->get(url("/versions.yaml"));
        FAIL() << "expected too many retries";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::TooManyRetries) << error.what();
    }
    const double waited = seconds_since(start);
    EXPECT_EQ(server_.hits("/versions.yaml"), 4);
    EXPECT_GT(waited, 1.0); // 0 + 0.4 + 0.8 s
    EXPECT_LT(waited, 5.0);
}

TEST_F(RequestSession, RecoversFromRetryableStatusesAndPassesOthersAtOnce)
{
    server_.script("/versions.yaml", {Reply::status(503), Reply::status(502)});
    auto client = session();
    EXPECT_EQ(client->get(url("/versions.yaml")).status, 200);
    EXPECT_EQ(server_.hits("/versions.yaml"), 3);

    const auto start = Clock::now();
    const HttpResponse missing = client->get(url("/no-such-file"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_TRUE(missing.is_error_status());
    EXPECT_EQ(server_.hits("/no-such-file"), 1);
    EXPECT_LT(seconds_since(start), 1.0); // retries would wait 0 + 0.4 + 0.8 s
}

TEST_F(RequestSession, HonoursRetryAfter)
{
    server_.script("/versions.yaml", {Reply::status(503).header("Retry-After", "1")});
    auto client = session();
    const auto start = Clock::now();
    EXPECT_EQ(client->get(url("/versions.yaml")).status, 200);
    // Without the header the first retry would follow at once.
    EXPECT_GT(seconds_since(start), 0.9);
    EXPECT_EQ(server_.hits("/versions.yaml"), 2);
}

TEST_F(RequestSession, RetriesAConnectionLostMidBody)
{
    server_.script("/archive.bin", {Reply::reset_mid_body()});
    auto client = session();
    const HttpResponse response = client->get(url("/archive.bin"));
    EXPECT_EQ(response.body, pattern_body(300 * 1024));
    EXPECT_EQ(server_.hits("/archive.bin"), 2);
}

TEST_F(RequestSession, StreamsChunkedBodiesWithoutLength)
{
    server_.script("/archive.bin", {Reply::chunked()});
    auto client = session();
    std::string received;
    std::optional<std::uint64_t> announced {1};
    const auto result = client->get_streamed(
        url("/archive.bin"), {},
        [&](const HttpResponse &head) {
            announced = head.content_length;
            return head.status == 200;
        },
        [&](std::string_view data) {
            received.append(data);
            return true;
        });
    EXPECT_FALSE(result.aborted);
    EXPECT_FALSE(announced.has_value());
    EXPECT_EQ(received, pattern_body(300 * 1024));
}

// A body read into memory stops at the limit: announced too long, sent too long without a
// length, or sent without end. Streamed calls (downloads) are not limited.
TEST_F(RequestSession, BodiesReadIntoMemoryStopAtTheLimit)
{
    auto client = session();
    RequestOptions options;
    options.max_body_bytes = 300 * 1024;
    EXPECT_EQ(client->get(url("/archive.bin"), options).body.size(), 300u * 1024) << "at the limit";
    server_.script("/archive.bin", {Reply::chunked()});
    EXPECT_EQ(client->get(url("/archive.bin"), options).body.size(), 300u * 1024);

    options.max_body_bytes = 300 * 1024 - 1;
    const struct
    {
        const char *label;
        Reply reply;
    } rows[] = {
        {"Content-Length over the limit", Reply::file()},
        {"chunked, over the limit", Reply::chunked()},
        {"never ending", Reply::endless()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        server_.script("/archive.bin", {row.reply});
        try {
            client->get(url("/archive.bin"), options);
            ADD_FAILURE() << "no error";
        } catch (const HttpError &error) {
            EXPECT_EQ(error.kind(), HttpError::Kind::TooLarge);
            EXPECT_EQ(std::string(error.what()),
                      "The response from " + url("/archive.bin")
                          + " is longer than the limit of 307199 bytes");
        }
    }
    EXPECT_EQ(RequestOptions().max_body_bytes, 1024u * 1024);

    server_.script("/archive.bin", {Reply::endless()});
    std::uint64_t streamed = 0;
    const auto result = client->get_streamed(
        url("/archive.bin"), {}, [](const HttpResponse &) { return true; },
        [&](std::string_view data) {
            streamed += data.size();
            return streamed < 2 * 1024 * 1024;
        });
    EXPECT_TRUE(result.aborted);
    EXPECT_GE(streamed, 2u * 1024 * 1024);
}

TEST_F(RequestSession, StreamedBodyLostMidwayIsNotRetriedAndCallerCanStop)
{
    server_.script("/archive.bin", {Reply::reset_mid_body()});
    auto client = session();
    std::size_t received = 0;
    const auto count = [&](std::string_view data) {
        received += data.size();
        return true;
    };
    EXPECT_THROW(client->get_streamed(url("/archive.bin"), {}, {}, count), HttpError);
    EXPECT_EQ(server_.hits("/archive.bin"), 1);
    EXPECT_GT(received, 0u);

    const auto stop_at_once = [](std::string_view) {
        return false;
    };
    EXPECT_TRUE(client->get_streamed(url("/archive.bin"), {}, {}, stop_at_once).aborted);
}

TEST_F(RequestSession, StallsHitTheReadTimeout)
{
    server_.script("/versions.yaml", {Reply::stall_before_headers(std::chrono::seconds(20))});
    server_.script("/archive.bin", {Reply::stall_mid_body(std::chrono::seconds(20))});
    auto client = session(TestCertificates::get().ca_file, 0);
    RequestOptions options;
    options.read_timeout = std::chrono::seconds(1);
    for (const char *path : {"/versions.yaml", "/archive.bin"}) {
        const auto start = Clock::now();
        try {
            client->get(url(path), options);
            ADD_FAILURE() << path << ": expected a timeout";
        } catch (const HttpError &error) {
            EXPECT_EQ(error.kind(), HttpError::Kind::Timeout) << path << ": " << error.what();
        }
        EXPECT_LT(seconds_since(start), 5.0) << path;
    }
}

// A caller that stops is let go at once wherever the call waits: for the headers, in the middle
// of the body, before a retry (here the server asks for a long Retry-After), and before the
// first attempt when it has already stopped.
TEST_F(RequestSession, StoppingEndsTheCallWhereverItWaits)
{
    using std::chrono::minutes;
    struct Case
    {
        const char *name;
        std::vector<Reply> script;
        bool stop_before_call;
    };
    const std::vector<Case> cases {
        {"stall before headers", {Reply::stall_before_headers(minutes(10))}, false},
        {"stall mid-body", {Reply::stall_mid_body(minutes(10))}, false},
        {"retry wait", {Reply::status(503).header("Retry-After", "100")}, false},
        {"stopped before", {Reply::stall_before_headers(minutes(10))}, true},
    };
    auto client = session();
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        server_.script("/archive.bin", entry.script);
        const int hits_before = server_.hits("/archive.bin");
        std::stop_source stop;
        RequestOptions options;
        options.read_timeout = minutes(10);
        options.stop = stop.get_token();
        if (entry.stop_before_call)
            stop.request_stop();
        std::jthread stopper([&stop, this, hits_before] {
            // Once the request has reached the server, and a little later.
            while (server_.hits("/archive.bin") == hits_before && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stop.request_stop();
        });
        const auto start = Clock::now();
        try {
            client->get(url("/archive.bin"), options);
            ADD_FAILURE() << "expected the call to stop";
        } catch (const HttpError &error) {
            EXPECT_EQ(error.kind(), HttpError::Kind::Stopped) << error.what();
        }
        EXPECT_LT(seconds_since(start), 5.0);
        EXPECT_EQ(server_.hits("/archive.bin") - hits_before, entry.stop_before_call ? 0 : 1);
    }
    // The session still serves after a stopped call.
    EXPECT_EQ(client->get(url("/versions.yaml")).status, 200);
}

// With another mirror to ask, a stall costs its time once: it is not tried again here.
TEST_F(RequestSession, StallsAreNotRetriedWhenTheCallerHasAnotherMirror)
{
    for (const bool retry_stalls : {true, false}) {
        SCOPED_TRACE(retry_stalls ? "retried" : "not retried");
        server_.script("/versions.yaml",
                       {Reply::stall_before_headers(std::chrono::seconds(20)),
                        Reply::stall_before_headers(std::chrono::seconds(20))});
        const int hits_before = server_.hits("/versions.yaml");
        auto client = session(TestCertificates::get().ca_file, 1);
        RequestOptions options;
        options.read_timeout = std::chrono::seconds(1);
        options.retry_stalls = retry_stalls;
        EXPECT_THROW(client->get(url("/versions.yaml"), options), HttpError);
        EXPECT_EQ(server_.hits("/versions.yaml") - hits_before, retry_stalls ? 2 : 1);
    }
}

// The environment's proxy variables as the test sets them, the previous values back afterwards.
class ProxyEnvironment
{
public:
    explicit ProxyEnvironment(const std::map<std::string, std::string> &values)
    {
        for (const char *name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                                 "NO_PROXY", "http_proxy"}) {
            if (const char *value = std::getenv(name))
                saved_[name] = value;
            ::unsetenv(name);
        }
        for (const auto &[name, value] : values)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~ProxyEnvironment()
    {
        for (const char *name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                                 "NO_PROXY", "http_proxy"})
            ::unsetenv(name);
        for (const auto &[name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::string> saved_;
};

// A real proxy on loopback (tinyproxy) between the session and the server: the user's own proxy
// (here the environment's), one given instead, or none, and the failures that must name it.
TEST_F(RequestSession, GoesThroughTheChosenProxyAndNamesItWhenItFails)
{
    const std::filesystem::path helpers
        = std::filesystem::path(PICTORIVA_SOURCE_DIR) / "tests/support/proxy";
    test::ProxyServer open {helpers, root_ / "proxy-open", {}};
    test::ProxyServer guarded {helpers, root_ / "proxy-guarded", "user:secret"};
    open.start();
    guarded.start();
    const std::string down = "http://127.0.0.1:" + std::to_string(test::free_port());
    const std::string target = "localhost:" + std::to_string(server_.port());
    const std::string with_credentials
        = "http://user:secret@127.0.0.1:" + std::to_string(guarded.port);
    const std::string wrong_credentials
        = "http://user:wrong@127.0.0.1:" + std::to_string(guarded.port);

    struct Row
    {
        const char *name;
        std::map<std::string, std::string> environment;
        ProxySetting proxy;
        test::ProxyServer *through; // the proxy that must carry it; null: directly
        std::string failure; // the start of the error's message; empty: it succeeds
    };
    const std::vector<Row> rows {
        {"the environment's proxy", {{"https_proxy", open.url()}}, {}, &open, {}},
        {"the environment's proxy, exempted by no_proxy",
         {{"https_proxy", down}, {"no_proxy", "localhost"}},
         {},
         nullptr,
         {}},
        {"a proxy given wins over the environment",
         {{"https_proxy", down}},
         ProxySetting::given_proxy(QString::fromStdString(open.url())),
         &open,
         {}},
        {"no proxy ignores the environment",
         {{"https_proxy", down}, {"all_proxy", down}},
         ProxySetting::no_proxy(),
         nullptr,
         {}},
        {"credentials given",
         {},
         ProxySetting::given_proxy(QString::fromStdString(with_credentials)),
         &guarded,
         {}},
        {"the environment's proxy is down",
         {{"https_proxy", down}},
         {},
         nullptr,
         "The proxy " + down + " (set by the https_proxy variable) cannot be reached: "},
        {"a proxy given is down",
         {},
         ProxySetting::given_proxy(QString::fromStdString(down)),
         nullptr,
         "The proxy " + down + " cannot be reached: "},
        {"the proxy asks for credentials",
         {{"HTTPS_PROXY", guarded.url()}},
         {},
         &guarded,
         "The proxy " + guarded.url()
             + " (set by the HTTPS_PROXY variable) asks for credentials (407 Proxy "
               "Authentication Required)"},
        {"the proxy refuses the credentials",
         {},
         ProxySetting::given_proxy(QString::fromStdString(wrong_credentials)),
         &guarded,
         // tinyproxy answers wrong credentials with 401, others with 407.
         "The proxy http://user:***@127.0.0.1:" + std::to_string(guarded.port)
             + " refused the credentials given (40"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A session of its own: a tunnel left open by an earlier row would be reused.
        auto client = session();
        const ProxyEnvironment environment(row.environment);
        const int open_before = open.tunnels_to(target);
        const int guarded_before = guarded.tunnels_to(target);
        const int hits_before = server_.hits("/versions.yaml");
        RequestOptions options;
        options.proxy = row.proxy;
        if (row.failure.empty()) {
            const HttpResponse response = client->get(url("/versions.yaml"), options);
            EXPECT_EQ(response.status, 200);
            EXPECT_EQ(server_.hits("/versions.yaml") - hits_before, 1);
            EXPECT_EQ(response.proxy.empty(), row.through == nullptr) << response.proxy;
        } else {
            try {
                client->get(url("/versions.yaml"), options);
                ADD_FAILURE() << "expected the proxy to fail";
            } catch (const HttpError &error) {
                EXPECT_EQ(error.kind(), HttpError::Kind::Proxy) << error.what();
                EXPECT_EQ(std::string(error.what()).rfind(row.failure, 0), 0u) << error.what();
                EXPECT_EQ(std::string(error.what()).find("wrong"), std::string::npos);
            }
            EXPECT_EQ(server_.hits("/versions.yaml"), hits_before);
        }
        // Each request went through the one proxy it had to, once (a 407 is not tried again),
        // and no other.
        EXPECT_EQ(open.tunnels_to(target) - open_before, row.through == &open ? 1 : 0);
        EXPECT_EQ(guarded.tunnels_to(target) - guarded_before, row.through == &guarded ? 1 : 0);
    }
}

TEST_F(RequestSession, PlainHttpIsNeverRetried)
{
    // A port with nothing listening: the refused connection is not retried for http.
    auto client = session();
    const std::string plain
        = "http://127.0.0.1:" + std::to_string(server_.port()) + "/versions.yaml";
    server_.stop();
    const auto start = Clock::now();
    try {
        client->get(plain);
        FAIL() << "expected a connection error";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::Connection) << error.what();
    }
    EXPECT_LT(seconds_since(start), 1.0); // retries would wait 0 + 0.4 + 0.8 s
}

struct TrustRow
{
    const char *name;
    ServerCertificate certificate;
    bool trust_other_ca;
};

class Trust : public testing::TestWithParam<TrustRow>
{ };

TEST_P(Trust, UntrustedServersAreRefused)
{
    const TrustRow &row = GetParam();
    HttpsTestServer server(std::filesystem::temp_directory_path(), row.certificate);
    const auto &certificates = TestCertificates::get();
    VeskRequestSession client(
        RetryPolicy {}, row.trust_other_ca ? certificates.other_ca_file : certificates.ca_file);
    try {
        client.get(server.base_url() + "/anything");
        FAIL() << "the server must not be trusted";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::Tls) << error.what();
    }
    EXPECT_EQ(server.hits("/anything"), 0);
}

INSTANTIATE_TEST_SUITE_P(RequestSession, Trust,
                         testing::Values(TrustRow {"wrong_ca", ServerCertificate::Valid, true},
                                         TrustRow {"wrong_host", ServerCertificate::WrongHost,
                                                   false},
                                         TrustRow {"expired", ServerCertificate::Expired, false}),
                         [](const auto &row_info) { return std::string(row_info.param.name); });

TEST_F(RequestSession, RedirectsAreFollowedOnlyToHttps)
{
    server_.script("/moved", {Reply::redirect(url("/versions.yaml"))});
    server_.script(
        "/downgrade",
        {Reply::redirect("http://localhost:" + std::to_string(server_.port()) + "/versions.yaml")});
    auto client = session();
    const HttpResponse moved = client->get(url("/moved"));
    EXPECT_EQ(moved.status, 200);
    EXPECT_EQ(moved.url, url("/versions.yaml"));
    try {
        client->get(url("/downgrade"));
        FAIL() << "a redirect to http must fail";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpError::Kind::Redirect) << error.what();
    }
    EXPECT_EQ(server_.hits("/versions.yaml"), 1);
}

TEST(RetryPolicy, IsRetryableBoundaries)
{
    const RetryPolicy policy;
    struct Row
    {
        int status;
        const char *method;
        bool expected;
    };
    const Row rows[] = {
        {429, "GET", true},    {500, "GET", true},      {502, "HEAD", true}, {503, "OPTIONS", true},
        {504, "POST", true},   {503, "get", true},      {428, "GET", false}, {430, "GET", false},
        {499, "GET", false},   {501, "GET", false},     {505, "GET", false}, {413, "GET", false},
        {404, "GET", false},   {200, "GET", false},     {503, "PUT", false}, {503, "DELETE", false},
        {503, "PATCH", false}, {429, "CONNECT", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(policy.is_retryable(row.status, row.method), row.expected)
            << row.status << " " << row.method;
}

TEST(RetryPolicy, BackoffDoublesFromTheSecondFailureAndIsCapped)
{
    RetryPolicy policy;
    EXPECT_DOUBLE_EQ(policy.backoff_for(1).count(), 0.0);
    EXPECT_DOUBLE_EQ(policy.backoff_for(2).count(), 0.4);
    EXPECT_DOUBLE_EQ(policy.backoff_for(3).count(), 0.8);
    EXPECT_DOUBLE_EQ(policy.backoff_for(12).count(), 120.0);
}

} // namespace
