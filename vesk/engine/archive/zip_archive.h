// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// An archive read only through its held file (never by path), and the plan of its extraction,
// made once from its central directory before a byte is written. Every archive is treated as
// hostile: member names are confined to the destination (member_path.h), the members' data may
// neither overlap nor reach the central directory (zip_layout.h), and the declared sizes are
// added with overflow checks.

#include "vesk/engine/archive/member_attributes.h"
#include "vesk/engine/archive/zip_layout.h"

#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vesk::platform {
class HeldFile;
}

namespace vesk::archive {

class WindowedReader;

class ZipArchive
{
public:
    // Throws std::runtime_error when the file is no archive libzip can open.
    explicit ZipArchive(const std::shared_ptr<platform::HeldFile> &file);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    zip_t *get() const { return handle_; }
    std::string error_text() const { return zip_strerror(handle_); }
    std::uint64_t file_size() const;
    zip_layout::ReadAt reader() const;
    zip_int64_t member_count() const;
    std::string name(zip_uint64_t index, zip_flags_t encoding = ZIP_FL_ENC_GUESS) const;

private:
    std::shared_ptr<WindowedReader> reader_;
    zip_t *handle_ = nullptr;
};

struct PlannedMember
{
    zip_uint64_t index = 0;
    std::vector<std::string> components; // empty: nothing to create
    bool is_directory = false;
    zip_uint64_t size = 0;
    std::optional<zip_uint64_t> compressed_size; // as libzip read it, when it did
    MemberAttributes attributes;
};

struct ExtractionPlan
{
    std::vector<PlannedMember> members;
    // Bytes the files will take, as declared; the free-space check trusts it and the copy stops
    // any member that writes more.
    std::uint64_t declared_total = 0;
};

// Reads the central directory and checks the whole archive before a byte is written: names,
// collisions between members (ignoring case where the file system does: fold_case), the sum of
// the declared sizes and where the members' data lies. Throws std::runtime_error naming the
// first fault.
ExtractionPlan plan_extraction(const ZipArchive &archive, bool fold_case);

// An archive opened and checked for extraction, for the system whose rules checked it.
struct PlannedArchive
{
    std::shared_ptr<platform::HeldFile> file;
    bool fold_case = false;
    std::unique_ptr<ZipArchive> archive;
    ExtractionPlan plan;
};

} // namespace vesk::archive
