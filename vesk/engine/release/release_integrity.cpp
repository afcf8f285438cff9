// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/release/release_integrity.h"

#include "vesk/engine/release/release_signature.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <stdexcept>

namespace vesk::release {

namespace {

// Decimal digits only (no sign, no exponent, no hex), small enough for 64 bits.
std::uint64_t read_number(const YAML::Node &node, const std::string &what)
{
    if (!node.IsScalar())
        throw std::runtime_error(what + " is not a number");
    const std::string &text = node.Scalar();
    const bool digits_only = !text.empty() && text.size() <= 19
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits_only)
        throw std::runtime_error(what + " is not a plain decimal number: \"" + text + "\"");
    return std::stoull(text);
}

} // namespace

const ArchiveRecord *ReleaseIntegrity::find(const std::string &relative_path) const
{
    const auto found = archives.find(relative_path);
    return found == archives.end() ? nullptr : &found->second;
}

ReleaseIntegrity read_release_integrity(const YAML::Node &document)
{
    ReleaseIntegrity integrity;
    if (!document.IsMap())
        return integrity;
    const YAML::Node section = document[INTEGRITY_KEY];
    if (!section.IsDefined() || section.IsNull())
        return integrity;
    if (!section.IsMap())
        throw std::runtime_error(std::string(INTEGRITY_KEY) + " is not a mapping");

    if (const YAML::Node serial = section[SERIAL_KEY]; serial.IsDefined() && !serial.IsNull())
        integrity.serial = read_number(serial, SERIAL_KEY);

    const YAML::Node archives = section[ARCHIVES_KEY];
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
        entry.size = read_number(record[SIZE_KEY], "the size of " + path);
        const YAML::Node digest = record[SHA256_KEY];
        if (!digest.IsScalar() || !is_sha256_hex(digest.Scalar()))
            throw std::runtime_error("the SHA-256 of " + path + " is not 64 lower-case hex digits");
        entry.sha256 = digest.Scalar();
        integrity.archives[path] = std::move(entry);
    }
    return integrity;
}

void emit_release_integrity(YAML::Emitter &out, const ReleaseIntegrity &integrity)
{
    out << YAML::Key << INTEGRITY_KEY << YAML::Value << YAML::BeginMap;
    if (integrity.serial)
        out << YAML::Key << SERIAL_KEY << YAML::Value << *integrity.serial;
    out << YAML::Key << ARCHIVES_KEY << YAML::Value << YAML::BeginMap;
    for (const auto &[path, record] : integrity.archives) {
        out << YAML::Key << YAML::DoubleQuoted << path << YAML::Value << YAML::BeginMap;
        out << YAML::Key << SIZE_KEY << YAML::Value << record.size;
        out << YAML::Key << SHA256_KEY << YAML::Value << YAML::DoubleQuoted << record.sha256;
        out << YAML::EndMap;
    }
    out << YAML::EndMap << YAML::EndMap;
}

} // namespace vesk::release
