// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// An in-process HTTPS server for tests: serves a directory on 127.0.0.1 (random port) with a
// certificate for "localhost" issued by a test CA that is made at run time, and plays scripted
// faults per path.
//
//   HttpsTestServer server(root_directory);                 // starts at once
//   server.base_url();                                      // "https://localhost:<port>"
//   server.script("/versions.yaml", {Reply::status(503), Reply::status(503)});
//   ... two requests get 503, later ones the file from root_directory ...
//   server.hits("/versions.yaml");                          // requests seen for that path
//   TestCertificates::get().ca_file;                        // the CA a client must trust
//
// Faults: status sequences (with headers such as Retry-After), stalls before the headers and
// mid-body, a connection closed mid-body, a body without Content-Length (chunked), a body that
// never ends, redirects, a server that ignores ranges,
// and whole servers with a certificate for another host name or an expired one.
//
// Files are served as a static server does: with an ETag and Last-Modified of the file as it is
// at the time of the request, single byte ranges answered with 206, and If-Range honoured (a
// validator that no longer matches, because the file was replaced, gets the whole file).
// Stopping (destructor or stop()) wakes every stall, so a test never hangs on shutdown.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk::test {

// Certificates made once per test process in a private temporary directory (removed at exit).
struct TestCertificates
{
    std::string directory;
    std::string ca_file; // PEM of the test CA: what a client under test trusts
    std::string other_ca_file; // a CA that signed none of the server certificates
    std::string server_cert_file, server_key_file; // "localhost" and 127.0.0.1, by ca_file
    std::string wrong_host_cert_file, wrong_host_key_file; // "wrong-host.invalid", by ca_file
    std::string expired_cert_file, expired_key_file; // "localhost", expired, by ca_file

    static const TestCertificates &get();
};

// What one request gets. Without a script (or once a script is used up) a path gets its file
// from the root directory: 200 with Content-Length, or 404.
class Reply
{
public:
    enum class Kind {
        File,
        Status,
        Body,
        Redirect,
        StallBeforeHeaders,
        StallMidBody,
        ResetMidBody,
        Chunked,
        Throttled,
        Endless,
        IgnoringRanges
    };

    static Reply file(); // the file from the root directory
    static Reply status(int code, std::string body = {}); // a status with a small text body
    static Reply body(std::string content, int code = 200);
    static Reply redirect(std::string location, int code = 302);
    // Holds the request this long (or until the server stops), then serves the file.
    static Reply stall_before_headers(std::chrono::milliseconds duration);
    // Sends the headers and half of the file, holds, then sends the rest if the client waited.
    static Reply stall_mid_body(std::chrono::milliseconds duration);
    // Sends the headers (with the full Content-Length) and half of the file, then closes.
    static Reply reset_mid_body();
    // The file in chunked encoding, with no Content-Length.
    static Reply chunked();
    // The file with a pause after every 64 KiB piece: a slow network whose pace a test can
    // rely on, however fast the machine.
    static Reply throttled(std::chrono::milliseconds pause_per_piece);
    // A chunked body that never ends: pieces until the client goes away or the server stops.
    static Reply endless();
    // The whole file with 200 whatever Range asks for, as servers without range support do.
    static Reply ignoring_ranges();

    // An extra response header, e.g. Reply::status(503).header("Retry-After", "1").
    Reply &header(std::string name, std::string value);

    Kind kind = Kind::File;
    int code = 200;
    std::string content;
    std::chrono::milliseconds duration {0};
    std::vector<std::pair<std::string, std::string>> headers;
};

enum class ServerCertificate { Valid, WrongHost, Expired };

// The validators a file is served with.
enum class Validators { StrongETag, WeakETag, LastModifiedOnly, None };

class HttpsTestServer
{
public:
    explicit HttpsTestServer(std::filesystem::path root,
                             ServerCertificate certificate = ServerCertificate::Valid);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer &) = delete;
    HttpsTestServer &operator=(const HttpsTestServer &) = delete;

    std::string base_url() const; // "https://localhost:<port>", no trailing slash
    int port() const;
    const std::filesystem::path &root() const;

    // Replaces the script of a path ("/versions.yaml"): each request takes the next reply.
    void script(const std::string &path, std::vector<Reply> replies);
    // Requests received for a path so far, whatever their reply.
    int hits(const std::string &path) const;
    // The Range header of each request for a path, in order ("" when there was none).
    std::vector<std::string> ranges(const std::string &path) const;
    // Validators of every file served from now on (a strong ETag and Last-Modified at first).
    void set_validators(Validators validators);

    void stop(); // idempotent; also done by the destructor

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vesk::test
