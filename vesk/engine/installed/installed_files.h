// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The installed-file record: per component, the files that its archive put on disk, with their
// size, modification time and SHA-256. It lives in the configuration file under
// "installed_files" and is written with it in one replacement:
//
//   "installed_files": {"models": {"models/a.bin": {"size": 1048576,
//                                                   "mtime": 1781600000123456789,
//                                                   "sha256": "9f2c…"}, ...}, ...}
//
// Paths are relative to the folder the archive is extracted into, "/"-separated, as the
// extraction names them. An update trusts a recorded digest only while the file's size and
// modification time are still the recorded ones; a file changed since is treated as changed.

#include "vesk/engine/release/components.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

struct InstalledFile
{
    std::uint64_t size = 0;
    std::int64_t mtime = 0; // the file system's clock, in its own ticks
    std::string sha256;

    bool operator==(const InstalledFile &) const = default;
};

// By path relative to the component's destination.
using InstalledFiles = std::map<std::string, InstalledFile>;
// Digests known for paths relative to a destination (from the extraction or a manifest); the
// same type as the extractor's.
using KnownDigests = std::map<std::string, std::string>;

inline constexpr const char *INSTALLED_FILES_KEY = "installed_files";

// The key of a component in the record: its archive type ("models").
std::string installed_files_key(Component component);

// The component's record in a configuration; nullopt when there is none or it is malformed
// (then nothing is trusted).
std::optional<InstalledFiles> read_installed_files(const nlohmann::ordered_json &config,
                                                   Component component);
// The record of every component that a configuration holds well formed.
std::map<Component, InstalledFiles> read_all_installed_files(const nlohmann::ordered_json &config);
// Sets the component's record, replacing what was there.
void set_installed_files(nlohmann::ordered_json &config, Component component,
                         const InstalledFiles &files);

// Size and modification time of a regular file (not through a link); nullopt for anything else.
std::optional<InstalledFile> file_stamp(const std::filesystem::path &path);

// Whether the file at path is still as recorded (size and modification time).
bool still_as_recorded(const std::filesystem::path &path, const InstalledFile &recorded);

// The record of the files an archive put below destination (its file members' paths, as the
// extraction names them; never what else lies in the folders they share): each one's stamp, and
// its digest from `known` or else read from the file. A path that holds no regular file is left
// out. Throws std::runtime_error when a file cannot be read.
InstalledFiles record_installed_files(const std::filesystem::path &destination,
                                      const std::vector<std::string> &files,
                                      const KnownDigests &known);

// Where a recorded path lies below destination, when it is a plain path as an extraction names
// files (no "..", root or drive) and its folders there are folders, not links; nullopt
// otherwise: the record is read from a file that others may have written.
std::optional<std::filesystem::path> recorded_path(const std::filesystem::path &destination,
                                                   const std::string &name);

// The recorded paths that still hold what the installer put there: a recorded_path to a regular
// file of the recorded size and modification time. Whatever else is at a recorded path is not
// known to be the installer's and stays.
std::vector<std::string> recorded_files_in_place(const std::filesystem::path &destination,
                                                 const InstalledFiles &record);

// A recorded file that is not whole, and why ("missing", "not a regular file", "1024 bytes
// instead of 2048", "content changed").
struct DamagedFile
{
    std::string path; // as recorded
    std::string reason;

    bool operator==(const DamagedFile &) const = default;
};

// The recorded files below destination that are not as the installer wrote them: missing, not
// a regular file (a link, a folder), of another size, or with another SHA-256 (read from the
// file: a changed byte keeps the size and may keep the time). A file only touched (time
// changed, content the same) is whole. Changes nothing; a repair replaces what this names.
std::vector<DamagedFile> damaged_files(const std::filesystem::path &destination,
                                       const InstalledFiles &record);

} // namespace vesk
