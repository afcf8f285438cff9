// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/archive/extractor.h"

#include "vesk/engine/archive/sha256.h"
#include "vesk/platform/files.h"
#include "vesk/support/host_path.h"

#include <QStringList>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <system_error>

namespace vesk {

using archive::ExtractionPlan;
using archive::PlannedArchive;
using archive::PlannedMember;
using archive::ZipArchive;

namespace fs = std::filesystem;

namespace {

// Members are copied through a bounded buffer, never held in memory whole. A cancel is seen
// after each buffer, so one large member never holds it up.
constexpr std::size_t kCopyBufferSize = 256 * 1024;
// Pause after a completed extraction, for the GUI thread to catch up.
constexpr std::chrono::milliseconds kAfterTaskPause {100};

// Names equal ignoring case are one file there.
bool is_case_insensitive(TargetOs os)
{
    return os == TargetOs::Windows || os == TargetOs::Darwin;
}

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

fs::path target_of(const fs::path &destination, const PlannedMember &member)
{
    fs::path target = destination;
    for (const std::string &component : member.components)
        target /= host_path_from_utf8(component);
    return target;
}

// The destination has less free space than the archive declares.
class NotEnoughSpace : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Whether an extraction's error says that the destination's disk is full.
bool is_out_of_space(const std::exception &error)
{
    if (dynamic_cast<const NotEnoughSpace *>(&error))
        return true;
    if (const auto *system = dynamic_cast<const std::system_error *>(&error))
        return platform::is_disk_full(system->code());
    return false;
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
// for each of tens of thousands of small members would cost more than their contents. The
// SHA-256 of a file member's bytes goes into `digests`, by its path below the destination.
void extract_member(const ZipArchive &archive, const PlannedMember &member,
                    const fs::path &destination, std::vector<char> &buffer, unsigned creation_mask,
                    const std::stop_token &cancel, KnownDigests &digests)
{
    if (member.components.empty())
        return;
    const fs::path target = target_of(destination, member);
    if (member.is_directory) {
        fs::create_directories(target);
        archive::apply_member_attributes(target, member.attributes, true, creation_mask);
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
    archive::Sha256 hash;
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
            hash.update(buffer.data(), static_cast<std::size_t>(read));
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
    std::string path;
    for (const std::string &component : member.components)
        path += (path.empty() ? "" : "/") + component;
    digests[path] = hash.hex_digest();
    // A link member becomes a plain file holding the link text, with the default mode.
    archive::apply_member_attributes(target, member.attributes, false, creation_mask);
}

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

QString zip_listing_text(const ZipListing &listing)
{
    QStringList members;
    for (const auto &[name, kind] : listing)
        members << QStringLiteral("'%1': '%2'")
                       .arg(name,
                            kind == EntryKind::folder ? QStringLiteral("dir")
                                                      : QStringLiteral("file"));
    return QStringLiteral("{") + members.join(QStringLiteral(", ")) + QStringLiteral("}");
}

Extractor::Extractor(TargetOs os, RunControl &control, DiagnosticSink &diagnostics,
                     ArchiveStore &archives, platform::Platform &platform,
                     FreeSpaceProbe free_space)
    : os_(os)
    , control_(control)
    , diagnostics_(diagnostics)
    , archives_(archives)
    , platform_(platform)
    , free_space_(std::move(free_space))
{ }

std::shared_ptr<platform::HeldFile> Extractor::archive_file(const QString &zip_path) const
{
    if (std::shared_ptr<platform::HeldFile> held = archives_.held(zip_path))
        return held;
    std::string error;
    std::shared_ptr<platform::HeldFile> file
        = platform::HeldFile::open(zip_path.toStdString(), error);
    if (!file)
        throw std::runtime_error(error);
    return file;
}

std::shared_ptr<const PlannedArchive> Extractor::plan_archive(const QString &zip_path) const
{
    const std::shared_ptr<platform::HeldFile> file = archive_file(zip_path);
    const bool fold_case = is_case_insensitive(os_);
    if (const std::shared_ptr<const PlannedArchive> planned = archives_.plan(zip_path);
        planned && planned->file == file && planned->fold_case == fold_case)
        return planned;
    auto planned = std::make_shared<PlannedArchive>();
    planned->file = file;
    planned->fold_case = fold_case;
    planned->archive = std::make_unique<ZipArchive>(file);
    planned->plan = plan_extraction(*planned->archive, fold_case);
    // Only a held file is sure to be the same file when the extraction comes.
    if (archives_.held(zip_path))
        archives_.keep_plan(zip_path, planned);
    return planned;
}

// The error line of an archive that cannot be listed, and the failure that says why.
Failure Extractor::unreadable(const std::exception &error) const
{
    const QString reason = QString::fromUtf8(error.what());
    diagnostics_.error(QStringLiteral("An unexpected error occurred: ") + reason);
    return Failure {{}, reason};
}

Outcome<ZipListing> Extractor::listing(const QString &zip_path) const
{
    try {
        // The listing drives the cleaning step: an archive the extraction would refuse deletes
        // nothing either. Names are as the extraction creates them, so cleaning never reaches
        // outside the destination (a member "/x" or "../x" names "x", not "" or "..").
        const std::shared_ptr<const PlannedArchive> planned = plan_archive(zip_path);
        ZipListing listing;
        auto put = [&listing](const QString &name, EntryKind kind) {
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
                nested || member.is_directory ? EntryKind::folder : EntryKind::file);
        }
        return listing;
    } catch (const std::exception &error) {
        return unreadable(error);
    }
}

Outcome<std::vector<MemberPath>> Extractor::member_paths(const QString &zip_path) const
{
    try {
        const std::shared_ptr<const PlannedArchive> planned = plan_archive(zip_path);
        std::vector<MemberPath> paths;
        for (const PlannedMember &member : planned->plan.members) {
            if (member.components.empty())
                continue;
            std::string path;
            for (const std::string &component : member.components)
                path += (path.empty() ? "" : "/") + component;
            paths.push_back({std::move(path), member.is_directory});
        }
        return paths;
    } catch (const std::exception &error) {
        return unreadable(error);
    }
}

Outcome<> Extractor::clean(const ZipListing &zip_json, const QString &extract_path) const
{
    try {
        for (const auto &[name, kind] : zip_json) {
            const fs::path path = host_path(extract_path) / host_path(name);
            const fs::file_status status = fs::symlink_status(path);
            if (!fs::exists(status))
                continue;
            diagnostics_.info("Deleting " + name + " from " + extract_path);
            // A link in the destination, or anywhere below an entry, is removed as a link: what
            // it points at is not the archive's to replace.
            if (const platform::Result removed = platform::remove_tree(utf8_path(path)); !removed)
                throw std::runtime_error(removed.error);
        }
        return done();
    } catch (const std::exception &error) {
        const QString reason = QString::fromUtf8(error.what());
        diagnostics_.error(QStringLiteral("An error occurred while trying to delete ")
                           + zip_listing_text(zip_json) + ": " + reason);
        return Failure {{}, reason};
    }
}

Outcome<Extracted> Extractor::extract(const QString &zip_path, const QString &extract_path,
                                      bool delete_archive, RunEvents &events,
                                      Cleaning cleaning) const
{
    // Nothing in the destination is cleaned for an extraction that will not happen.
    if (control_.is_cancelled()) {
        archives_.release(zip_path);
        return Failure {};
    }
    // Listing, cleaning and extraction read one and the same file, also when it was not
    // downloaded by this engine.
    if (!archives_.held(zip_path)) {
        std::string error;
        if (std::shared_ptr<platform::HeldFile> file
            = platform::HeldFile::open(zip_path.toStdString(), error))
            archives_.hold(zip_path, std::move(file));
    }
    if (cleaning == Cleaning::top_level_entries) {
        // Cleaning's failures only warn: the extraction below refuses an unreadable archive.
        if (const Outcome<ZipListing> zip_json = listing(zip_path); !zip_json) {
            diagnostics_.error(QStringLiteral("Failed to get the zip contents."));
            diagnostics_.error(QStringLiteral(
                "An error occurred while trying to delete None: no listing of the archive"));
            diagnostics_.error(QStringLiteral("Failed to clean the extract path."));
        } else if (!clean(zip_json.value(), extract_path)) {
            diagnostics_.error(QStringLiteral("Failed to clean the extract path."));
        }
    }
    if (os_ == TargetOs::Darwin)
        return extract_with_ditto(zip_path, extract_path, delete_archive, events);
    return extract_with_libzip(zip_path, extract_path, delete_archive, events);
}

Outcome<Extracted> Extractor::extract_with_libzip(const QString &zip_path,
                                                  const QString &extract_path, bool delete_archive,
                                                  RunEvents &events) const
{
    const ArchiveRelease release([this, zip_path] { archives_.release(zip_path); });
    Extracted extracted;
    try {
        std::shared_ptr<platform::HeldFile> file;
        {
            std::shared_ptr<const PlannedArchive> planned = plan_archive(zip_path);
            file = planned->file;
            const ZipArchive &archive = *planned->archive;
            const ExtractionPlan &plan = planned->plan;
            const std::uintmax_t free_space
                = free_space_ ? free_space_(extract_path) : default_free_space(extract_path);
            if (plan.declared_total > free_space)
                throw NotEnoughSpace("the archive needs " + std::to_string(plan.declared_total)
                                     + " bytes, only " + std::to_string(free_space)
                                     + " are free at the destination");
            const int total_files = static_cast<int>(plan.members.size());
            control_.set_progress(0, total_files);
            diagnostics_.info("Extracting " + last_path_component(zip_path) + "...");
            const fs::path destination = host_path(extract_path);
            const unsigned creation_mask = platform::file_creation_mask();
            std::vector<char> buffer(kCopyBufferSize);
            for (int i = 0; i < total_files; ++i) {
                control_.set_progress(i + 1, total_files);
                extract_member(archive, plan.members[static_cast<std::size_t>(i)], destination,
                               buffer, creation_mask, control_.cancel_token(), extracted.digests);
                events.task_progress_changed();
                events.total_progress_changed();
                if (control_.is_cancelled())
                    return Failure {};
            }
        }
        if (delete_archive)
            remove_archive(file);
        events.step_completed();
        control_.pause(kAfterTaskPause);
        return extracted;
    } catch (const ExtractionCancelled &) {
        return Failure {}; // the archive stays, and so do the members already extracted
    } catch (const std::exception &error) {
        Failure failure = failed(zip_path, error);
        failure.disk_full = is_out_of_space(error);
        return failure;
    }
}

Outcome<Extracted> Extractor::extract_with_ditto(const QString &zip_path,
                                                 const QString &extract_path, bool delete_archive,
                                                 RunEvents &events) const
{
    const ArchiveRelease release([this, zip_path] { archives_.release(zip_path); });
    try {
        const auto ditto = platform_.find_program("ditto");
        if (!ditto) {
            diagnostics_.line(
                QStringLiteral("[Error]: 'ditto' command-line utility not found. Cannot "
                               "extract properly for macOS app."));
            return Failure {{}, QStringLiteral("'ditto' command-line utility not found")};
        }
        diagnostics_.info("Extracting " + last_path_component(zip_path) + "...");
        const platform::ProcessResult result = platform_.run_process(
            *ditto, {"-xk", "--rsrc", zip_path.toStdString(), extract_path.toStdString()});
        if (!result.started)
            throw std::runtime_error(result.error);
        if (result.exit_code != 0) {
            diagnostics_.error(QString::fromStdString(result.standard_output));
            diagnostics_.error(QString::fromStdString(result.standard_error));
            return Failure {{}, "ditto ended with " + QString::number(result.exit_code)};
        }
        events.task_progress_changed();
        events.total_progress_changed();
        if (control_.is_cancelled())
            return Failure {};
        if (delete_archive) {
            if (const std::shared_ptr<platform::HeldFile> held = archives_.held(zip_path))
                remove_archive(held);
            else
                fs::remove(host_path(zip_path));
        }
        events.step_completed();
        const fs::path resource_forks = host_path(extract_path) / "__MACOSX";
        if (const platform::Result removed = platform::remove_tree(utf8_path(resource_forks));
            !removed)
            throw std::runtime_error(removed.error);
        return Extracted {};
    } catch (const std::exception &error) {
        return failed(zip_path, error);
    }
}

Failure Extractor::failed(const QString &zip_path, const std::exception &error) const
{
    const QString reason = QString::fromUtf8(error.what());
    diagnostics_.error("Error extracting " + last_path_component(zip_path) + ": " + reason);
    return Failure {{}, reason};
}

} // namespace vesk
