// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary

#include "support/https_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace vesk::test {

namespace {

namespace fs = std::filesystem;

// Size of one piece of a body: each chunk of a chunked or endless body, and at most this many
// bytes per call of a file's content provider, so a throttled file pauses once per 64 KiB.
constexpr std::size_t piece_bytes = 64 * 1024;

// The comparison is case-sensitive: "notes.md" gets text/markdown, but "notes.MD" or any other
// extension gets application/octet-stream.
std::string content_type_for(const fs::path &path)
{
    const std::string extension = path.extension().string();
    if (extension == ".yaml" || extension == ".yml")
        return "text/yaml";
    if (extension == ".md")
        return "text/markdown";
    if (extension == ".zip")
        return "application/zip";
    return "application/octet-stream";
}

} // namespace

// A default Reply has kind File and code 200, so handle skips its switch and serves the file below
// root.
Reply Reply::file()
{
    return Reply {};
}

// Status and Body replies are handled by the same case in handle: the code and a text/plain body,
// whatever the kind.
Reply Reply::status(int code, std::string body)
{
    Reply reply;
    reply.kind = Kind::Status;
    reply.code = code;
    reply.content = std::move(body);
    return reply;
}

Reply Reply::body(std::string content, int code)
{
    Reply reply;
    reply.kind = Kind::Body;
    reply.code = code;
    reply.content = std::move(content);
    return reply;
}

// The Location header goes out through the header loop in handle; no body is set.
Reply Reply::redirect(std::string location, int code)
{
    Reply reply;
    reply.kind = Kind::Redirect;
    reply.code = code;
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

// handle waits for this duration through hold, then falls through to serving the file.
Reply Reply::stall_before_headers(std::chrono::milliseconds duration)
{
    Reply reply;
    reply.kind = Kind::StallBeforeHeaders;
    reply.duration = duration;
    return reply;
}

Reply Reply::stall_mid_body(std::chrono::milliseconds duration)
{
    Reply reply;
    reply.kind = Kind::StallMidBody;
    reply.duration = duration;
    return reply;
}

Reply Reply::reset_mid_body()
{
    Reply reply;
    reply.kind = Kind::ResetMidBody;
    return reply;
}

Reply Reply::chunked()
{
    Reply reply;
    reply.kind = Kind::Chunked;
    return reply;
}

// The pause comes before every piece except the one at offset 0.
Reply Reply::throttled(std::chrono::milliseconds pause_per_piece)
{
    Reply reply;
    reply.kind = Kind::Throttled;
    reply.duration = pause_per_piece;
    return reply;
}

Reply Reply::endless()
{
    Reply reply;
    reply.kind = Kind::Endless;
    return reply;
}

Reply Reply::ignoring_ranges()
{
    Reply reply;
    reply.kind = Kind::IgnoringRanges;
    return reply;
}

// Returns the reply itself so calls chain; headers are applied in the order they were added.
Reply &Reply::header(std::string name, std::string value)
{
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

// State shared by the test thread and httplib's handler threads; root, server and port are set
// before listening starts, and the mutex guards stopping, scripts, hits, ranges and validators.
struct HttpsTestServer::Private
{
    fs::path root;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread listener;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::map<std::string, std::deque<Reply>> scripts;
    std::map<std::string, int> hits;
    std::map<std::string, std::vector<std::string>> ranges;
    Validators validators = Validators::StrongETag;

    // Waits up to `duration`; false when the server is stopping.
    bool hold(std::chrono::milliseconds duration)
    {
        std::unique_lock lock(mutex);
        // The predicate makes wait_for return true once stopping is set, so this is false on stop;
        // stopping is never reset, so after stop every hold fails at once, and a zero duration
        // only checks it.
        return !wake.wait_for(lock, duration, [this] { return stopping; });
    }

    Reply next_reply(const httplib::Request &request)
    {
        const std::string &path = request.path;
        const std::lock_guard lock(mutex);
        // Counted before the script is read, so hits include faulted and 404 replies.
        ++hits[path];
        ranges[path].push_back(request.get_header_value("Range"));
        auto found = scripts.find(path);
        // A path with no script, or with an exhausted one (its empty deque stays in the map), gets
        // the plain file.
        if (found == scripts.end() || found->second.empty())
            return Reply::file();
        Reply reply = std::move(found->second.front());
        found->second.pop_front();
        return reply;
    }

    // The file below root for a request path; nothing outside root is ever served.
    std::optional<fs::path> resolve(const std::string &request_path) const
    {
        std::error_code error;
        const fs::path candidate
            = fs::weakly_canonical(root / fs::path(request_path).relative_path(), error);
        if (error)
            return std::nullopt;
        const auto relative = candidate.lexically_relative(root);
        // Outside root, the relative path starts with ".."; an empty one means it cannot be
        // expressed against root.
        if (relative.empty() || *relative.begin() == "..")
            return std::nullopt;
        // Directories and missing files give nullopt, which handle turns into 404.
        if (!fs::is_regular_file(candidate, error))
            return std::nullopt;
        return candidate;
    }

    void handle(const httplib::Request &request, httplib::Response &response)
    {
        // Taking the reply consumes it from the script; its extra headers are set first, so they
        // go with every kind, including file replies.
        Reply reply = next_reply(request);
        for (const auto &[name, value] : reply.headers)
            response.set_header(name, value);

        switch (reply.kind) {
        case Reply::Kind::Status:
        case Reply::Kind::Body:
            response.status = reply.code;
            response.set_content(reply.content, "text/plain");
            return;
        case Reply::Kind::Redirect:
            response.status = reply.code;
            return;
        case Reply::Kind::StallBeforeHeaders:
            // On stop, the handler returns without serving the file.
            if (!hold(reply.duration))
                return;
            break;
        case Reply::Kind::Endless:
            response.status = 200;
            // Each call first checks for stop without waiting; a failed write (client gone) also
            // ends the endless body.
            response.set_chunked_content_provider("text/plain",
                                                  [this](std::size_t, httplib::DataSink &sink) {
                                                      if (!hold(std::chrono::milliseconds(0)))
                                                          return false;
                                                      const std::string piece(piece_bytes, 'e');
                                                      return sink.write(piece.data(), piece.size());
                                                  });
            return;
        // File, StallMidBody, ResetMidBody, Chunked, Throttled and IgnoringRanges all fall through
        // to file serving.
        default:
            break;
        }

        // The script entry was already used, so a scripted fault for a missing file still ends as
        // 404.
        const auto file = resolve(request.path);
        if (!file) {
            response.status = 404;
            response.set_content("not found", "text/plain");
            return;
        }
        serve_file(*file, reply, request, response);
    }

    // The validators of the file as it is now, as response headers; the If-Range value that
    // matches them (a weak ETag never does).
    std::vector<std::string> set_validators(const fs::path &file, httplib::Response &response)
    {
        // The tag is size and nanosecond mtime: a 1000-byte file modified 1.5 s after the clock's
        // epoch gives "\"1000-1500000000\""; replacing the file changes it.
        const auto modified = fs::last_write_time(file);
        const auto since_epoch
            = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch());
        const std::string tag = "\"" + std::to_string(fs::file_size(file)) + "-"
            + std::to_string(since_epoch.count()) + "\"";
        // file_clock is converted to the system clock for the HTTP date, truncated to whole
        // seconds.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::file_clock::to_sys(modified).time_since_epoch());
        const std::time_t time = static_cast<std::time_t>(seconds.count());
        std::tm utc {};
        gmtime_r(&time, &utc);
        char date[64] = {};
        std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);

        // Copied under the mutex because set_validators may run on the test thread at the same
        // time.
        Validators chosen;
        {
            const std::lock_guard lock(mutex);
            chosen = validators;
        }
        switch (chosen) {
        case Validators::StrongETag:
            response.set_header("ETag", tag);
            response.set_header("Last-Modified", date);
            // The returned values are the only If-Range values that keep a range: weak ETag and
            // None return nothing, so any If-Range then yields the whole file.
            return {tag, date};
        case Validators::WeakETag:
            response.set_header("ETag", "W/" + tag);
            return {};
        case Validators::LastModifiedOnly:
            response.set_header("Last-Modified", date);
            return {date};
        case Validators::None:
            break;
        }
        return {};
    }

    void serve_file(const fs::path &file, const Reply &reply, const httplib::Request &request,
                    httplib::Response &response)
    {
        // Size and validators are read for every request, so a file replaced between requests is
        // seen.
        const std::size_t size = fs::file_size(file);
        const std::string type = content_type_for(file);
        // Shared so the provider lambdas, which httplib calls after serve_file returns, keep the
        // stream open.
        auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
        const std::vector<std::string> matching = set_validators(file, response);

        // httplib answers the ranges it parsed into the request (the request object is its own,
        // not a constant); the whole file is sent by forgetting them.
        bool honour_ranges = reply.kind != Reply::Kind::IgnoringRanges
            && reply.kind != Reply::Kind::Chunked && request.ranges.size() == 1;
        // If-Range must equal one matching value exactly; anything else drops the range and the
        // whole file is sent.
        if (honour_ranges && request.has_header("If-Range")) {
            const std::string condition = request.get_header_value("If-Range");
            honour_ranges
                = std::find(matching.begin(), matching.end(), condition) != matching.end();
        }
        if (honour_ranges && request.ranges[0].first >= static_cast<ssize_t>(size)) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        if (!honour_ranges)
            const_cast<httplib::Request &>(request).ranges.clear();
        response.status = honour_ranges ? 206 : 200;

        // Reads sequentially; a short read marks the end: a 100 KiB file goes out as 64 KiB then
        // 36 KiB and done, and an empty file writes nothing and is done at once.
        if (reply.kind == Reply::Kind::Chunked) {
            response.set_chunked_content_provider(
                type, [stream](std::size_t, httplib::DataSink &sink) {
                    std::string piece(piece_bytes, '\0');
                    stream->read(piece.data(), std::streamsize(piece.size()));
                    const auto count = static_cast<std::size_t>(stream->gcount());
                    if (count > 0 && !sink.write(piece.data(), count))
                        return false;
                    if (count < piece.size())
                        sink.done();
                    return true;
                });
            return;
        }

        // Integer half: a 1001-byte file gives 500.
        const std::size_t half = size / 2;
        const Reply::Kind kind = reply.kind;
        const auto duration = reply.duration;
        response.set_content_provider(
            size, type,
            [this, stream, half, kind, duration](std::size_t offset, std::size_t length,
                                                 httplib::DataSink &sink) {
                // For a 1000-byte file, half is 500: the first call (offset 0, length 1000) is
                // clamped to 500 bytes, so the next call arrives with offset exactly 500 and the
                // fault fires.
                const bool fault
                    = kind == Reply::Kind::StallMidBody || kind == Reply::Kind::ResetMidBody;
                if (fault && offset == half) {
                    // The full Content-Length was already sent, so the client sees a truncated
                    // body.
                    if (kind == Reply::Kind::ResetMidBody)
                        return false; // httplib closes the connection
                    // Holds for the duration; on stop the response is aborted, otherwise the rest
                    // is sent.
                    if (!hold(duration))
                        return false;
                }
                // A 200 KiB file with a 50 ms pause goes out as pieces at 0, 64, 128 and 192 KiB,
                // pausing three times.
                if (kind == Reply::Kind::Throttled && offset > 0 && !hold(duration))
                    return false;
                std::size_t limit = std::min(length, piece_bytes);
                if (fault && offset < half)
                    limit = std::min(limit, half - offset);
                std::string piece(limit, '\0');
                // Seeks on each call because the offset comes from httplib with every call.
                stream->seekg(std::streamoff(offset));
                stream->read(piece.data(), std::streamsize(limit));
                const auto count = static_cast<std::size_t>(stream->gcount());
                // Ends the response when nothing could be read or the write fails.
                return count > 0 && sink.write(piece.data(), count);
            });
    }
};

HttpsTestServer::HttpsTestServer(fs::path root, ServerCertificate certificate)
    : d(std::make_unique<Private>())
{
    // The certificates are shared by every server in the process.
    const TestCertificates &certificates = TestCertificates::get();
    // Canonical like the candidates in resolve, so lexically_relative compares the same forms.
    d->root = fs::weakly_canonical(fs::absolute(root));
    const std::string *cert = &certificates.server_cert_file;
    const std::string *key = &certificates.server_key_file;
    // Valid keeps the localhost pair; the other values swap in their own certificate and key.
    if (certificate == ServerCertificate::WrongHost) {
        cert = &certificates.wrong_host_cert_file;
        key = &certificates.wrong_host_key_file;
    } else if (certificate == ServerCertificate::Expired) {
        cert = &certificates.expired_cert_file;
        key = &certificates.expired_key_file;
    }
    d->server = std::make_unique<httplib::SSLServer>(cert->c_str(), key->c_str());
    if (!d->server->is_valid())
        throw std::runtime_error("test server: TLS set-up failed");

    // Only GET is registered, and ".*" routes every path to handle.
    const auto handler = [this](const httplib::Request &request, httplib::Response &response) {
        d->handle(request, response);
    };
    d->server->Get(".*", handler);
    d->server->set_keep_alive_timeout(2);
    // Listens on loopback only; httplib picks the port and returns a value of 0 or below on
    // failure.
    d->port = d->server->bind_to_any_port("127.0.0.1");
    if (d->port <= 0)
        throw std::runtime_error("test server: cannot bind 127.0.0.1");
    d->listener = std::thread([this] { d->server->listen_after_bind(); });
    // stop() is only safe once the accept loop runs.
    while (!d->server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpsTestServer::~HttpsTestServer()
{
    // stop can be repeated, so an earlier explicit stop is harmless.
    stop();
}

void HttpsTestServer::stop()
{
    {
        const std::lock_guard lock(d->mutex);
        // Set under the mutex before notifying, so a hold about to check its predicate cannot miss
        // it.
        d->stopping = true;
    }
    d->wake.notify_all();
    // After the first join the thread is no longer joinable, so a second stop only sets the flag
    // again.
    if (d->listener.joinable()) {
        // Stalled handlers were already woken above, so the accept loop can end and the join does
        // not wait out their durations.
        d->server->stop();
        d->listener.join();
    }
}

std::string HttpsTestServer::base_url() const
{
    // "localhost" matches the certificate name, while the socket is bound to 127.0.0.1.
    return "https://localhost:" + std::to_string(d->port);
}

int HttpsTestServer::port() const
{
    return d->port;
}

const fs::path &HttpsTestServer::root() const
{
    return d->root;
}

void HttpsTestServer::script(const std::string &path, std::vector<Reply> replies)
{
    const std::lock_guard lock(d->mutex);
    // Any replies left from an earlier script are discarded; an empty vector means the file from
    // then on.
    d->scripts[path] = std::deque<Reply>(replies.begin(), replies.end());
}

int HttpsTestServer::hits(const std::string &path) const
{
    const std::lock_guard lock(d->mutex);
    const auto found = d->hits.find(path);
    // A path never requested gives 0.
    return found == d->hits.end() ? 0 : found->second;
}

std::vector<std::string> HttpsTestServer::ranges(const std::string &path) const
{
    const std::lock_guard lock(d->mutex);
    const auto found = d->ranges.find(path);
    // Returns a copy, a snapshot taken under the mutex.
    return found == d->ranges.end() ? std::vector<std::string> {} : found->second;
}

void HttpsTestServer::set_validators(Validators validators)
{
    const std::lock_guard lock(d->mutex);
    // Only responses that reach set_validators after this call see the change.
    d->validators = validators;
}

} // namespace vesk::test
