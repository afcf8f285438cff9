// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/archive/sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace vesk::archive {

namespace {

// Files are hashed through a bounded buffer, never held in memory whole.
constexpr std::size_t kFileReadBufferSize = 1024 * 1024;

// Every OpenSSL failure here leaves through this function, so the exception text carries OpenSSL's
// reason and the error queue is left empty for the next call.
[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(openssl_failure_text(what));
}

struct MdContextDeleter
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;

// The algorithm, fetched from its provider once: a lookup for each digest cost more than
// hashing a small extracted member, and the lookups of several threads wait on one lock.
const EVP_MD *sha256_algorithm()
{
    // A function-local static is initialised once even when threads race to the first call, and
    // the algorithm is freed with EVP_MD_free at exit; a null fetch result makes the constructor
    // fail.
    static const std::unique_ptr<EVP_MD, void (*)(EVP_MD *)> algorithm(
        EVP_MD_fetch(nullptr, "SHA256", nullptr), EVP_MD_free);
    return algorithm.get();
}

} // namespace

std::string openssl_failure_text(const std::string &what)
{
    std::string text = what;
    // ERR_get_error removes and returns the earliest code still queued for this thread;
    // ERR_clear_error below discards the rest, so only that first reason reaches the text.
    if (const unsigned long code = ERR_get_error(); code != 0) {
        char reason[256] = {};
        ERR_error_string_n(code, reason, sizeof reason);
        text += ": ";
        text += reason;
    }
    ERR_clear_error();
    return text;
}

struct Sha256::Context
{
    MdContext md;
    // Set once EVP_DigestFinal_ex has succeeded; update and hex_digest then throw instead of
    // feeding the finalised context again.
    bool finished = false;
};

Sha256::Sha256() : context_(std::make_unique<Context>())
{
    context_->md.reset(EVP_MD_CTX_new());
    const EVP_MD *algorithm = sha256_algorithm();
    if (!algorithm || !context_->md
        || EVP_DigestInit_ex2(context_->md.get(), algorithm, nullptr) != 1)
        fail("cannot start SHA-256");
}

Sha256::~Sha256() = default;

void Sha256::update(const void *data, std::size_t size)
{
    if (context_->finished)
        throw std::runtime_error("SHA-256 already finished");
    // Zero-length pieces skip OpenSSL, as the empty last read of sha256_of_file does.
    if (size > 0 && EVP_DigestUpdate(context_->md.get(), data, size) != 1)
        fail("SHA-256 failed");
}

std::string Sha256::hex_digest()
{
    if (context_->finished)
        throw std::runtime_error("SHA-256 already finished");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->md.get(), digest, &length) != 1)
        fail("SHA-256 failed");
    context_->finished = true;
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    // Each byte gives two digits, high nibble first: 0xA7 becomes "a7", so the 32-byte digest
    // gives 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0f];
    }
    return hex;
}

std::string sha256_of_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    Sha256 hash;
    std::vector<char> buffer(kFileReadBufferSize);
    // A short last read sets eofbit and failbit, which ends the loop after its gcount bytes are
    // hashed; only badbit afterwards means the read itself failed.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hash.update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        throw std::runtime_error("cannot read " + path);
    return hash.hex_digest();
}

bool is_sha256_hex(std::string_view text)
{
    // Upper-case digits are refused, so a digest must be compared in the form hex_digest produces.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace vesk::archive
