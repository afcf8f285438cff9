// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary

// Uses each non-Qt library of the Windows build once, the way the application does: SHA-256 and
// an ed25519 verify through OpenSSL, an HTTPS request through curl trusting only the given CA
// file (and refused without it), a deflated ZIP member written and read back by libzip, YAML,
// ordered JSON and zlib. Prints one line per check; exits 1 when any fails.
//
//     libraries_probe <https URL> <CA bundle (PEM)>

#include <curl/curl.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <yaml-cpp/yaml.h>
#include <zip.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Incremented by check on each failure; main returns 1 when it is non-zero.
int failures = 0;

// Prints "ok  " (padded to the width of "FAIL") or "FAIL", then the name, and ": detail" only when
// a detail is given.
void check(bool passed, const char *name, const std::string &detail = {})
{
    std::printf("%s %s%s%s\n", passed ? "ok  " : "FAIL", name, detail.empty() ? "" : ": ",
                detail.c_str());
    if (!passed)
        ++failures;
}

// Reads two hex digits per byte; std::stoi throws std::invalid_argument on a pair that is not hex.
std::vector<unsigned char> from_hex(const std::string &hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Lower-case digits, high nibble first: the byte 0xAB becomes "ab".
std::string to_hex(const unsigned char *bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0xf];
    }
    return hex;
}

void check_sha256()
{
    // The buffer fits the largest digest OpenSSL can produce; size receives the real length, 32
    // for SHA-256, and only that many bytes are turned into hex.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int size = 0;
    const std::string message = "abc";
    // The return value is not checked, but a failure leaves size at 0 and the empty hex string
    // fails the comparison.
    EVP_Digest(message.data(), message.size(), digest.data(), &size, EVP_sha256(), nullptr);
    const std::string hex = to_hex(digest.data(), size);
    check(hex == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
          "openssl sha256", hex);
}

bool ed25519_verify(const std::vector<unsigned char> &public_key,
                    const std::vector<unsigned char> &message,
                    const std::vector<unsigned char> &signature)
{
    // Builds the key from the raw public key bytes; a wrong length returns null, which makes
    // verified false.
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, public_key.data(),
                                                public_key.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Ed25519 hashes internally, so the digest is null and verification is one EVP_DigestVerify
    // call; the && chain skips later calls once the key or context is null.
    const bool verified = key && context
        && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1
        && EVP_DigestVerify(context, signature.data(), signature.size(), message.data(),
                            message.size())
            == 1;
    // Both free functions accept null, so cleanup runs on every path.
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return verified;
}

void check_ed25519()
{
    // RFC 8032, 7.1, test 2.
    const auto public_key
        = from_hex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
    const auto message = from_hex("72");
    auto signature = from_hex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
                              "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    check(ed25519_verify(public_key, message, signature), "openssl ed25519 verify");
    // Flipping one bit of the signature must make the same verification fail.
    signature[10] ^= 1;
    check(!ed25519_verify(public_key, message, signature), "openssl ed25519 refuses a bad one");
}

// curl write callback: appends size × count bytes to the std::string passed as WRITEDATA;
// returning fewer bytes would make curl abort with a write error.
size_t append_body(char *data, size_t size, size_t count, void *body)
{
    static_cast<std::string *>(body)->append(data, size * count);
    return size * count;
}

// Each call uses a fresh easy handle, so the call without a CA file carries no CAINFO from the one
// before; with ca_file null, CAINFO is left at curl's built-in default.
CURLcode https_get(const std::string &url, const char *ca_file, long *status, std::string *body)
{
    CURL *curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    if (ca_file)
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file);
    const CURLcode result = curl_easy_perform(curl);
    // The response code is read whatever the transfer result; status was set to 0 by the caller
    // before each request.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
    curl_easy_cleanup(curl);
    return result;
}

void check_curl(const std::string &url, const char *ca_file)
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    std::string protocols;
    // Joins the protocol names with spaces; the check demands exactly "http https", so a build
    // with any other protocol fails.
    for (const char *const *protocol = info->protocols; *protocol; ++protocol)
        protocols += std::string(protocols.empty() ? "" : " ") + *protocol;
    check(protocols == "http https", "curl protocols", protocols);
    // Requires an OpenSSL 3 TLS backend and zlib support, and prints both versions or "no TLS" /
    // "none".
    check(info->ssl_version && std::string(info->ssl_version).rfind("OpenSSL/3.", 0) == 0
              && info->libz_version,
          "curl TLS and zlib",
          std::string(info->ssl_version ? info->ssl_version : "no TLS") + ", zlib "
              + (info->libz_version ? info->libz_version : "none"));

    long status = 0;
    std::string body;
    CURLcode result = https_get(url, ca_file, &status, &body);
    check(result == CURLE_OK && status == 200 && !body.empty(), "curl HTTPS with the CA file",
          std::string(curl_easy_strerror(result)) + ", HTTP " + std::to_string(status));

    // No trust is compiled in: without the application's CA file the same server is refused.
    status = 0;
    body.clear();
    result = https_get(url, nullptr, &status, &body);
    // Only a peer verification failure passes; any other error, such as a timeout or a refused
    // connection, fails this check.
    check(result == CURLE_PEER_FAILED_VERIFICATION, "curl refuses without a CA file",
          curl_easy_strerror(result));
}

void check_libzip()
{
    const std::string path
        = (std::filesystem::temp_directory_path() / "libraries_probe.zip").string();
    std::string content;
    // Four hundred lines cycling through seven texts are highly repetitive, so deflate must store
    // the member smaller than its size.
    for (int line = 0; line < 400; ++line)
        content += "Pictoriva line " + std::to_string(line % 7) + "\n";

    int error = 0;
    // ZIP_TRUNCATE discards any archive already at that path.
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_source_t *source
        = archive ? zip_source_buffer(archive, content.data(), content.size(), 0) : nullptr;
    const zip_int64_t index
        = source ? zip_file_add(archive, "folder/member.txt", source, ZIP_FL_ENC_UTF_8) : -1;
    const bool written = index >= 0
        && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9)
            == 0
        && zip_close(archive) == 0;
    if (!written) {
        // zip_close frees the archive only when it succeeds.
        check(false, "libzip writes a deflated member",
              archive ? zip_strerror(archive) : "cannot create the archive");
        if (archive)
            zip_discard(archive);
        return;
    }
    check(true, "libzip writes a deflated member");

    // Reopened read-only; error is reused for this open.
    archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    zip_stat_t stat;
    // The entry must be deflated, compressed below its original size, and exactly as long as the
    // content written.
    const bool listed = archive && zip_stat(archive, "folder/member.txt", 0, &stat) == 0
        && stat.comp_method == ZIP_CM_DEFLATE && stat.comp_size < stat.size
        && stat.size == content.size();
    // The buffer is sized to the expected length, and zip_fread must fill all of it before the
    // bytes are compared.
    std::string read_back(content.size(), '\0');
    zip_file_t *file = listed ? zip_fopen(archive, "folder/member.txt", 0) : nullptr;
    const bool read = file
        && zip_fread(file, read_back.data(), read_back.size())
            == static_cast<zip_int64_t>(content.size())
        && read_back == content;
    if (file)
        zip_fclose(file);
    // On a read-only archive zip_close writes nothing and only releases it.
    if (archive)
        zip_close(archive);
    // The temporary file is removed whether or not the read back succeeded.
    std::filesystem::remove(path);
    check(listed && read, "libzip reads it back",
          listed ? std::to_string(stat.comp_size) + " of " + std::to_string(stat.size) + " bytes"
                 : "member missing or stored");
}

void check_yaml()
{
    // The flow sequence holds version strings; as<std::string> returns the second one as text.
    const YAML::Node node = YAML::Load("name: Pictoriva\nversions: [1.0.0, 1.1.0]\n");
    const std::string second = node["versions"][1].as<std::string>();
    check(node["name"].as<std::string>() == "Pictoriva" && second == "1.1.0", "yaml-cpp", second);
}

void check_json()
{
    const std::string text = R"({"zebra":1,"apple":[true,null],"mango":"ü"})";
    // ordered_json keeps members in insertion order, and the default dump is compact and leaves
    // non-ASCII characters unescaped, so the output must match the input byte for byte.
    const std::string dumped = nlohmann::ordered_json::parse(text).dump();
    check(dumped == text, "nlohmann ordered_json keeps member order", dumped);
}

void check_zlib()
{
    const std::string input(10000, 'z');
    // compressBound gives the worst-case output size; packed_size goes in as capacity and comes
    // back as the real length.
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(input.size())));
    uLongf packed_size = static_cast<uLongf>(packed.size());
    std::string unpacked(input.size(), '\0');
    uLongf unpacked_size = static_cast<uLongf>(unpacked.size());
    const bool round_trip
        = compress2(packed.data(), &packed_size, reinterpret_cast<const Bytef *>(input.data()),
                    static_cast<uLong>(input.size()), Z_BEST_COMPRESSION)
            == Z_OK
        && uncompress(reinterpret_cast<Bytef *>(unpacked.data()), &unpacked_size, packed.data(),
                      packed_size)
            == Z_OK
        && unpacked == input && packed_size < 100;
    check(round_trip, "zlib round trip", std::string("zlib ") + zlibVersion());
}

} // namespace

int main(int argc, char *argv[])
{
    // Exit code 2 marks wrong usage, kept apart from 1 for failed checks.
    if (argc != 3) {
        std::fprintf(stderr, "usage: libraries_probe <https URL> <CA bundle>\n");
        return 2;
    }
    // curl_global_init must run before any easy handle is created, and curl_global_cleanup only
    // after the last one is freed.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    check_sha256();
    check_ed25519();
    check_curl(argv[1], argv[2]);
    check_libzip();
    check_yaml();
    check_json();
    check_zlib();
    curl_global_cleanup();
    std::printf("libraries probe: %s\n", failures ? "failed" : "every check passed");
    return failures ? 1 : 0;
}
