// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/archive/zip_archive.h"

#include "vesk/engine/archive/member_path.h"
#include "vesk/platform/files.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace vesk::archive {

namespace {

// Real archives of the product hold tens of thousands of members at most; the cap bounds the
// memory of the pre-flight plan for a crafted central directory that claims billions.
constexpr zip_int64_t kMaxMembers = 1'000'000;
// Longer names cannot be created on any supported file system; refusing early gives a clear
// message instead of an error in the middle of an extraction.
constexpr std::size_t kMaxMemberNameLength = 4096;

} // namespace

// Reads of the held file through a window: libzip and the layout check read many small
// records (a local header, a few hundred compressed bytes) that lie close together, and a system
// call for each made an archive of 20 000 small members a third slower to extract. Large reads
// go straight to the file. One thread at a time.
class WindowedReader
{
public:
    WindowedReader(std::shared_ptr<platform::HeldFile> file, std::uint64_t size)
        : file_(std::move(file)), size_(size)
    { }

    std::uint64_t size() const { return size_; }

    // Up to `length` bytes at `offset` (fewer only at the end of the file), or -1.
    std::int64_t read_at(std::uint64_t offset, void *data, std::size_t length)
    {
        if (length >= kWindowSize)
            return file_->read_at(offset, data, length);
        if (offset < window_offset_ || offset + length > window_offset_ + window_.size()) {
            window_.resize(kWindowSize);
            const std::int64_t got = file_->read_at(offset, window_.data(), window_.size());
            if (got < 0) {
                window_.clear();
                return -1;
            }
            window_.resize(static_cast<std::size_t>(got));
            window_offset_ = offset;
        }
        const std::size_t available = static_cast<std::size_t>(
            std::min<std::uint64_t>(length, window_offset_ + window_.size() - offset));
        std::memcpy(data, window_.data() + (offset - window_offset_), available);
        return static_cast<std::int64_t>(available);
    }

private:
    static constexpr std::size_t kWindowSize = 64 * 1024;

    std::shared_ptr<platform::HeldFile> file_;
    std::uint64_t size_;
    std::string window_;
    std::uint64_t window_offset_ = 0;
};

namespace {

// libzip's view of the held file: it reads through the open file, never by path.
struct HeldSource
{
    std::shared_ptr<WindowedReader> reader;
    zip_uint64_t position = 0;
    zip_error_t error {};
};

zip_int64_t read_held_source(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *source = static_cast<HeldSource *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t size = source->reader->size();
        const zip_uint64_t left = source->position < size ? size - source->position : 0;
        const std::int64_t got = source->reader->read_at(
            source->position, data, static_cast<std::size_t>(std::min(length, left)));
        if (got < 0) {
            zip_error_set(&source->error, ZIP_ER_READ, EIO);
            return -1;
        }
        source->position += static_cast<zip_uint64_t>(got);
        return got;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) {
            zip_error_set(&source->error, ZIP_ER_INVAL, 0);
            return -1;
        }
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->size = source->reader->size();
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t position = zip_source_seek_compute_offset(
            source->position, source->reader->size(), data, length, &source->error);
        if (position < 0)
            return -1;
        source->position = static_cast<zip_uint64_t>(position);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(source->position);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

std::runtime_error zip_failure(zip_error_t &error)
{
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return std::runtime_error(text);
}

} // namespace

ZipArchive::ZipArchive(const std::shared_ptr<platform::HeldFile> &file)
{
    const std::optional<std::uint64_t> size = file->size();
    if (!size)
        throw std::runtime_error("cannot read the size of " + file->path());
    reader_ = std::make_shared<WindowedReader>(file, *size);
    auto *state = new HeldSource {reader_};
    zip_error_init(&state->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_function_create(read_held_source, state, &error);
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
        throw zip_failure(error);
    }
    handle_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!handle_) {
        zip_source_free(source);
        throw zip_failure(error);
    }
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive()
{
    if (handle_)
        zip_discard(handle_);
}

std::uint64_t ZipArchive::file_size() const
{
    return reader_->size();
}

zip_layout::ReadAt ZipArchive::reader() const
{
    return [reader = reader_](std::uint64_t offset, void *data, std::size_t size) {
        return reader->read_at(offset, data, size) == static_cast<std::int64_t>(size);
    };
}

zip_int64_t ZipArchive::member_count() const
{
    const zip_int64_t count = zip_get_num_entries(handle_, 0);
    if (count < 0)
        throw std::runtime_error(error_text());
    return count;
}

std::string ZipArchive::name(zip_uint64_t index, zip_flags_t encoding) const
{
    const char *raw = zip_get_name(handle_, index, encoding);
    if (!raw)
        throw std::runtime_error(error_text());
    return raw;
}

namespace {

// Where the members' data lies, read from the directory records: members that share or overlap
// their data, or run into the central directory, are refused. The records must describe the
// same members as libzip reads, or the check would be about another archive.
void check_member_layout(const ZipArchive &archive, const std::vector<PlannedMember> &members)
{
    const zip_layout::ReadAt reader = archive.reader();
    const zip_layout::Layout layout = zip_layout::read_layout(archive.file_size(), reader);
    if (layout.members.size() != members.size())
        throw std::runtime_error("the central directory does not list the archive's members");
    for (const PlannedMember &member : members) {
        const zip_layout::MemberRecord &record = layout.members[member.index];
        if (record.name != archive.name(member.index, ZIP_FL_ENC_RAW)
            || member.compressed_size != record.compressed_size
            || member.size != record.uncompressed_size)
            throw std::runtime_error("the central directory entry of \"" + record.name
                                     + "\" reads differently");
    }
    zip_layout::check_extents(layout, reader);
}

} // namespace

// Reads the central directory and checks the whole archive before a byte is written: names,
// collisions between members (ignoring case where the file system does), the sum of the
// declared sizes and where the members' data lies.
ExtractionPlan plan_extraction(const ZipArchive &archive, bool fold_case)
{
    const zip_int64_t count = archive.member_count();
    if (count > kMaxMembers)
        throw std::runtime_error("too many members (" + std::to_string(count) + ")");

    auto key_of = [fold_case](const std::string &relative) {
        return fold_case ? QString::fromStdString(relative).toCaseFolded().toStdString() : relative;
    };

    ExtractionPlan plan;
    plan.members.reserve(static_cast<std::size_t>(count));
    std::set<std::string> files;
    std::set<std::string> directories;

    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const std::string name = archive.name(index);
        if (name.size() > kMaxMemberNameLength)
            throw std::runtime_error("member name too long");

        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0)
            throw std::runtime_error(archive.error_text());
        PlannedMember member;
        member.index = index;
        member.attributes = member_attributes(archive.get(), index);
        member.is_directory = (!name.empty() && (name.back() == '/' || name.back() == '\\'))
            || member.attributes.unix_directory;
        member.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        if (stat.valid & ZIP_STAT_COMP_SIZE)
            member.compressed_size = stat.comp_size;

        ConfinedPath path = confined_path(name);
        if (path.refused())
            throw std::runtime_error(path.refusal);
        std::string joined;
        for (const std::string &component : path.components) {
            if (!joined.empty()) {
                directories.insert(key_of(joined));
                joined += '/';
            }
            joined += component;
        }
        member.components = std::move(path.components);
        if (!joined.empty()) {
            const std::string key = key_of(joined);
            if (member.is_directory) {
                directories.insert(key);
            } else {
                if (!files.insert(key).second)
                    throw std::runtime_error("two members extract to " + joined);
                plan.declared_total = zip_layout::add_checked(plan.declared_total, member.size,
                                                              "the members' declared sizes");
            }
        }
        plan.members.push_back(std::move(member));
    }
    for (const std::string &file : files) {
        if (directories.count(file))
            throw std::runtime_error("member " + file + " is both a file and a directory");
    }
    check_member_layout(archive, plan.members);
    return plan;
}

} // namespace vesk::archive
