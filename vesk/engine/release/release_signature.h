// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The cryptography of a release, all through OpenSSL 3's EVP interface: ed25519 key pairs and
// detached signatures of the versions file; the SHA-256 of the archives is archive/sha256.h. No
// Qt: the release tool (tools/publish_release) signs
// with the same code the installer verifies with.

#include "vesk/engine/archive/sha256.h"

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

// The digest of the archives and their members (archive/sha256.h), under the release's names.
using archive::is_sha256_hex;
using archive::Sha256;
using archive::sha256_of_file;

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
