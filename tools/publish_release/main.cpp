// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary

// publish_release: adds one version of the product for one OS to a distribution tree, or makes
// a signing key pair for a new publisher.
//
//   publish_release --root <tree> --os Linux --version 1.0.0 --application <Pictoriva folder>
//                   --models <models folder> --installer <installer> [--license <md>]
//                   [--signing-key <private key PEM>]
//   publish_release --generate-key <private key PEM> --public-key <public key PEM>

#include "release_tree.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace {

void print_usage()
{
    std::fputs("usage: publish_release --root <tree> --os <Linux|Windows|Darwin> --version <v>\n"
               "                       [--application <folder>] [--models <folder>]\n"
               "                       [--installer <file>] [--license <markdown file>]\n"
               "                       [--signing-key <ed25519 private key, PEM>]\n"
               "       publish_release --generate-key <private key file> --public-key <file>\n",
               stderr);
}

int generate_key(const std::string &private_key_file, const std::string &public_key_file)
{
    try {
        vesk::release::generate_signing_key(private_key_file, public_key_file);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "publish_release: %s\n", error.what());
        return 1;
    }
    std::printf("private key (keep it secret, never commit it): %s\n"
                "public key (build the installer with -DPICTORIVA_RELEASE_PUBLIC_KEY=<file>): "
                "%s\n",
                private_key_file.c_str(), public_key_file.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    using vesk::release::PublishRequest;
    PublishRequest request;
    std::string os_name;
    std::optional<std::string> key_to_generate;
    std::optional<std::string> public_key_file;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            print_usage();
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "publish_release: %s needs a value\n", option.c_str());
            print_usage();
            return 2;
        }
        const std::string value = argv[++i];
        if (option == "--root")
            request.root = value;
        else if (option == "--os")
            os_name = value;
        else if (option == "--version")
            request.version = value;
        else if (option == "--application")
            request.application_folder = value;
        else if (option == "--models")
            request.models_folder = value;
        else if (option == "--installer")
            request.installer = value;
        else if (option == "--license")
            request.license_file = value;
        else if (option == "--signing-key")
            request.signing_key = value;
        else if (option == "--generate-key")
            key_to_generate = value;
        else if (option == "--public-key")
            public_key_file = value;
        else {
            std::fprintf(stderr, "publish_release: unknown option %s\n", option.c_str());
            print_usage();
            return 2;
        }
    }
    if (key_to_generate || public_key_file) {
        if (!key_to_generate || !public_key_file || argc != 5) {
            print_usage();
            return 2;
        }
        return generate_key(*key_to_generate, *public_key_file);
    }
    if (request.root.empty() || os_name.empty() || request.version.empty()) {
        print_usage();
        return 2;
    }
    auto os = vesk::release::TargetOs::from_name(os_name);
    if (!os) {
        std::fprintf(stderr, "publish_release: unknown OS \"%s\" (Linux, Windows, Darwin)\n",
                     os_name.c_str());
        return 2;
    }
    request.os = *os;
    request.on_waiting = [&request] {
        std::fprintf(stderr,
                     "publish_release: another publication into %s is running; waiting for it "
                     "to end\n",
                     request.root.c_str());
    };

    const vesk::release::PublishResult result = vesk::release::publish(request);
    if (!result) {
        std::fprintf(stderr, "publish_release: %s\n", result.error.c_str());
        return 1;
    }
    for (const auto &path : result.written)
        std::printf("published %s\n", path.c_str());
    std::printf("published %s %s into %s%s\n", os->name.c_str(), request.version.c_str(),
                request.root.c_str(), request.signing_key ? ", signed" : "");
    return 0;
}
