// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The cryptography of a release, all through OpenSSL 3's EVP interface: ed25519 key pairs,
// detached signatures of the versions file, and SHA-256 of the archives, computed piece by
// piece as they are written or received. No Qt: the release tool (tools/publish_release) signs
// with the same code the installer verifies with.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vesk::release {

// A failure of OpenSSL (an unreadable key, a key of another type), with OpenSSL's own reason.
class CryptoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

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

// Whether text is a SHA-256 digest as the versions file writes it (64 lower-case hex digits).
bool is_sha256_hex(std::string_view text);

struct KeyPair
{
    std::string private_key_pem; // PKCS#8
    std::string public_key_pem; // SubjectPublicKeyInfo ("BEGIN PUBLIC KEY")
};

// A new ed25519 key pair. Throws CryptoError.
KeyPair generate_ed25519_key_pair();

// The public half of an ed25519 private key in PEM. Throws CryptoError.
std::string public_key_of(std::string_view private_key_pem);

// The ed25519 signature (64 bytes) of message. Throws CryptoError, also for a key that is not
// an ed25519 private key.
std::string sign_ed25519(std::string_view private_key_pem, std::string_view message);

// Whether signature is a valid ed25519 signature of message by the key. Throws CryptoError
// when the key cannot be read or is not an ed25519 public key; a wrong signature is false.
bool verify_ed25519(std::string_view public_key_pem, std::string_view message,
                    std::string_view signature);

// The signature file beside the versions file holds the signature in base64 on one line.
std::string encode_signature_file(std::string_view signature);
// The raw signature from the file's content (surrounding white space is ignored); throws
// std::runtime_error for anything that is not exactly one base64 signature.
std::string decode_signature_file(std::string_view content);

} // namespace vesk::release
