// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/release/release_integrity.h"

#include "vesk/engine/release/release_signature.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace vesk::release {

namespace {

// Decimal digits only (no sign, no exponent, no hex), small enough for 64 bits.
std::uint64_t read_number(const YAML::Node &node, const std::string &what)
{
    // An undefined node is not a scalar either, so a missing SIZE is reported as "is not a
    // number".
    if (!node.IsScalar())
        throw std::runtime_error(what + " is not a number");
    const std::string &text = node.Scalar();
    // The largest 19-digit number, 9999999999999999999, is below 2^64 (about 1.8e19), so
    // std::stoull can neither overflow nor throw. Leading zeros are accepted, and "+", "-", "0x"
    // and "1e3" are all refused.
    const bool digits_only = !text.empty() && text.size() <= 19
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits_only)
        throw std::runtime_error(what + " is not a plain decimal number: \"" + text + "\"");
    return std::stoull(text);
}

constexpr std::int64_t kSecondsPerDay = 86400;
// Year 10000 starts here: beyond the four-digit years of the format.
constexpr std::int64_t kEndOfYear9999 = 253402300800;

} // namespace

std::string format_utc_time(std::int64_t seconds)
{
    using namespace std::chrono;
    // Clamping keeps the year to four digits and maps negative times to 1970-01-01T00:00:00Z.
    // Because seconds is never negative after this, the divisions below truncate correctly.
    seconds = std::clamp<std::int64_t>(seconds, 0, kEndOfYear9999 - 1);
    const sys_days day {days {seconds / kSecondsPerDay}};
    const year_month_day date {day};
    // For example, 86399 gives day 0 and 23:59:59, which is written as "1970-01-01T23:59:59Z".
    const std::int64_t in_day = seconds % kSecondsPerDay;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(in_day / 3600),
                  int(in_day / 60 % 60), int(in_day % 60));
    return text;
}

std::optional<std::int64_t> parse_utc_time(std::string_view text)
{
    // Exactly "YYYY-MM-DDTHH:MM:SSZ".
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    // Length and shape are checked first, so the digit arithmetic below only ever sees ASCII
    // digits.
    if (text.size() != shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i])
            return std::nullopt;
    }
    auto number = [&text](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    using namespace std::chrono;
    const year_month_day date {year {number(0, 4)}, month {unsigned(number(5, 2))},
                               day {unsigned(number(8, 2))}};
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // date.ok() rejects impossible dates such as February 30. Seconds stop at 59, so a leap second
    // is refused, and years before 1970 are refused too. For example, "1970-01-02T00:00:01Z"
    // returns 1 × 86400 + 1 = 86401.
    if (!date.ok() || int(date.year()) < 1970 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return std::int64_t {sys_days {date}.time_since_epoch().count()} * kSecondsPerDay + hour * 3600
        + minute * 60 + second;
}

std::optional<std::string> expiry_refusal(std::int64_t expires, std::int64_t system_now,
                                          std::int64_t build_time)
{
    // The later of the two clocks is used. For example, with expires 1000, system_now 500 and
    // build_time 2000, now is 2000: the file is refused, and the message adds the clock's reading.
    const std::int64_t now = std::max(system_now, build_time);
    // The expiry instant itself already counts as expired.
    if (now < expires)
        return std::nullopt;
    std::string reason = "expired at " + format_utc_time(expires) + " (now " + format_utc_time(now);
    if (system_now < build_time)
        reason
            += ", the time this installer was built: the clock says " + format_utc_time(system_now);
    return reason + ")";
}

const ArchiveRecord *ReleaseIntegrity::find(const std::string &relative_path) const
{
    const auto found = archives.find(relative_path);
    // The pointer points into `archives` and is valid only while this object is alive and its map
    // is not changed.
    return found == archives.end() ? nullptr : &found->second;
}

ReleaseIntegrity read_release_integrity(const YAML::Node &document)
{
    ReleaseIntegrity integrity;
    // A document without a mapping, or without the section, gives an empty integrity record rather
    // than an error, so older files still read.
    if (!document.IsMap())
        return integrity;
    const YAML::Node section = document[INTEGRITY_KEY];
    if (!section.IsDefined() || section.IsNull())
        return integrity;
    if (!section.IsMap())
        throw std::runtime_error(std::string(INTEGRITY_KEY) + " is not a mapping");

    if (const YAML::Node serial = section[SERIAL_KEY]; serial.IsDefined() && !serial.IsNull())
        integrity.serial = read_number(serial, SERIAL_KEY);
    if (const YAML::Node expires = section[EXPIRES_KEY]; expires.IsDefined() && !expires.IsNull()) {
        if (!expires.IsScalar())
            throw std::runtime_error(std::string(EXPIRES_KEY) + " is not a time");
        integrity.expires = parse_utc_time(expires.Scalar());
        if (!integrity.expires)
            throw std::runtime_error(std::string(EXPIRES_KEY)
                                     + " is not a UTC time of the form "
                                       "2027-03-17T08:00:00Z: \""
                                     + expires.Scalar() + "\"");
    }

    const YAML::Node archives = section[ARCHIVES_KEY];
    // A section with no ARCHIVES keeps the serial and expiry it has already read.
    if (!archives.IsDefined() || archives.IsNull())
        return integrity;
    if (!archives.IsMap())
        throw std::runtime_error(std::string(ARCHIVES_KEY) + " is not a mapping");
    for (const auto &member : archives) {
        if (!member.first.IsScalar())
            throw std::runtime_error("an archive path is not a plain value");
        const std::string path = member.first.Scalar();
        const YAML::Node &record = member.second;
        if (!record.IsMap())
            throw std::runtime_error("the record of " + path + " is not a mapping");
        ArchiveRecord entry;
        // SIZE and SHA256 are required in every record, while MANIFEST and UNCOMPRESSED_SIZE may
        // be absent or null.
        entry.size = read_number(record[SIZE_KEY], "the size of " + path);
        const YAML::Node digest = record[SHA256_KEY];
        if (!digest.IsScalar() || !is_sha256_hex(digest.Scalar()))
            throw std::runtime_error("the SHA-256 of " + path + " is not 64 lower-case hex digits");
        entry.sha256 = digest.Scalar();
        if (const YAML::Node manifest = record[MANIFEST_KEY];
            manifest.IsDefined() && !manifest.IsNull()) {
            if (!manifest.IsMap())
                throw std::runtime_error("the manifest record of " + path + " is not a mapping");
            FileRecord file;
            file.size = read_number(manifest[SIZE_KEY], "the manifest size of " + path);
            const YAML::Node manifest_digest = manifest[SHA256_KEY];
            if (!manifest_digest.IsScalar() || !is_sha256_hex(manifest_digest.Scalar()))
                throw std::runtime_error("the manifest SHA-256 of " + path
                                         + " is not 64 lower-case hex digits");
            file.sha256 = manifest_digest.Scalar();
            entry.manifest = std::move(file);
        }
        if (const YAML::Node uncompressed = record[UNCOMPRESSED_SIZE_KEY];
            uncompressed.IsDefined() && !uncompressed.IsNull())
            entry.uncompressed_size = read_number(uncompressed, "the uncompressed size of " + path);
        // A path seen again replaces the earlier record.
        integrity.archives[path] = std::move(entry);
    }
    return integrity;
}

void emit_release_integrity(YAML::Emitter &out, const ReleaseIntegrity &integrity)
{
    // Keys are written in a fixed order: SERIAL, EXPIRES, then ARCHIVES. The reader accepts them
    // in any order.
    out << YAML::Key << INTEGRITY_KEY << YAML::Value << YAML::BeginMap;
    if (integrity.serial)
        out << YAML::Key << SERIAL_KEY << YAML::Value << *integrity.serial;
    if (integrity.expires)
        out << YAML::Key << EXPIRES_KEY << YAML::Value << YAML::DoubleQuoted
            << format_utc_time(*integrity.expires);
    // ARCHIVES is always written, even as an empty mapping. Paths come out in the std::map's
    // sorted order.
    out << YAML::Key << ARCHIVES_KEY << YAML::Value << YAML::BeginMap;
    for (const auto &[path, record] : integrity.archives) {
        out << YAML::Key << YAML::DoubleQuoted << path << YAML::Value << YAML::BeginMap;
        out << YAML::Key << SIZE_KEY << YAML::Value << record.size;
        out << YAML::Key << SHA256_KEY << YAML::Value << YAML::DoubleQuoted << record.sha256;
        if (record.uncompressed_size)
            out << YAML::Key << UNCOMPRESSED_SIZE_KEY << YAML::Value << *record.uncompressed_size;
        if (record.manifest) {
            out << YAML::Key << MANIFEST_KEY << YAML::Value << YAML::BeginMap;
            out << YAML::Key << SIZE_KEY << YAML::Value << record.manifest->size;
            out << YAML::Key << SHA256_KEY << YAML::Value << YAML::DoubleQuoted
                << record.manifest->sha256;
            out << YAML::EndMap;
        }
        out << YAML::EndMap;
    }
    // The first EndMap closes ARCHIVES and the second closes INTEGRITY.
    out << YAML::EndMap << YAML::EndMap;
}

} // namespace vesk::release
