// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Real archives made on the fly with libzip, member by member; no Qt, so the Windows tree's
// tests use them too.

#include <zip.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk::test {

struct ZipMember
{
    std::string name;
    std::string content;
    unsigned unix_mode = 0; // with the file type bits; 0: none recorded
    bool stored = false; // kept as is instead of deflated
    std::optional<std::time_t> modified = std::nullopt; // none: when the archive was written
};

inline ZipMember directory_member(std::string name)
{
    return {std::move(name), {}, 0};
}

// Builds a real archive with libzip.
inline void make_zip(const std::filesystem::path &path, const std::vector<ZipMember> &members)
{
    std::filesystem::create_directories(path.parent_path());
    int error = 0;
    zip_t *archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create " + path.string());
    for (const ZipMember &member : members) {
        zip_int64_t index = -1;
        if (!member.name.empty() && member.name.back() == '/') {
            index = zip_dir_add(archive, member.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t *source
                = zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
            index = zip_file_add(archive, member.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0)
            throw std::runtime_error(std::string("zip: ") + zip_strerror(archive));
        if (member.stored)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (member.unix_mode != 0)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(member.unix_mode) << 16);
        if (member.modified)
            zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), *member.modified, 0);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error(std::string("zip close: ") + zip_strerror(archive));
}

} // namespace vesk::test
