// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/release/release_signature.h"

#include "vesk/engine/archive/sha256.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <vector>

namespace vesk::release {

namespace {

// ed25519 signatures are always this long; anything else is not a signature.
constexpr std::size_t kEd25519SignatureSize = 64;

// Every OpenSSL failure here ends as a CryptoError whose text openssl_failure_text builds from
// what.
[[noreturn]] void fail(const std::string &what)
{
    throw CryptoError(archive::openssl_failure_text(what));
}

// These deleters let unique_ptr release OpenSSL objects with their own free functions on every
// path, including the throws.
struct BioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct KeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;
struct MdContextDeleter
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;

// BIO_new_mem_buf takes an int length, hence the size check. The BIO reads text's bytes in place,
// so text must outlive it, which it does inside the reader functions.
Bio memory_bio(std::string_view text)
{
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw CryptoError("key text too long");
    Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    if (!bio)
        fail("cannot read the key");
    return bio;
}

// The bytes are copied out, because they belong to the BIO and go away with it.
std::string bio_text(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

// PEM readers accept any key algorithm, so the type is checked by name here.
void require_ed25519(EVP_PKEY *key, const char *what)
{
    if (!EVP_PKEY_is_a(key, "ED25519"))
        throw CryptoError(std::string(what) + " is not an ed25519 key");
}

Key read_private_key(std::string_view pem)
{
    Bio bio = memory_bio(pem);
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!key)
        fail("cannot read the private key");
    require_ed25519(key.get(), "the private key");
    return key;
}

Key read_public_key(std::string_view pem)
{
    Bio bio = memory_bio(pem);
    Key key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key)
        fail("cannot read the public key");
    require_ed25519(key.get(), "the public key");
    return key;
}

std::string public_pem(EVP_PKEY *key)
{
    Bio out(BIO_new(BIO_s_mem()));
    if (!out || PEM_write_bio_PUBKEY(out.get(), key) != 1)
        fail("cannot write the public key");
    return bio_text(out.get());
}

} // namespace

// The private key is written without a cipher, as PKCS#8 PEM.
KeyPair generate_ed25519_key_pair()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        fail("cannot make an ed25519 key");
    Bio out(BIO_new(BIO_s_mem()));
    if (!out
        || PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
            != 1)
        fail("cannot write the private key");
    return {bio_text(out.get()), public_pem(key.get())};
}

std::string public_key_of(std::string_view private_key_pem)
{
    const Key key = read_private_key(private_key_pem);
    return public_pem(key.get());
}

// EVP_DigestSign is called twice. The first call, with no buffer, reports the length (64 for
// ed25519), and the second writes the signature; resize keeps the length actually written.
std::string sign_ed25519(std::string_view private_key_pem, std::string_view message)
{
    const Key key = read_private_key(private_key_pem);
    MdContext context(EVP_MD_CTX_new());
    // ed25519 hashes the message itself: no digest is named, and the message goes in whole.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        fail("cannot start signing");
    std::size_t length = 0;
    const auto *data = reinterpret_cast<const unsigned char *>(message.data());
    if (EVP_DigestSign(context.get(), nullptr, &length, data, message.size()) != 1)
        fail("cannot sign");
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       data, message.size())
        != 1)
        fail("cannot sign");
    signature.resize(length);
    return signature;
}

// The key is read first, so a bad key throws even when the signature has the wrong length. A wrong
// length is refused before OpenSSL sees it.
bool verify_ed25519(std::string_view public_key_pem, std::string_view message,
                    std::string_view signature)
{
    const Key key = read_public_key(public_key_pem);
    if (signature.size() != kEd25519SignatureSize)
        return false;
    MdContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        fail("cannot start verifying");
    const int result = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char *>(signature.data()), signature.size(),
        reinterpret_cast<const unsigned char *>(message.data()), message.size());
    // 0 is a signature that does not match; below 0 a malformed one. Either way: not valid.
    ERR_clear_error();
    // Clearing OpenSSL's per-thread error queue keeps this failed check's entries out of a later
    // error report.
    return result == 1;
}

// The buffer is 4 * ceil(n / 3) characters plus one for the NUL that EVP_EncodeBlock appends. For
// 64 bytes that is 88 + 1, and the returned 88 excludes the NUL. No line breaks are inserted, so
// the file holds one line.
std::string encode_signature_file(std::string_view signature)
{
    std::string text(4 * ((signature.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()),
                                       reinterpret_cast<const unsigned char *>(signature.data()),
                                       static_cast<int>(signature.size()));
    text.resize(static_cast<std::size_t>(length));
    return text + "\n";
}

std::string decode_signature_file(std::string_view content)
{
    while (!content.empty() && std::isspace(static_cast<unsigned char>(content.front())))
        content.remove_prefix(1);
    while (!content.empty() && std::isspace(static_cast<unsigned char>(content.back())))
        content.remove_suffix(1);
    // The base64 of 64 bytes is 88 characters; checking first keeps a huge body away from the
    // decoder and refuses line breaks or blanks inside the signature.
    constexpr std::size_t encoded_size = 4 * ((kEd25519SignatureSize + 2) / 3);
    if (content.size() != encoded_size)
        throw std::runtime_error("the signature file does not hold one base64 ed25519 signature");
    // 88 characters decode to 66 bytes. 64 bytes encode with "==" at the end, because the last
    // group carries one byte.
    std::string raw(encoded_size / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(raw.data()),
                                       reinterpret_cast<const unsigned char *>(content.data()),
                                       static_cast<int>(content.size()));
    // EVP_DecodeBlock returns a negative count for characters outside base64.
    if (length < 0)
        throw std::runtime_error("the signature file is not base64");
    // EVP_DecodeBlock counts the bytes that the padding stands for as zeros.
    const auto padding
        = static_cast<std::size_t>(std::count(content.end() - 2, content.end(), '='));
    // For a real signature this is 66 - 2 = 64. A body with less padding decodes to 65 or 66 bytes
    // and fails the size check below.
    raw.resize(static_cast<std::size_t>(length) - padding);
    if (raw.size() != kEd25519SignatureSize)
        throw std::runtime_error("the signature file does not hold one base64 ed25519 signature");
    return raw;
}

} // namespace vesk::release
