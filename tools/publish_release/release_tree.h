// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The distribution tree that the installer downloads from: "versions.yaml" at the top, the
// three archives of every version and OS below /application, /models and /binaries, and the
// licence text below /assets. A publication adds one version for one OS; it never rewrites an
// archive that is already published, and it lists the version only once its archives are
// complete, so a server that serves the tree while it is being published never offers a
// version it cannot deliver. Publications into one tree take turns: each holds an advisory
// lock on a file in the tree's root from its first read of versions.yaml to its last write, and
// every file is written under a temporary name of its own before it gets its final name.
//
// Every publication records the size and SHA-256 of the archives it writes, a serial one
// higher than the tree's last and the time until which the records are valid (the INTEGRITY
// section, vesk/engine/release/release_integrity.h). With a
// signing key it also writes "versions.yaml.sig", the detached ed25519 signature of the exact
// bytes of versions.yaml. A tree that is signed stays signed: a publication without the key is
// refused, and one with a key whose public half does not verify the present file is refused
// too (the file was changed outside the publisher, or the key is another publisher's).

#include "vesk/engine/release/release_naming.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesk::release {

// The operating systems a release can be made for, with the three spellings they have in the
// tree: the OS name ("Linux"), its key in versions.yaml ("LINUX") and the URL segment.
struct TargetOs
{
    std::string name; // "Windows", "Darwin" or "Linux"; also the URL segment
    std::string versions_key; // upper case
    std::string application_folder; // top-level folder of the application archive
    std::string executable; // inside application_folder
    std::vector<std::string> required_icons; // inside application_folder
    std::string installer_name; // top-level entry of the binaries archive

    // nullopt for an OS the installer does not know. Matching ignores letter case.
    static std::optional<TargetOs> from_name(const std::string &name);
};

// is_valid_version and ArchiveKind come with the naming rules that the installer shares.

// Path of an archive relative to the tree root, e.g. "application/1.0.0/Linux/qilm_1.0.0.zip".
std::string archive_relative_path(ArchiveKind kind, const std::string &version, const TargetOs &os);

inline constexpr const char *VERSIONS_FILE_NAME = "versions.yaml";
inline constexpr const char *SIGNATURE_FILE_NAME = "versions.yaml.sig";
inline constexpr const char *LICENSE_RELATIVE_PATH = "assets/qilm_license_agreement.md";
// The lock file in the tree's root; it stays there between publications.
inline constexpr const char *PUBLISH_LOCK_FILE_NAME = ".publish.lock";

struct PublishRequest
{
    std::filesystem::path root; // the distribution tree; created when missing
    TargetOs os;
    std::string version;
    // Each part is optional; at least one must be given. A part that is given is published
    // and its version appended to its list (APPLICATION, MODEL, BINARIES).
    std::optional<std::filesystem::path> application_folder; // becomes "Pictoriva/..."
    std::optional<std::filesystem::path> models_folder; // becomes "models/..."
    std::optional<std::filesystem::path> installer; // file (or .app folder) at the top level
    // The licence text to publish. Without it an existing licence stays and a missing one is
    // written from the built-in text.
    std::optional<std::filesystem::path> license_file;
    // The publisher's ed25519 private key (PEM): versions.yaml is signed with it.
    std::optional<std::filesystem::path> signing_key;
    // Called when another publication holds the tree, before this one waits for it to end.
    std::function<void()> on_waiting;
    // The signed records expire this many days after the publication (1 to 3650); the
    // publisher signs the tree again before then (resign).
    int valid_days = 90;
    // The time of the publication in seconds since 1970 (UTC); the system clock when not set.
    std::optional<std::int64_t> now;
    // The share of installations (0 to 100 percent) offered the version; none: every one.
    std::optional<int> rollout_percent;
    // While the share is partial, new installations take the version all the same.
    bool fresh_installs = false;
};

// Changes the offer of a version already published for an OS, without publishing anything:
// its rollout share (widened, or narrowed) or its withdrawal, which stops it from being offered
// or installed at all and cannot be taken back. Signed and serialled like a publication
// (ROLLOUT, vesk/engine/release/release_rollout.h).
struct OfferRequest
{
    std::filesystem::path root;
    TargetOs os;
    std::string version;
    std::optional<int> rollout_percent; // the new share
    bool fresh_installs = false; // with a partial share: new installations take it
    bool withdraw = false;
    std::optional<std::filesystem::path> signing_key;
    int valid_days = 90;
    std::optional<std::int64_t> now;
    std::function<void()> on_waiting;
};

// Signs the current release again with a fresh expiry and the next serial, without publishing
// a version: what a publisher runs regularly, so that installers never find the records
// expired while the release is current.
struct ResignRequest
{
    std::filesystem::path root;
    std::filesystem::path signing_key; // the key the tree is signed with now
    int valid_days = 90;
    std::optional<std::int64_t> now;
    std::function<void()> on_waiting;
};

struct PublishResult
{
    bool ok = false;
    std::string error; // one line, for the console
    std::vector<std::filesystem::path> written; // relative to the root, in writing order

    explicit operator bool() const { return ok; }
};

// Publishes one version. On failure versions.yaml is unchanged and the archives written by the
// failed call are removed again.
PublishResult publish(const PublishRequest &request);

// Changes the offer of a published version (OfferRequest). Refused, the tree unchanged, for a
// version the OS's lists do not hold, a share outside 0 to 100, a share for a withdrawn version,
// a request that changes nothing, or the signing rules of a publication.
PublishResult change_offer(const OfferRequest &request);

// Signs the tree's versions.yaml again (ResignRequest). Refused for a tree that is not signed,
// or signed with another key or changed since; the tree is then unchanged.
PublishResult resign(const ResignRequest &request);

// The licence text that a tree gets when no other is given.
std::string default_license_text();

// Makes a new ed25519 key pair for a publisher: the private key (mode 0600) and its public half,
// which is what an installer is built with (PICTORIVA_RELEASE_PUBLIC_KEY). Never overwrites a
// file. Throws std::runtime_error.
void generate_signing_key(const std::filesystem::path &private_key_file,
                          const std::filesystem::path &public_key_file);

} // namespace vesk::release
