// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Phased rollout and withdrawn versions: what the signed versions file says about the offer of
// each version, beside the per-OS lists (which stay as they were) and the integrity records:
//
//   ROLLOUT:
//     LINUX:                        # the OS's key, as in the lists
//       "1.2.0":
//         PERCENT: 30               # share of installations offered it (0 to 100; absent: 100)
//         FRESH_INSTALLS: true      # a new installation takes it while the share is partial
//       "1.1.0":
//         WITHDRAWN: true           # offered to nobody, installed fresh by nobody
//
// Readers that know only the lists ignore the key (they never look at top-level keys other than
// their OS's and INTEGRITY): such an installer offers the last listed version to everybody, as
// it always did. A version without an entry is released to every installation.
//
// Each installation draws its bucket (0 to 99) once, from the system's random source, and keeps
// it in its configuration file; a version is offered to it when its bucket is below the
// version's share, so widening the share keeps every installation that had the offer.
//
// Versions are ordered by their place in the OS's list, which the publisher appends to: "above
// the installed version" means later in the list, whatever the version strings look like. No
// Qt; the release tool writes the section with the same code.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace YAML {
class Node;
class Emitter;
} // namespace YAML

namespace vesk::release {

inline constexpr const char *ROLLOUT_KEY = "ROLLOUT";
inline constexpr const char *PERCENT_KEY = "PERCENT";
inline constexpr const char *WITHDRAWN_KEY = "WITHDRAWN";
inline constexpr const char *FRESH_INSTALLS_KEY = "FRESH_INSTALLS";

// The number of buckets an installation draws from: a share of p percent offers a version to
// the buckets 0 to p - 1.
inline constexpr int kRolloutBuckets = 100;

struct VersionRollout
{
    std::optional<int> percent = std::nullopt; // none: 100
    bool withdrawn = false;
    bool fresh_installs = false; // installed fresh while the share is partial

    bool operator==(const VersionRollout &) const = default;
};

// The entries of one OS, by version.
struct ReleaseRollout
{
    std::map<std::string, VersionRollout> versions;

    // The entry of a version; null when it has none (released to every installation).
    const VersionRollout *find(const std::string &version) const;
    // Whether an installation in this bucket is offered the version.
    bool offers(const std::string &version, int bucket) const;
    // Whether a new installation takes the version.
    bool installs_fresh(const std::string &version) const;
    // Whether some version is offered to a part of the installations only: then the answer
    // depends on the bucket.
    bool has_partial_share() const;
};

// Every OS's entries, keyed like the lists ("LINUX").
using RolloutSection = std::map<std::string, ReleaseRollout>;

// The ROLLOUT section of a parsed versions file: empty when it has none. Throws
// std::runtime_error when it is there but malformed (not a mapping, a share that is not a whole
// number from 0 to 100, a flag that is not true or false). Keys it does not know inside a
// version's entry are ignored, so that a later publisher can add some.
RolloutSection read_release_rollout(const YAML::Node &document);

// Writes the section as the next key and value of a mapping being emitted; nothing when empty.
void emit_release_rollout(YAML::Emitter &out, const RolloutSection &rollout);

// A bucket from the system's random source (OpenSSL's generator, seeded by the OS), uniform over
// 0 to kRolloutBuckets - 1. Throws std::runtime_error when the generator fails.
int draw_rollout_bucket();
// Whether a stored value is a bucket.
bool is_rollout_bucket(std::int64_t value);

// The version an installation of `installed` in `bucket` should have, from a list (oldest
// first): the last version after the installed one in the list that is offered to the bucket
// and not withdrawn, else the installed one (nothing is offered; a withdrawn installed version
// stays, it is never replaced by a lower one). An installed version that the list does not hold
// (taken off the list by hand) gets the last offered version, as the update always did; none
// when nothing in the list is offered then.
std::optional<std::string> offered_version(const std::vector<std::string> &list,
                                           const std::string &installed, int bucket,
                                           const ReleaseRollout &rollout);

// The version a new installation takes: the last one released to every installation (or marked
// for fresh installs) and not withdrawn; none when the list has no such version.
std::optional<std::string> fresh_install_version(const std::vector<std::string> &list,
                                                 const ReleaseRollout &rollout);

} // namespace vesk::release
