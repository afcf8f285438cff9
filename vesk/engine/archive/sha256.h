// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// SHA-256, the digest every archive and every member is checked with, computed piece by piece as
// the bytes are written or received, through OpenSSL 3's EVP interface. No Qt: the release tool
// records the digests the installer checks.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vesk::archive {

// SHA-256 of data given in pieces.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void update(const void *data, std::size_t size);
    void update(std::string_view data) { update(data.data(), data.size()); }
    // The digest as 64 lower-case hexadecimal digits; the object is then spent.
    std::string hex_digest();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The SHA-256 of a whole file, read in bounded pieces. Throws std::runtime_error.
std::string sha256_of_file(const std::string &path);

// `what`, and the reason OpenSSL gives for its last failure (if any), which is emptied from
// its queue: the text of an exception about a failed OpenSSL call.
std::string openssl_failure_text(const std::string &what);

// Whether text is a SHA-256 digest as the versions file writes it (64 lower-case hex digits).
bool is_sha256_hex(std::string_view text);

} // namespace vesk::archive
