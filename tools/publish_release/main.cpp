// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary

// publish_release: adds one version of the product for one OS to a distribution tree, or makes
// a signing key pair for a new publisher.
//
//   publish_release --root <tree> --os Linux --version 1.0.0 --application <Pictoriva folder>
//                   --models <models folder> --installer <installer> [--license <md>]
//                   [--signing-key <private key PEM>] [--valid-days <days>]
//                   [--rollout <percent> [--fresh-installs]]
//   publish_release --root <tree> --os Linux --version 1.0.0 --rollout <percent>
//                   [--fresh-installs] [--signing-key <private key PEM>] [--valid-days <days>]
//   publish_release --root <tree> --os Linux --withdraw 1.0.0 [--signing-key ...]
//   publish_release --resign --root <tree> --signing-key <private key PEM> [--valid-days <days>]
//   publish_release --generate-key <private key PEM> --public-key <public key PEM>

#include "release_tree.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

// Prints to stderr in every case, including for --help, which still exits with status 0.
void print_usage()
{
    std::fputs(
        "usage: publish_release --root <tree> --os <Linux|Windows|Darwin> --version <v>\n"
        "                       [--application <folder>] [--models <folder>]\n"
        "                       [--installer <file>] [--license <markdown file>]\n"
        "                       [--signing-key <ed25519 private key, PEM>]\n"
        "                       [--valid-days <days the signed records stay valid, 90>]\n"
        "                       [--rollout <percent of installations offered it>\n"
        "                        [--fresh-installs]]\n"
        "       publish_release --root <tree> --os <os> --version <v> --rollout <percent>\n"
        "                       [--fresh-installs] [--signing-key <key>] [--valid-days <d>]\n"
        "       publish_release --root <tree> --os <os> --withdraw <v>\n"
        "                       [--signing-key <key>] [--valid-days <days>]\n"
        "       publish_release --resign --root <tree> --signing-key <private key>\n"
        "                       [--valid-days <days>]\n"
        "       publish_release --generate-key <private key file> --public-key <file>\n",
        stderr);
}

int generate_key(const std::string &private_key_file, const std::string &public_key_file)
{
    try {
        // Throws, rather than overwriting, when either file already exists; if the public key
        // cannot be written, the private key just created is removed again.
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

// A positive decimal number of days; the publisher checks the range.
std::optional<int> parse_days(const std::string &text)
{
    // At most six digits, so std::stoi cannot overflow. Leading zeros are accepted ("007" gives
    // 7), and "0" passes here: expiry_after in the publisher refuses anything outside 1 to 3650.
    if (text.empty() || text.size() > 6
        || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

// What a publication prints while another one holds the tree.
std::function<void()> waiting_notice(const std::filesystem::path &root)
{
    // Captures root by value, so the notice stays valid after this returns. TreeLock calls it only
    // when its non-blocking flock finds the lock taken, just before it blocks.
    return [root] {
        std::fprintf(stderr,
                     "publish_release: another publication into %s is running; waiting for it "
                     "to end\n",
                     root.c_str());
    };
}

int failed(const vesk::release::PublishResult &result)
{
    std::fprintf(stderr, "publish_release: %s\n", result.error.c_str());
    return 1;
}

// Dereferences signing_key without a check; run_resign only gets here after confirming it is set.
// The valid_days printed is the request's value, which --valid-days may have left at its default.
int sign_again(const vesk::release::PublishRequest &publish)
{
    vesk::release::ResignRequest request;
    request.root = publish.root;
    // resign reads the key file itself and refuses an unsigned tree, so only the path is passed
    // on.
    request.signing_key = *publish.signing_key;
    request.valid_days = publish.valid_days;
    request.on_waiting = waiting_notice(request.root);
    const vesk::release::PublishResult result = vesk::release::resign(request);
    if (!result)
        return failed(result);
    std::printf("signed %s again, valid for %d days\n", request.root.c_str(), request.valid_days);
    return 0;
}

// What the command line asks for.
struct Options
{
    vesk::release::PublishRequest request;
    // Kept as text and turned into a TargetOs only after the mode is chosen, because
    // --generate-key and --resign must not name an OS.
    std::string os_name;
    std::optional<std::string> key_to_generate;
    std::optional<std::string> public_key_file;
    // Set by --withdraw; it also makes main choose run_offer_change.
    std::optional<std::string> withdraw; // the version
    bool resign = false;
};

// A share in percent: a whole number; the publisher checks the range.
std::optional<int> parse_percent(const std::string &text)
{
    // Three digits at most: "1000" is refused here with the percentage message, while "101" to
    // "999" pass and are refused later by check_share.
    if (text.empty() || text.size() > 3
        || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

// Takes one option and its value; the exit status when the value is not one.
std::optional<int> take_option(Options &options, const std::string &option,
                               const std::string &value)
{
    // Returns nullopt when the option was taken and 2 otherwise. A repeated option overwrites the
    // earlier one, so "--root a --root b" publishes into b.
    vesk::release::PublishRequest &request = options.request;
    if (option == "--root")
        request.root = value;
    else if (option == "--os")
        options.os_name = value;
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
    else if (option == "--valid-days") {
        const std::optional<int> days = parse_days(value);
        if (!days) {
            std::fprintf(stderr, "publish_release: --valid-days needs a number of days\n");
            return 2;
        }
        request.valid_days = *days;
    } else if (option == "--rollout") {
        const std::optional<int> percent = parse_percent(value);
        if (!percent) {
            std::fprintf(stderr, "publish_release: --rollout needs a percentage (0 to 100)\n");
            return 2;
        }
        request.rollout_percent = *percent;
    } else if (option == "--withdraw")
        options.withdraw = value;
    else if (option == "--generate-key")
        options.key_to_generate = value;
    else if (option == "--public-key")
        options.public_key_file = value;
    else {
        std::fprintf(stderr, "publish_release: unknown option %s\n", option.c_str());
        print_usage();
        return 2;
    }
    return std::nullopt;
}

// Reads the command line into options; the exit status when the run ends here (help, an
// error).
std::optional<int> parse_options(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Help ends the run only when reached; an error in an earlier option has already returned
        // 2.
        if (option == "--help" || option == "-h") {
            print_usage();
            return 0;
        }
        // --resign and --fresh-installs take no value, so they are handled before the check that
        // consumes argv[i + 1].
        if (option == "--resign") {
            options.resign = true;
            continue;
        }
        if (option == "--fresh-installs") {
            options.request.fresh_installs = true;
            continue;
        }
        // Only a missing last value is caught. A following option is taken as the value, so
        // "--root --os" sets the root to "--os".
        if (i + 1 >= argc) {
            std::fprintf(stderr, "publish_release: %s needs a value\n", option.c_str());
            print_usage();
            return 2;
        }
        // The pre-increment skips the consumed value on the next pass.
        if (const std::optional<int> status = take_option(options, option, argv[++i]))
            return status;
    }
    return std::nullopt;
}

int run_resign(const Options &options)
{
    const vesk::release::PublishRequest &request = options.request;
    // Resigning accepts only --root, --signing-key and --valid-days; any other field that is set
    // gives usage and status 2. valid_days cannot be checked this way because it is a plain int.
    if (request.root.empty() || !request.signing_key || !options.os_name.empty()
        || !request.version.empty() || request.application_folder || request.models_folder
        || request.installer || request.license_file || request.rollout_percent
        || request.fresh_installs || options.withdraw) {
        print_usage();
        return 2;
    }
    return sign_again(request);
}

std::optional<vesk::release::TargetOs> target_os(const std::string &name)
{
    // from_name compares upper-cased text, so "linux" and "LINUX" both select Linux.
    auto os = vesk::release::TargetOs::from_name(name);
    if (!os)
        std::fprintf(stderr, "publish_release: unknown OS \"%s\" (Linux, Windows, Darwin)\n",
                     name.c_str());
    return os;
}

// --withdraw, or --rollout for a version that is published already (no part given).
int run_offer_change(const Options &options)
{
    const vesk::release::PublishRequest &publish = options.request;
    vesk::release::OfferRequest request;
    request.root = publish.root;
    // The version comes from --withdraw when it is given, otherwise from --version; giving both
    // counts as both_versions and is refused below.
    request.version = options.withdraw ? *options.withdraw : publish.version;
    request.rollout_percent = publish.rollout_percent;
    request.fresh_installs = publish.fresh_installs;
    request.withdraw = options.withdraw.has_value();
    request.signing_key = publish.signing_key;
    request.valid_days = publish.valid_days;
    const bool both_versions = options.withdraw && !publish.version.empty();
    // Withdrawing together with a share or --fresh-installs is refused, and so is a licence,
    // because no archive is written here. An empty version covers a --rollout that arrived without
    // --version.
    if (request.root.empty() || options.os_name.empty() || request.version.empty() || both_versions
        || (options.withdraw && (publish.rollout_percent || publish.fresh_installs))
        || publish.license_file) {
        print_usage();
        return 2;
    }
    const auto os = target_os(options.os_name);
    if (!os)
        return 2;
    request.os = *os;
    request.on_waiting = waiting_notice(request.root);
    const vesk::release::PublishResult result = vesk::release::change_offer(request);
    if (!result)
        return failed(result);
    // The signing key is optional here; change_offer itself throws when the tree is signed and no
    // key is given.
    const char *signed_text = request.signing_key ? ", signed" : "";
    if (request.withdraw)
        std::printf("withdrew %s %s in %s%s\n", os->name.c_str(), request.version.c_str(),
                    request.root.c_str(), signed_text);
    else
        std::printf("%s %s is offered to %d %% of the installations in %s%s\n", os->name.c_str(),
                    request.version.c_str(), *request.rollout_percent, request.root.c_str(),
                    signed_text);
    return 0;
}

int run_publish(Options &options)
{
    vesk::release::PublishRequest &request = options.request;
    // --fresh-installs only means something together with a share. A request that names no part
    // reaches publish and fails there with "nothing to publish".
    if (request.root.empty() || options.os_name.empty() || request.version.empty()
        || (request.fresh_installs && !request.rollout_percent)) {
        print_usage();
        return 2;
    }
    auto os = target_os(options.os_name);
    if (!os)
        return 2;
    request.os = *os;
    request.on_waiting = waiting_notice(request.root);

    const vesk::release::PublishResult result = vesk::release::publish(request);
    if (!result)
        return failed(result);
    // Relative paths in publication order: each part's manifest then its archive, the licence when
    // it was written, then the signature (when signed) and versions.yaml.
    for (const auto &path : result.written)
        std::printf("published %s\n", path.c_str());
    std::printf("published %s %s into %s%s\n", os->name.c_str(), request.version.c_str(),
                request.root.c_str(), request.signing_key ? ", signed" : "");
    // A share of 100 is accepted but stores no rollout entry in the tree; it is still reported
    // here as 100 %.
    if (request.rollout_percent)
        std::printf("offered to %d %% of the installations%s\n", *request.rollout_percent,
                    request.fresh_installs ? " and to new installations" : "");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (const std::optional<int> status = parse_options(argc, argv, options))
        return *status;
    if (options.key_to_generate || options.public_key_file) {
        // Exactly five arguments: the program plus the two option/value pairs. Adding anything
        // else, such as "--root t" (argc 7), gives usage and status 2.
        if (!options.key_to_generate || !options.public_key_file || argc != 5) {
            print_usage();
            return 2;
        }
        return generate_key(*options.key_to_generate, *options.public_key_file);
    }
    // --resign is checked before --withdraw and --rollout, and run_resign refuses those when they
    // are present.
    if (options.resign)
        return run_resign(options);
    const vesk::release::PublishRequest &request = options.request;
    // Decides what --rollout means. Without a part it changes the share of a version that is
    // already published; with a part, the share is set while that version is published.
    const bool parts_given
        = request.application_folder || request.models_folder || request.installer;
    if (options.withdraw || (request.rollout_percent && !parts_given))
        return run_offer_change(options);
    // Anything else is a new publication; version, OS and root are checked there.
    return run_publish(options);
}
