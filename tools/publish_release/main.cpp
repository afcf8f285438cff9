// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary

// publish_release: adds one version of the product for one OS to a distribution tree.
//
//   publish_release --root <tree> --os Linux --version 1.0.0 --application <Pictoriva folder>
//                   --models <models folder> --installer <installer> [--license <md>]

#include "release_tree.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void print_usage()
{
    std::fputs("usage: publish_release --root <tree> --os <Linux|Windows|Darwin> --version <v>\n"
               "                       [--application <folder>] [--models <folder>]\n"
               "                       [--installer <file>] [--license <markdown file>]\n",
               stderr);
}

} // namespace

int main(int argc, char **argv)
{
    using vesk::release::PublishRequest;
    PublishRequest request;
    std::string os_name;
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
        else {
            std::fprintf(stderr, "publish_release: unknown option %s\n", option.c_str());
            print_usage();
            return 2;
        }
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
    std::printf("published %s %s into %s\n", os->name.c_str(), request.version.c_str(),
                request.root.c_str());
    return 0;
}
