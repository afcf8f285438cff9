// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/installed/installed_files.h"

#include "vesk/engine/archive/member_path.h"
#include "vesk/engine/release/release_signature.h"
#include "vesk/support/host_path.h"

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace vesk {

namespace fs = std::filesystem;

namespace {

// Hashes the whole file in 1 MiB chunks. It throws std::runtime_error when the file cannot be
// opened or a read fails at the device level; record_installed_files lets that escape, while
// damaged_files reports it as "cannot be read".
std::string sha256_of(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + utf8_path(path));
    release::Sha256 hash;
    std::vector<char> buffer(1024 * 1024);
    // The last read stops short and sets eof, yet gcount still counts its bytes, so they are
    // hashed before the loop ends: 2.5 MiB is fed as 1, 1 and 0.5 MiB, and a file of exactly 1 MiB
    // ends with a zero-byte update.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        hash.update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Only badbit marks a read error; the eof and fail bits left by the final short read are the
    // normal end.
    if (in.bad())
        throw std::runtime_error("cannot read " + utf8_path(path));
    return hash.hex_digest();
}

} // namespace

std::string installed_files_key(Component component)
{
    return component_info(component).archive_type.toStdString();
}

std::optional<InstalledFiles> read_installed_files(const nlohmann::ordered_json &config,
                                                   Component component)
{
    const auto record = config.find(INSTALLED_FILES_KEY);
    if (record == config.end() || !record->is_object())
        return std::nullopt;
    const auto files = record->find(installed_files_key(component));
    if (files == record->end() || !files->is_object())
        return std::nullopt;
    InstalledFiles result;
    // One malformed entry discards the component's whole record, not just that file, so a partly
    // damaged record is never trusted.
    for (const auto &[name, entry] : files->items()) {
        if (!entry.is_object())
            return std::nullopt;
        const auto size = entry.find("size");
        const auto mtime = entry.find("mtime");
        const auto sha256 = entry.find("sha256");
        // size must be a non-negative integer, which nlohmann stores as unsigned, so 5 passes
        // while -5 and 5.0 fail; mtime may be any integer; sha256 must pass is_sha256_hex.
        if (size == entry.end() || !size->is_number_unsigned() || mtime == entry.end()
            || !mtime->is_number_integer() || sha256 == entry.end() || !sha256->is_string()
            || !release::is_sha256_hex(sha256->get_ref<const std::string &>()))
            return std::nullopt;
        result[name]
            = {size->get<std::uint64_t>(), mtime->get<std::int64_t>(), sha256->get<std::string>()};
    }
    return result;
}

std::map<Component, InstalledFiles> read_all_installed_files(const nlohmann::ordered_json &config)
{
    std::map<Component, InstalledFiles> records;
    // A component whose record is missing or malformed is simply absent from the map, so callers
    // cannot tell the two cases apart.
    for (const Component component :
         {Component::application, Component::models, Component::binaries}) {
        if (std::optional<InstalledFiles> files = read_installed_files(config, component))
            records[component] = std::move(*files);
    }
    return records;
}

void set_installed_files(nlohmann::ordered_json &config, Component component,
                         const InstalledFiles &files)
{
    // Entries are built fresh from files, so a file left out of files drops out of the record, and
    // an empty files leaves an empty object rather than no record.
    nlohmann::ordered_json entries = nlohmann::ordered_json::object();
    for (const auto &[name, file] : files)
        entries[name] = {{"size", file.size}, {"mtime", file.mtime}, {"sha256", file.sha256}};
    // A non-object "installed_files" member is replaced by an empty object, losing whatever it
    // held.
    if (!config.contains(INSTALLED_FILES_KEY) || !config[INSTALLED_FILES_KEY].is_object())
        config[INSTALLED_FILES_KEY] = nlohmann::ordered_json::object();
    config[INSTALLED_FILES_KEY][installed_files_key(component)] = std::move(entries);
}

std::optional<InstalledFile> file_stamp(const fs::path &path)
{
    std::error_code error;
    // symlink_status judges a link itself, not its target, so a link, a folder or a missing path
    // yields nullopt; the stamp's sha256 stays empty for callers to fill in.
    if (!fs::is_regular_file(fs::symlink_status(path, error)) || error)
        return std::nullopt;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error)
        return std::nullopt;
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error)
        return std::nullopt;
    // mtime is the file clock's raw tick count, comparable only with stamps taken the same way.
    return InstalledFile {static_cast<std::uint64_t>(size),
                          static_cast<std::int64_t>(time.time_since_epoch().count()),
                          {}};
}

bool still_as_recorded(const fs::path &path, const InstalledFile &recorded)
{
    const std::optional<InstalledFile> stamp = file_stamp(path);
    return stamp && stamp->size == recorded.size && stamp->mtime == recorded.mtime;
}

InstalledFiles record_installed_files(const fs::path &destination,
                                      const std::vector<std::string> &files,
                                      const KnownDigests &known)
{
    InstalledFiles record;
    for (const std::string &name : files) {
        const fs::path path = destination / host_path_from_utf8(name);
        std::optional<InstalledFile> stamp = file_stamp(path);
        if (!stamp)
            continue;
        const auto digest = known.find(name);
        // A digest from known saves reading the file again; otherwise the file is hashed, and a
        // read error throws out of the whole call, so no partial record is returned.
        stamp->sha256 = digest != known.end() ? digest->second : sha256_of(path);
        record[name] = std::move(*stamp);
    }
    return record;
}

std::optional<fs::path> recorded_path(const fs::path &destination, const std::string &name)
{
    const ConfinedPath confined = confined_path(name);
    std::string plain;
    for (const std::string &component : confined.components)
        plain += (plain.empty() ? "" : "/") + component;
    // The name rebuilt from confined_path's components must equal the original exactly, so any
    // name it would change or refuse is rejected, not normalized; "models/a.bin" passes only when
    // its components come back as "models" and "a.bin".
    if (confined.refused() || plain.empty() || plain != name)
        return std::nullopt;
    fs::path path = destination;
    for (std::size_t i = 0; i < confined.components.size(); ++i) {
        path /= host_path_from_utf8(confined.components[i]);
        std::error_code error;
        // Each folder on the way must be a real directory, not a link; the last component is left
        // to the callers, which stat it themselves.
        if (i + 1 < confined.components.size()
            && (!fs::is_directory(fs::symlink_status(path, error)) || error))
            return std::nullopt;
    }
    return path;
}

std::vector<std::string> recorded_files_in_place(const fs::path &destination,
                                                 const InstalledFiles &record)
{
    std::vector<std::string> in_place;
    for (const auto &[name, recorded] : record) {
        const std::optional<fs::path> path = recorded_path(destination, name);
        if (path && still_as_recorded(*path, recorded))
            in_place.push_back(name);
    }
    return in_place;
}

std::vector<DamagedFile> damaged_files(const fs::path &destination, const InstalledFiles &record)
{
    std::vector<DamagedFile> damaged;
    for (const auto &[name, recorded] : record) {
        const std::optional<fs::path> path = recorded_path(destination, name);
        std::error_code error;
        // Checks run cheapest first and give one reason per file; a path that recorded_path
        // refuses counts as "missing".
        if (!path || !fs::exists(fs::symlink_status(*path, error))) {
            damaged.push_back({name, "missing"});
            continue;
        }
        const std::optional<InstalledFile> stamp = file_stamp(*path);
        if (!stamp) {
            damaged.push_back({name, "not a regular file"});
            continue;
        }
        if (stamp->size != recorded.size) {
            damaged.push_back({name,
                               std::to_string(stamp->size) + " bytes instead of "
                                   + std::to_string(recorded.size)});
            continue;
        }
        // Only files of the recorded size are read; the time is not compared, so a merely touched
        // file whose digest matches passes.
        try {
            if (sha256_of(*path) != recorded.sha256)
                damaged.push_back({name, "content changed"});
        } catch (const std::exception &) {
            damaged.push_back({name, "cannot be read"});
        }
    }
    return damaged;
}

} // namespace vesk
