// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/release/release_rollout.h"

#include <openssl/rand.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <stdexcept>

namespace vesk::release {

namespace {

// Only one to three ASCII digits reach std::stoi, so it never throws and never sees a sign, blank
// or exponent. "030" reads as 30, "100" passes, "101" and "-5" become -1 and throw. A non-scalar
// becomes empty text and is reported as "".
int read_percent(const YAML::Node &node, const std::string &version)
{
    const std::string text = node.IsScalar() ? node.Scalar() : std::string();
    const bool digits = !text.empty() && text.size() <= 3
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int percent = digits ? std::stoi(text) : -1;
    if (percent < 0 || percent > 100)
        throw std::runtime_error("the rollout share of " + version
                                 + " is not a whole number from 0 to 100: \"" + text + "\"");
    return percent;
}

// Only the exact lowercase words are accepted: "True", "yes" or "1" throw, naming the setting
// through what.
bool read_flag(const YAML::Node &node, const std::string &what)
{
    const std::string text = node.IsScalar() ? node.Scalar() : std::string();
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    throw std::runtime_error(what + " is not true or false: \"" + text + "\"");
}

// Each key is optional. An absent or null key keeps the default: no share, which means 100, and
// both flags false. Keys other than the three are never looked at.
VersionRollout read_entry(const YAML::Node &entry, const std::string &version)
{
    if (!entry.IsMap())
        throw std::runtime_error("the rollout entry of " + version + " is not a mapping");
    VersionRollout rollout;
    if (const YAML::Node percent = entry[PERCENT_KEY]; percent.IsDefined() && !percent.IsNull())
        rollout.percent = read_percent(percent, version);
    if (const YAML::Node withdrawn = entry[WITHDRAWN_KEY];
        withdrawn.IsDefined() && !withdrawn.IsNull())
        rollout.withdrawn = read_flag(withdrawn, "whether " + version + " is withdrawn");
    if (const YAML::Node fresh = entry[FRESH_INSTALLS_KEY]; fresh.IsDefined() && !fresh.IsNull())
        rollout.fresh_installs = read_flag(fresh, "whether new installations take " + version);
    return rollout;
}

} // namespace

// The pointer points into versions and stays valid only while that map is not changed.
const VersionRollout *ReleaseRollout::find(const std::string &version) const
{
    const auto found = versions.find(version);
    return found == versions.end() ? nullptr : &found->second;
}

// For example, a share of 30 offers buckets 0 to 29, so bucket 30 is refused. A share of 0 offers
// nobody, and withdrawn refuses every bucket whatever the share.
bool ReleaseRollout::offers(const std::string &version, int bucket) const
{
    const VersionRollout *entry = find(version);
    if (!entry)
        return true;
    return !entry->withdrawn && bucket < entry->percent.value_or(100);
}

// A full share, whether absent or 100, or the fresh flag is enough. Withdrawn overrides both.
bool ReleaseRollout::installs_fresh(const std::string &version) const
{
    const VersionRollout *entry = find(version);
    if (!entry)
        return true;
    return !entry->withdrawn && (entry->percent.value_or(100) >= 100 || entry->fresh_installs);
}

// Withdrawn entries are skipped because they give the same answer for every bucket. A share of 0
// counts as partial.
bool ReleaseRollout::has_partial_share() const
{
    return std::any_of(versions.begin(), versions.end(), [](const auto &entry) {
        return !entry.second.withdrawn && entry.second.percent.value_or(100) < 100;
    });
}

// A document that is not a mapping, or that has no ROLLOUT key or a null one, gives an empty
// section rather than an error.
RolloutSection read_release_rollout(const YAML::Node &document)
{
    RolloutSection rollout;
    if (!document.IsMap())
        return rollout;
    const YAML::Node section = document[ROLLOUT_KEY];
    if (!section.IsDefined() || section.IsNull())
        return rollout;
    if (!section.IsMap())
        throw std::runtime_error(std::string(ROLLOUT_KEY) + " is not a mapping");
    for (const auto &os : section) {
        if (!os.first.IsScalar())
            throw std::runtime_error(std::string(ROLLOUT_KEY) + " has a key that is not a name");
        // The OS gets an entry even when its value is null, so that entry is kept and is emitted
        // again as an empty mapping.
        ReleaseRollout &entries = rollout[os.first.Scalar()];
        if (os.second.IsNull())
            continue;
        if (!os.second.IsMap())
            throw std::runtime_error(std::string(ROLLOUT_KEY) + "/" + os.first.Scalar()
                                     + " is not a mapping");
        for (const auto &version : os.second) {
            if (!version.first.IsScalar())
                throw std::runtime_error("a rollout version is not a plain value");
            // Assignment means that a version listed twice under one OS keeps the later entry.
            entries.versions[version.first.Scalar()]
                = read_entry(version.second, version.first.Scalar());
        }
    }
    return rollout;
}

// Only a set share and true flags are written, so reading the output back gives entries that
// compare equal.
void emit_release_rollout(YAML::Emitter &out, const RolloutSection &rollout)
{
    if (rollout.empty())
        return;
    out << YAML::Key << ROLLOUT_KEY << YAML::Value << YAML::BeginMap;
    for (const auto &[os, entries] : rollout) {
        out << YAML::Key << os << YAML::Value << YAML::BeginMap;
        for (const auto &[version, entry] : entries.versions) {
            // Versions are quoted so that a key such as 1.10 reads back as text, not as a number.
            out << YAML::Key << YAML::DoubleQuoted << version << YAML::Value << YAML::BeginMap;
            if (entry.percent)
                out << YAML::Key << PERCENT_KEY << YAML::Value << *entry.percent;
            if (entry.withdrawn)
                out << YAML::Key << WITHDRAWN_KEY << YAML::Value << true;
            if (entry.fresh_installs)
                out << YAML::Key << FRESH_INSTALLS_KEY << YAML::Value << true;
            out << YAML::EndMap;
        }
        out << YAML::EndMap;
    }
    out << YAML::EndMap;
}

// Here kLimit is 256 / 100 * 100 = 200. Bytes 0 to 199 give each bucket exactly two byte values,
// and bytes 200 to 255 are drawn again.
int draw_rollout_bucket()
{
    // Rejection sampling: 256 is not a multiple of 100, so the bytes above the last whole
    // multiple would favour the low buckets.
    constexpr int kLimit = 256 / kRolloutBuckets * kRolloutBuckets;
    for (;;) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1)
            throw std::runtime_error("the system's random source gave no bytes");
        if (byte < kLimit)
            return byte % kRolloutBuckets;
    }
}

// The argument is 64-bit, so a stored value outside int's range is rejected without being narrowed
// first.
bool is_rollout_bucket(std::int64_t value)
{
    return value >= 0 && value < kRolloutBuckets;
}

// Example: list 1.0, 1.1, 1.2, installed 1.1, bucket 50, and 1.2 at 30 percent. 1.2 is refused, so
// 1.1 is returned.
std::optional<std::string> offered_version(const std::vector<std::string> &list,
                                           const std::string &installed, int bucket,
                                           const ReleaseRollout &rollout)
{
    // Searching in reverse finds the last occurrence of installed. The loop below stops before it,
    // so it sees only later entries.
    const auto place = std::find(list.rbegin(), list.rend(), installed);
    // The versions after the installed one, newest first; the whole list when it is not there.
    const auto newest_first_end = place == list.rend() ? list.rend() : place;
    for (auto version = list.rbegin(); version != newest_first_end; ++version) {
        if (rollout.offers(*version, bucket))
            return *version;
    }
    // The installed version is returned even when it is withdrawn or not offered to this bucket.
    if (place != list.rend())
        return installed;
    return std::nullopt;
}

// The list is scanned newest first, so the latest qualifying version wins. A withdrawn or
// partial-only tail is passed over for an older full release.
std::optional<std::string> fresh_install_version(const std::vector<std::string> &list,
                                                 const ReleaseRollout &rollout)
{
    for (auto version = list.rbegin(); version != list.rend(); ++version) {
        if (rollout.installs_fresh(*version))
            return *version;
    }
    return std::nullopt;
}

} // namespace vesk::release
