// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Test CA and server certificates, made with OpenSSL at run time so that no key is ever
// committed. EC P-256 keeps generation fast.

#include "support/https_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace vesk::test {

namespace {

namespace fs = std::filesystem;

// Builds, once per process, a temporary folder of PEM files for TLS tests: two self-signed CAs and
// three server certificates signed by the first, each with its private key. make_key and
// make_certificate create OpenSSL objects held by unique_ptr deleters, and write_certificate and
// write_key store them. OwnedCertificates runs the whole sequence in its constructor and deletes
// the folder in its destructor. TestCertificates::get returns a function-local static, so
// generation happens on the first call and removal at program exit. Any failed OpenSSL step throws
// through check.
constexpr long one_day = 24L * 60L * 60L;

struct KeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertDeleter
{
    void operator()(X509 *cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

// Turns a failed OpenSSL step into a runtime_error naming it, e.g. "test certificates: signing
// failed".
void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what + " failed");
}

Key make_key()
{
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void add_extension(X509 *cert, X509 *issuer, int nid, const std::string &value)
{
    // The context names issuer and subject so that values such as "hash" and "keyid:always" can be
    // computed from their keys; X509_add_ext stores a copy, so the extension built here is freed.
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "certificate extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

struct Validity
{
    // Offsets in seconds from now: by default from 86400 s before to 2592000 s (thirty days)
    // after.
    long not_before_offset = -one_day;
    long not_after_offset = 30 * one_day;
};

// A certificate for `common_name`; self-signed when issuer is null.
Cert make_certificate(EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuer_key,
                      const std::string &common_name, const std::string &subject_alt_names,
                      bool is_ca, Validity validity, long serial)
{
    Cert cert(X509_new());
    check(cert != nullptr, "X509_new");
    // The value 2 means X.509 version 3, the version that can carry the extensions added below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), validity.not_before_offset);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), validity.not_after_offset);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Pictoriva tests"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(common_name.c_str()), -1, -1,
                               0);
    // With no issuer the certificate signs itself: its issuer name is its own subject, and the
    // signing key falls back to key.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    add_extension(cert.get(), signer, NID_basic_constraints,
                  is_ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage,
                  is_ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    // Only leaf certificates get serverAuth and subject alternative names; the CAs pass an empty
    // alt_names string that is never used.
    if (!is_ca) {
        add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), signer, NID_subject_alt_name, subject_alt_names);
    }
    check(X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signing");
    return cert;
}

void write_certificate(const std::string &path, X509 *cert)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    check(file != nullptr, "opening a certificate file");
    // The file is closed before the result is checked, so a failed write does not leave it open.
    const bool ok = PEM_write_X509(file, cert) == 1;
    std::fclose(file);
    check(ok, "writing a certificate");
}

void write_key(const std::string &path, EVP_PKEY *key)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    check(file != nullptr, "opening a key file");
    // No cipher and no passphrase, so the key is written as plain PEM.
    const bool ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    check(ok, "writing a key");
}

struct OwnedCertificates : TestCertificates
{
    OwnedCertificates()
    {
        // mkdtemp replaces the XXXXXX in place, hence a writable string rather than a literal.
        std::string pattern = (fs::temp_directory_path() / "pictoriva-test-certs-XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        directory = pattern;
        const auto in_directory = [this](const char *name) {
            return (fs::path(directory) / name).string();
        };

        // Both CAs last a year; the second signs nothing, so it is a trust anchor that no server
        // certificate chains to.
        const Validity ca_validity {-one_day, 365 * one_day};
        const Key ca_key = make_key();
        const Cert ca = make_certificate(ca_key.get(), nullptr, nullptr, "Pictoriva Test CA", {},
                                         true, ca_validity, 1);
        const Key other_key = make_key();
        const Cert other = make_certificate(other_key.get(), nullptr, nullptr,
                                            "Pictoriva Other Test CA", {}, true, ca_validity, 2);
        ca_file = in_directory("ca.pem");
        other_ca_file = in_directory("other-ca.pem");
        write_certificate(ca_file, ca.get());
        write_certificate(other_ca_file, other.get());

        // Each leaf is signed by the first CA; serials 10 to 12 stay apart from the CA serials 1
        // and 2.
        const auto issue
            = [&](const char *stem, const std::string &common_name, const std::string &alt_names,
                  Validity validity, long serial, std::string &cert_file, std::string &key_file) {
                  const Key key = make_key();
                  const Cert cert = make_certificate(key.get(), ca.get(), ca_key.get(), common_name,
                                                     alt_names, false, validity, serial);
                  cert_file = in_directory((std::string(stem) + ".pem").c_str());
                  key_file = in_directory((std::string(stem) + "-key.pem").c_str());
                  write_certificate(cert_file, cert.get());
                  write_key(key_file, key.get());
              };
        issue("server", "localhost", "DNS:localhost,IP:127.0.0.1", {}, 10, server_cert_file,
              server_key_file);
        issue("wrong-host", "wrong-host.invalid", "DNS:wrong-host.invalid", {}, 11,
              wrong_host_cert_file, wrong_host_key_file);
        // Already expired: valid from thirty days ago until one day ago.
        issue("expired", "localhost", "DNS:localhost,IP:127.0.0.1", {-30 * one_day, -one_day}, 12,
              expired_cert_file, expired_key_file);
    }

    ~OwnedCertificates()
    {
        // Errors are swallowed so the destructor never throws.
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    }
};

} // namespace

const TestCertificates &TestCertificates::get()
{
    // A function-local static is initialised once even with concurrent callers, and destroyed at
    // exit, which removes the folder.
    static const OwnedCertificates certificates;
    return certificates;
}

} // namespace vesk::test
