// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Extraction routines of VeskBaseManager (the download is in download.cpp). Every archive is
// treated as hostile: member names are confined to the destination, links are never created,
// and an archive whose names, sizes or layout are unsafe is refused before anything is written.
// A downloaded archive is held open from its creation to the end of its extraction and read
// only through that open file (see vesk/platform/files.h).

#include "vesk/config/config.h"
#include "vesk/engine/archive/member_path.h"
#include "vesk/engine/archive/zip_layout.h"
#include "vesk/engine/flows/manager.h"
#include "vesk/platform/files.h"
#include "vesk/support/diagnostics.h"
#include "vesk/support/host_path.h"

#include <QStringList>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <system_error>

namespace vesk {

using engine_detail::last_path_component;
using engine_detail::print_line;

namespace fs = std::filesystem;

namespace archive_detail {

// Real archives of the product hold tens of thousands of members at most; the cap bounds the
// memory of the pre-flight plan for a crafted central directory that claims billions.
constexpr zip_int64_t kMaxMembers = 1'000'000;
// Longer names cannot be created on any supported file system; refusing early gives a clear
// message instead of an error in the middle of an extraction.
constexpr std::size_t kMaxMemberNameLength = 4096;
// Members are copied through a bounded buffer, never held in memory whole. A cancel is seen
// after each buffer, so one large member never holds it up.
constexpr std::size_t kCopyBufferSize = 256 * 1024;
// Pause after a completed extraction, for the GUI thread to catch up.
constexpr int kAfterTaskPauseMs = 100;
// File types of the Unix mode in a member's external attributes. They are the archive format's
// values, whatever the host's <sys/stat.h> says (Windows has no link type at all).
constexpr unsigned kUnixFileTypeMask = 0170000;
constexpr unsigned kUnixDirectory = 0040000;
constexpr unsigned kUnixSymbolicLink = 0120000;

bool is_case_insensitive_os(const QString &os_name)
{
    return os_name == QLatin1String("Windows") || os_name == QLatin1String("Darwin");
}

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

class ZipArchive
{
public:
    explicit ZipArchive(const std::shared_ptr<platform::HeldFile> &file)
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
    ~ZipArchive()
    {
        if (handle_)
            zip_discard(handle_);
    }
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    zip_t *get() const { return handle_; }
    std::string error_text() const { return zip_strerror(handle_); }
    std::uint64_t file_size() const { return reader_->size(); }
    zip_layout::ReadAt reader() const
    {
        return [reader = reader_](std::uint64_t offset, void *data, std::size_t size) {
            return reader->read_at(offset, data, size) == static_cast<std::int64_t>(size);
        };
    }

    zip_int64_t member_count() const
    {
        const zip_int64_t count = zip_get_num_entries(handle_, 0);
        if (count < 0)
            throw std::runtime_error(error_text());
        return count;
    }

    std::string name(zip_uint64_t index, zip_flags_t encoding = ZIP_FL_ENC_GUESS) const
    {
        const char *raw = zip_get_name(handle_, index, encoding);
        if (!raw)
            throw std::runtime_error(error_text());
        return raw;
    }

private:
    std::shared_ptr<WindowedReader> reader_;
    zip_t *handle_ = nullptr;
};

struct PlannedMember
{
    zip_uint64_t index = 0;
    std::vector<std::string> components; // empty: nothing to create
    bool is_directory = false;
    bool is_symlink = false;
    zip_uint64_t size = 0;
    std::optional<zip_uint64_t> compressed_size; // as libzip read it, when it did
    unsigned permissions = 0; // 0: leave the default
};

struct ExtractionPlan
{
    std::vector<PlannedMember> members;
    // Bytes the files will take, as declared; the free-space check trusts it and the copy stops
    // any member that writes more.
    std::uint64_t declared_total = 0;
};

std::uintmax_t default_free_space(const QString &destination)
{
    fs::path probe = host_path(destination);
    std::error_code error;
    // The destination may not exist yet; its nearest existing ancestor is on the same volume.
    while (!probe.empty() && !fs::exists(probe, error))
        probe = probe.has_parent_path() && probe.parent_path() != probe ? probe.parent_path()
                                                                        : fs::path();
    if (probe.empty())
        probe = fs::current_path();
    return fs::space(probe).available;
}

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

// Reads the central directory and checks the whole archive before a byte is written: names,
// collisions between members (ignoring case where the file system does), the sum of the
// declared sizes and where the members' data lies.
ExtractionPlan plan_extraction(const ZipArchive &archive, const QString &os_name)
{
    const zip_int64_t count = archive.member_count();
    if (count > kMaxMembers)
        throw std::runtime_error("too many members (" + std::to_string(count) + ")");

    const bool fold_case = is_case_insensitive_os(os_name);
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
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(archive.get(), index, 0, &opsys, &attributes);
        const unsigned unix_mode = opsys == ZIP_OPSYS_UNIX ? (attributes >> 16) : 0;

        PlannedMember member;
        member.index = index;
        member.is_directory = (!name.empty() && (name.back() == '/' || name.back() == '\\'))
            || (unix_mode & kUnixFileTypeMask) == kUnixDirectory;
        member.is_symlink = (unix_mode & kUnixFileTypeMask) == kUnixSymbolicLink;
        member.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        if (stat.valid & ZIP_STAT_COMP_SIZE)
            member.compressed_size = stat.comp_size;
        member.permissions = unix_mode & 0777;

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

// The mode a member gets: the archive's, as if the file had been created with it, so the
// process's file-creation mask still withholds what it withholds from every other file. Set-id
// and sticky bits never come along; the owner keeps reading and writing files and everything on
// folders, so later members and updates can still be written.
fs::perms member_mode(unsigned archive_mode, bool directory, unsigned creation_mask)
{
    const unsigned owner = directory ? 0700u : 0600u;
    return static_cast<fs::perms>(((archive_mode & 0777u) | owner) & ~creation_mask & 0777u);
}

fs::path target_of(const fs::path &destination, const PlannedMember &member)
{
    fs::path target = destination;
    for (const std::string &component : member.components)
        target /= host_path_from_utf8(component);
    return target;
}

// Leaves a member's copy when the run is cancelled; the half-written member is removed on the
// way out, like after any other failure, but nothing reports it as an error.
class ExtractionCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "the extraction was cancelled"; }
};

std::FILE *open_for_writing(const fs::path &path)
{
#if defined(_WIN32)
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

// `buffer` is the copy buffer, shared by all members of one extraction: clearing a fresh one
// for each of tens of thousands of small members would cost more than their contents.
void extract_member(const ZipArchive &archive, const PlannedMember &member,
                    const fs::path &destination, std::vector<char> &buffer, unsigned creation_mask,
                    const std::stop_token &cancel)
{
    if (member.components.empty())
        return;
    const fs::path target = target_of(destination, member);
    if (member.is_directory) {
        fs::create_directories(target);
        if (member.permissions != 0)
            fs::permissions(target, member_mode(member.permissions, true, creation_mask),
                            fs::perm_options::replace);
        return;
    }
    fs::create_directories(target.parent_path());
    // A link already at the target would redirect the write outside the destination.
    if (fs::is_symlink(fs::symlink_status(target)))
        fs::remove(target);

    zip_file_t *source = zip_fopen_index(archive.get(), member.index, 0);
    if (!source)
        throw std::runtime_error(archive.error_text());
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> source_guard(source, zip_fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> output(open_for_writing(target), std::fclose);
    if (!output)
        throw std::system_error(errno, std::generic_category(), utf8_path(target));
    try {
        zip_uint64_t written = 0;
        for (;;) {
            if (cancel.stop_requested())
                throw ExtractionCancelled();
            const zip_int64_t read = zip_fread(source, buffer.data(), buffer.size());
            if (read < 0)
                throw std::runtime_error(zip_file_strerror(source));
            if (read == 0)
                break;
            written += static_cast<zip_uint64_t>(read);
            // The free-space check trusted the declared size; a member may not outgrow it.
            if (written > member.size)
                throw std::runtime_error(utf8_path(target.filename()) + " is larger than declared");
            if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(read), output.get())
                != static_cast<std::size_t>(read))
                throw std::system_error(errno, std::generic_category(), utf8_path(target));
        }
        if (std::fclose(output.release()) != 0)
            throw std::system_error(errno, std::generic_category(), utf8_path(target));
    } catch (...) {
        // No half-written member stays behind.
        output.reset();
        std::error_code ignored;
        fs::remove(target, ignored);
        throw;
    }
    // A link member becomes a plain file holding the link text, with the default mode.
    if (member.permissions != 0 && !member.is_symlink)
        fs::permissions(target, member_mode(member.permissions, false, creation_mask),
                        fs::perm_options::replace);
}

} // namespace archive_detail

using namespace archive_detail;

// The checked plan of a held archive, made by the listing and used by the extraction that
// follows, so that the archive is read and checked once.
struct VeskBaseManager::PlannedArchive
{
    std::shared_ptr<platform::HeldFile> file;
    QString os_name;
    std::unique_ptr<ZipArchive> archive;
    ExtractionPlan plan;
};

QString zip_listing_text(const ZipListing &listing)
{
    QStringList members;
    for (const auto &[name, kind] : listing)
        members << QStringLiteral("'%1': '%2'").arg(name, kind);
    return QStringLiteral("{") + members.join(QStringLiteral(", ")) + QStringLiteral("}");
}

std::shared_ptr<platform::HeldFile> VeskBaseManager::archive_file(const QString &zip_path) const
{
    if (const auto held = held_archives_.find(zip_path); held != held_archives_.end())
        return held->second;
    std::string error;
    std::shared_ptr<platform::HeldFile> file
        = platform::HeldFile::open(zip_path.toStdString(), error);
    if (!file)
        throw std::runtime_error(error);
    return file;
}

void VeskBaseManager::release_archive(const QString &zip_path)
{
    planned_archives_.erase(zip_path);
    held_archives_.erase(zip_path);
}

std::shared_ptr<const VeskBaseManager::PlannedArchive> VeskBaseManager::plan_archive(
    const QString &zip_path) const
{
    const std::shared_ptr<platform::HeldFile> file = archive_file(zip_path);
    if (const auto planned = planned_archives_.find(zip_path); planned != planned_archives_.end()
        && planned->second->file == file && planned->second->os_name == os_name)
        return planned->second;
    auto planned = std::make_shared<PlannedArchive>();
    planned->file = file;
    planned->os_name = os_name;
    planned->archive = std::make_unique<ZipArchive>(file);
    planned->plan = plan_extraction(*planned->archive, os_name);
    // Only a held file is sure to be the same file when the extraction comes.
    if (held_archives_.count(zip_path))
        planned_archives_[zip_path] = planned;
    return planned;
}

std::optional<ZipListing> VeskBaseManager::get_zip_contents(const QString &zip_path) const
{
    try {
        // The listing drives the cleaning step: an archive the extraction would refuse deletes
        // nothing either. Names are as the extraction creates them, so cleaning never reaches
        // outside the destination (a member "/x" or "../x" names "x", not "" or "..").
        const std::shared_ptr<const PlannedArchive> planned = plan_archive(zip_path);
        ZipListing listing;
        auto put = [&listing](const QString &name, const QString &kind) {
            for (auto &entry : listing) {
                if (entry.first == name) {
                    entry.second = kind;
                    return;
                }
            }
            listing.emplace_back(name, kind);
        };
        for (const PlannedMember &member : planned->plan.members) {
            if (member.components.empty())
                continue;
            const bool nested = member.components.size() > 1;
            put(QString::fromStdString(member.components.front()),
                nested || member.is_directory ? QStringLiteral("dir") : QStringLiteral("file"));
        }
        return listing;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: An unexpected error occurred: ")
                   + QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

bool VeskBaseManager::clean_extract_path(const std::optional<ZipListing> &zip_json,
                                         const QString &extract_path) const
{
    try {
        if (!zip_json)
            throw std::runtime_error("no listing of the archive");
        for (const auto &[name, kind] : *zip_json) {
            const fs::path path = host_path(extract_path) / host_path(name);
            const fs::file_status status = fs::symlink_status(path);
            if (!fs::exists(status))
                continue;
            print_line("[INFO]: Deleting " + name + " from " + extract_path);
            // A link in the destination, or anywhere below an entry, is removed as a link: what
            // it points at is not the archive's to replace.
            if (const platform::Result removed = platform::remove_tree(utf8_path(path)); !removed)
                throw std::runtime_error(removed.error);
        }
        return true;
    } catch (const std::exception &error) {
        print_line(QStringLiteral("[ERROR]: An error occurred while trying to delete ")
                   + (zip_json ? zip_listing_text(*zip_json) : QStringLiteral("None")) + ": "
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

bool VeskBaseManager::decompress_zip(const QString &zip_path, const QString &extract_path,
                                     bool delete_archive)
{
    // Nothing in the destination is cleaned for an extraction that will not happen.
    if (is_cancelled()) {
        release_archive(zip_path);
        return false;
    }
    // Listing, cleaning and extraction read one and the same file, also when it was not
    // downloaded by this engine.
    if (!held_archives_.count(zip_path)) {
        std::string error;
        if (std::shared_ptr<platform::HeldFile> file
            = platform::HeldFile::open(zip_path.toStdString(), error))
            held_archives_[zip_path] = std::move(file);
    }
    const auto zip_json = get_zip_contents(zip_path);
    if (!zip_json)
        print_line(QStringLiteral("[ERROR]: Failed to get the zip contents."));
    if (!clean_extract_path(zip_json, extract_path))
        print_line(QStringLiteral("[ERROR]: Failed to clean the extract path."));
    if (os_name == QLatin1String("Darwin"))
        return decompress_zip_ditto(zip_path, extract_path, delete_archive);
    if (os_name == QLatin1String("Windows") || os_name == QLatin1String("Linux"))
        return decompress_zip_zipfile(zip_path, extract_path, delete_archive);
    release_archive(zip_path);
    print_line(QStringLiteral("[ERROR]: Unsupported operating system."));
    return false;
}

namespace {

// Ends the hold on an archive however its extraction ends; the file stays unless removed.
class ArchiveRelease
{
public:
    explicit ArchiveRelease(std::function<void()> release) : release_(std::move(release)) { }
    ~ArchiveRelease() { release_(); }
    ArchiveRelease(const ArchiveRelease &) = delete;
    ArchiveRelease &operator=(const ArchiveRelease &) = delete;

private:
    std::function<void()> release_;
};

void remove_archive(const std::shared_ptr<platform::HeldFile> &file)
{
    const platform::Result removed = file->remove();
    if (!removed)
        throw std::runtime_error(removed.error);
}

} // namespace

bool VeskBaseManager::decompress_zip_zipfile(const QString &zip_path, const QString &extract_path,
                                             bool delete_archive)
{
    const ArchiveRelease release([this, zip_path] { release_archive(zip_path); });
    try {
        std::shared_ptr<platform::HeldFile> file;
        {
            std::shared_ptr<const PlannedArchive> planned = plan_archive(zip_path);
            file = planned->file;
            const ZipArchive &archive = *planned->archive;
            const ExtractionPlan &plan = planned->plan;
            const std::uintmax_t free_space = free_space_probe_ ? free_space_probe_(extract_path)
                                                                : default_free_space(extract_path);
            if (plan.declared_total > free_space)
                throw std::runtime_error("the archive needs " + std::to_string(plan.declared_total)
                                         + " bytes, only " + std::to_string(free_space)
                                         + " are free at the destination");
            const int total_files = static_cast<int>(plan.members.size());
            set_progress(0, total_files);
            print_line("[INFO]: Extracting " + last_path_component(zip_path) + "...");
            const fs::path destination = host_path(extract_path);
            const unsigned creation_mask = platform::file_creation_mask();
            std::vector<char> buffer(kCopyBufferSize);
            for (int i = 0; i < total_files; ++i) {
                set_progress(i + 1, total_files);
                extract_member(archive, plan.members[static_cast<std::size_t>(i)], destination,
                               buffer, creation_mask, cancel_token());
                emit_update_task();
                emit_update_total();
                if (is_cancelled())
                    return false;
            }
        }
        if (delete_archive)
            remove_archive(file);
        emit_increase_total_step_counter();
        sleep_thread_for_ms(kAfterTaskPauseMs);
        return true;
    } catch (const ExtractionCancelled &) {
        return false; // the archive stays, and so do the members already extracted
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error extracting " + last_path_component(zip_path) + ": "
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

bool VeskBaseManager::decompress_zip_ditto(const QString &zip_path, const QString &extract_path,
                                           bool delete_archive)
{
    const ArchiveRelease release([this, zip_path] { release_archive(zip_path); });
    try {
        const auto ditto = platform_layer().find_program("ditto");
        if (!ditto) {
            print_line(QStringLiteral("[Error]: 'ditto' command-line utility not found. Cannot "
                                      "extract properly for macOS app."));
            return false;
        }
        print_line("[INFO]: Extracting " + last_path_component(zip_path) + "...");
        const platform::ProcessResult result = platform_layer().run_process(
            *ditto, {"-xk", "--rsrc", zip_path.toStdString(), extract_path.toStdString()});
        if (!result.started)
            throw std::runtime_error(result.error);
        if (result.exit_code != 0) {
            print_line("[ERROR]: " + QString::fromStdString(result.standard_output));
            print_line("[ERROR]: " + QString::fromStdString(result.standard_error));
            return false;
        }
        emit_update_task();
        emit_update_total();
        if (is_cancelled())
            return false;
        if (delete_archive) {
            if (const auto held = held_archives_.find(zip_path); held != held_archives_.end())
                remove_archive(held->second);
            else
                fs::remove(host_path(zip_path));
        }
        emit_increase_total_step_counter();
        const fs::path resource_forks = host_path(extract_path) / "__MACOSX";
        if (const platform::Result removed = platform::remove_tree(utf8_path(resource_forks));
            !removed)
            throw std::runtime_error(removed.error);
        return true;
    } catch (const std::exception &error) {
        print_line("[ERROR]: Error extracting " + last_path_component(zip_path) + ": "
                   + QString::fromUtf8(error.what()));
    }
    return false;
}

} // namespace vesk
