// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/archive/extractor.h"

#include "vesk/engine/archive/sha256.h"
#include "vesk/platform/files.h"
#include "vesk/support/host_path.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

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
// Archives from this many file members, or this many declared bytes, are written by several
// threads at once (below, the threads cost more than they gain); by no more threads than this.
constexpr std::size_t kParallelMembers = 64;
constexpr std::uint64_t kParallelBytes = 16 * 1024 * 1024;
constexpr unsigned kMaxThreads = 4;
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

// The path of a member below the destination, as the digests and the record name it.
std::string relative_path_of(const PlannedMember &member)
{
    std::string path;
    for (const std::string &component : member.components)
        path += (path.empty() ? "" : "/") + component;
    return path;
}

bool is_file_member(const PlannedMember &member)
{
    return !member.components.empty() && !member.is_directory;
}

// The folder a member needs before it is written: its parent, or itself for a folder member.
fs::path folder_needed_by(const fs::path &destination, const PlannedMember &member)
{
    return member.is_directory ? target_of(destination, member)
                               : target_of(destination, member).parent_path();
}

// A file member being written: created anew (a link already at the target is removed, never
// followed, as it would redirect the write outside the destination), written, given its time
// and mode, closed. Removed again when it is not finished.
class MemberFile
{
public:
    MemberFile(const fs::path &target, const archive::MemberAttributes &attributes,
               unsigned creation_mask)
        : target_(target), attributes_(attributes), creation_mask_(creation_mask)
    {
#if defined(_WIN32)
        if (fs::is_symlink(fs::symlink_status(target)))
            fs::remove(target);
        file_ = _wfopen(target.c_str(), L"wb");
        if (!file_)
            throw std::system_error(errno, std::generic_category(), utf8_path(target));
#else
        const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
        const auto mode = static_cast<mode_t>(archive::file_mode(attributes, creation_mask));
        descriptor_ = ::open(target.c_str(), flags, mode);
        if (descriptor_ < 0 && errno == ELOOP && fs::is_symlink(fs::symlink_status(target))) {
            fs::remove(target);
            descriptor_ = ::open(target.c_str(), flags, mode);
        }
        if (descriptor_ < 0)
            throw std::system_error(errno, std::generic_category(), utf8_path(target));
#endif
    }
    ~MemberFile()
    {
        // No half-written member stays behind.
        if (finished_)
            return;
#if defined(_WIN32)
        std::fclose(file_);
#else
        ::close(descriptor_);
#endif
        std::error_code ignored;
        fs::remove(target_, ignored);
    }
    MemberFile(const MemberFile &) = delete;
    MemberFile &operator=(const MemberFile &) = delete;

    void write(const char *data, std::size_t size)
    {
#if defined(_WIN32)
        if (std::fwrite(data, 1, size, file_) != size)
            throw std::system_error(errno, std::generic_category(), utf8_path(target_));
#else
        while (size > 0) {
            const ssize_t written = ::write(descriptor_, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw std::system_error(written < 0 ? errno : EIO, std::generic_category(),
                                        utf8_path(target_));
            data += written;
            size -= static_cast<std::size_t>(written);
        }
#endif
    }

    void finish()
    {
#if defined(_WIN32)
        finished_ = true;
        if (std::fclose(file_) != 0) {
            std::error_code ignored;
            fs::remove(target_, ignored);
            throw std::system_error(errno, std::generic_category(), utf8_path(target_));
        }
        // A link member becomes a plain file holding the link text, with the default mode.
        archive::apply_member_attributes(target_, attributes_, false, creation_mask_);
#else
        archive::apply_file_attributes(descriptor_, target_, attributes_, creation_mask_);
        finished_ = true;
        if (::close(descriptor_) != 0) {
            const int error = errno;
            std::error_code ignored;
            fs::remove(target_, ignored);
            throw std::system_error(error, std::generic_category(), utf8_path(target_));
        }
#endif
    }

private:
    fs::path target_;
    const archive::MemberAttributes &attributes_;
    unsigned creation_mask_;
    bool finished_ = false;
#if defined(_WIN32)
    std::FILE *file_ = nullptr;
#else
    int descriptor_ = -1;
#endif
};

// Writes a file member (its folder exists) and returns the SHA-256 of its bytes, hashed as they
// are written. `buffer` is the copy buffer of one thread, shared by all the members it writes:
// clearing a fresh one for each of tens of thousands of small members would cost more than
// their contents. A stop request ends the copy within one buffer.
std::string write_file_member(const ZipArchive &archive, const PlannedMember &member,
                              const fs::path &target, std::vector<char> &buffer,
                              unsigned creation_mask, const std::stop_token &stop)
{
    zip_file_t *source = zip_fopen_index(archive.get(), member.index, 0);
    if (!source)
        throw std::runtime_error(archive.error_text());
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> source_guard(source, zip_fclose);
    MemberFile output(target, member.attributes, creation_mask);
    archive::Sha256 hash;
    zip_uint64_t written = 0;
    for (;;) {
        if (stop.stop_requested())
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
        output.write(buffer.data(), static_cast<std::size_t>(read));
        hash.update(buffer.data(), static_cast<std::size_t>(read));
    }
    output.finish();
    return hash.hex_digest();
}

void make_folder_member(const fs::path &target, const PlannedMember &member, unsigned creation_mask)
{
    fs::create_directories(target);
    archive::apply_member_attributes(target, member.attributes, true, creation_mask);
}

// What every extraction of one archive works with.
struct MemberExtraction
{
    const PlannedArchive &planned;
    fs::path destination;
    unsigned creation_mask = 0;
    RunControl &control;
    RunEvents &events;
    KnownDigests &digests;
};

// One member after another, each reported as it is done. False when cancelled.
bool extract_serially(const MemberExtraction &run)
{
    const ExtractionPlan &plan = run.planned.plan;
    const int total_files = static_cast<int>(plan.members.size());
    std::vector<char> buffer(kCopyBufferSize);
    fs::path folder_made; // members come folder by folder: one check for each folder
    for (int i = 0; i < total_files; ++i) {
        run.control.set_progress(i + 1, total_files);
        const PlannedMember &member = plan.members[static_cast<std::size_t>(i)];
        if (member.is_directory && !member.components.empty()) {
            make_folder_member(target_of(run.destination, member), member, run.creation_mask);
        } else if (is_file_member(member)) {
            const fs::path target = target_of(run.destination, member);
            if (target.parent_path().native() != folder_made.native()) {
                fs::create_directories(target.parent_path());
                folder_made = target.parent_path();
            }
            run.digests[relative_path_of(member)]
                = write_file_member(*run.planned.archive, member, target, buffer, run.creation_mask,
                                    run.control.cancel_token());
        }
        run.events.task_progress_changed();
        run.events.total_progress_changed();
        if (run.control.is_cancelled())
            return false;
    }
    return true;
}

// The members of one archive written by several threads at once, with the outcome of
// extract_serially: the run's thread makes every folder first, in member order, then writes
// members alongside helper threads (each reading the archive through a libzip handle of its
// own: one handle cannot be read by two threads), and reports the members strictly in order:
// progress, digests, the first failure, a cancel. A thread may write at most kLookAhead members
// past the first one not yet reported, so memory stays bounded whatever the member count. When
// the extraction stops early, what was written past the member where the serial extraction
// would have stopped is removed again, the folders made for it included.
class ParallelExtraction
{
public:
    // Members a thread may write past the first one not yet reported.
    static constexpr std::size_t kLookAhead = 256;

    ParallelExtraction(const MemberExtraction &run, unsigned helpers)
        : run_(run)
        , members_(run.planned.plan.members)
        , slots_(kLookAhead)
        , cancel_link_(run.control.cancel_token(), [this] { stop_copies(); })
    {
        for (unsigned i = 0; i < helpers; ++i) {
            try {
                helpers_.emplace_back([this] { help(); });
            } catch (const std::system_error &) {
                break; // fewer threads: the run's thread writes the rest
            }
        }
    }
    ~ParallelExtraction() { stop_helpers(); }
    ParallelExtraction(const ParallelExtraction &) = delete;
    ParallelExtraction &operator=(const ParallelExtraction &) = delete;

    // False when cancelled; throws the first failure in member order.
    bool run()
    {
        make_folders();
        {
            const std::lock_guard lock(mutex_);
            claimable_ = folder_failure_ ? folder_failure_->first : members_.size();
            folders_made_ = true;
        }
        work_ready_.notify_all();
        std::vector<char> buffer(kCopyBufferSize);
        while (reported_ < members_.size()) {
            if (!report_finished())
                return false;
            if (reported_ == members_.size())
                break;
            if (const std::optional<std::size_t> index = claim(false)) {
                write(*index, *run_.planned.archive, buffer);
                continue;
            }
            if (!wait_for_next()) {
                // Cancelled before any thread began the member: the serial extraction would
                // have stopped inside it.
                run_.control.set_progress(static_cast<int>(reported_) + 1,
                                          static_cast<int>(members_.size()));
                stop_at(reported_, std::make_exception_ptr(ExtractionCancelled()));
            }
        }
        return true;
    }

private:
    enum class State { pending, written, failed, cancelled };
    struct Slot
    {
        State state = State::pending;
        std::string digest;
        std::exception_ptr failure;
    };

    Slot &slot_of(std::size_t index) { return slots_[index % slots_.size()]; }

    // Every folder the members need, in member order, as the serial extraction makes them. The
    // first failure belongs to the member that needed the folder; members from there on are
    // not written.
    void make_folders()
    {
        std::unordered_set<fs::path::string_type> ready;
        for (std::size_t i = 0; i < members_.size(); ++i) {
            const PlannedMember &member = members_[i];
            if (member.components.empty())
                continue;
            const fs::path folder = folder_needed_by(run_.destination, member);
            if (!member.is_directory && ready.count(folder.native()))
                continue;
            // What is missing now and made here goes again when the extraction stops before i.
            std::vector<fs::path> missing;
            for (fs::path path = folder; path != run_.destination && path.has_relative_path();
                 path = path.parent_path()) {
                std::error_code error;
                if (fs::exists(fs::symlink_status(path, error)))
                    break;
                missing.push_back(path);
            }
            try {
                if (member.is_directory)
                    make_folder_member(folder, member, run_.creation_mask);
                else
                    fs::create_directories(folder);
            } catch (...) {
                folder_failure_.emplace(i, std::current_exception());
            }
            for (auto path = missing.rbegin(); path != missing.rend(); ++path) {
                std::error_code error;
                if (fs::exists(fs::symlink_status(*path, error)))
                    made_folders_.emplace_back(i, *path);
            }
            if (folder_failure_)
                return;
            ready.insert(folder.native());
        }
    }

    // The next file member to write, if one may be written now; waits for one when `wait`.
    std::optional<std::size_t> claim(bool wait)
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopping_ || stop_.stop_requested())
                return std::nullopt;
            if (folders_made_) {
                while (next_ < claimable_ && !is_file_member(members_[next_]))
                    ++next_;
                if (next_ >= claimable_)
                    return std::nullopt;
                if (next_ < reported_ + slots_.size())
                    return next_++;
            }
            if (!wait)
                return std::nullopt;
            work_ready_.wait(lock);
        }
    }

    void write(std::size_t index, const ZipArchive &archive, std::vector<char> &buffer)
    {
        Slot result;
        try {
            const PlannedMember &member = members_[index];
            result.digest = write_file_member(archive, member, target_of(run_.destination, member),
                                              buffer, run_.creation_mask, stop_.get_token());
            result.state = State::written;
        } catch (const ExtractionCancelled &) {
            result.state = State::cancelled;
        } catch (...) {
            result.state = State::failed;
            result.failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            slot_of(index) = std::move(result);
        }
        reported_ready_.notify_one();
    }

    // A helper thread: claims and writes members until there are none left or the extraction
    // stops. Its libzip handle is opened while the run's thread makes the folders.
    void help()
    {
        std::unique_ptr<ZipArchive> archive;
        try {
            archive = std::make_unique<ZipArchive>(run_.planned.file);
        } catch (const std::exception &) {
            return; // the other threads write its share
        }
        std::vector<char> buffer(kCopyBufferSize);
        while (const std::optional<std::size_t> index = claim(true))
            write(*index, *archive, buffer);
    }

    // Waits until the first unreported member is written (or failed). False when the
    // extraction was cancelled before any thread began that member.
    bool wait_for_next()
    {
        std::unique_lock lock(mutex_);
        bool unclaimed = false;
        reported_ready_.wait(lock, [this, &unclaimed] {
            unclaimed = next_ <= reported_ && stop_.stop_requested();
            return unclaimed || slot_of(reported_).state != State::pending;
        });
        return !unclaimed;
    }

    // A cancel: the copies stop within a buffer and a wait for the next member ends.
    void stop_copies()
    {
        stop_.request_stop();
        const std::lock_guard lock(mutex_);
        reported_ready_.notify_all();
    }

    // Reports every member from the first unreported one on that is done, in order. False
    // when the run was cancelled; throws the failure of a member.
    bool report_finished()
    {
        const int total = static_cast<int>(members_.size());
        while (reported_ < members_.size()) {
            const std::size_t index = reported_;
            const PlannedMember &member = members_[index];
            if (folder_failure_ && folder_failure_->first == index) {
                run_.control.set_progress(static_cast<int>(index) + 1, total);
                stop_at(index, folder_failure_->second);
            }
            Slot result;
            {
                const std::lock_guard lock(mutex_);
                if (is_file_member(member)) {
                    Slot &slot = slot_of(index);
                    if (slot.state == State::pending)
                        return true;
                    result = std::move(slot);
                    slot = {};
                }
                ++reported_;
            }
            work_ready_.notify_all();
            run_.control.set_progress(static_cast<int>(index) + 1, total);
            if (result.state == State::failed)
                stop_at(index, result.failure);
            if (result.state == State::cancelled)
                stop_at(index, std::make_exception_ptr(ExtractionCancelled()));
            if (result.state == State::written)
                run_.digests[relative_path_of(member)] = std::move(result.digest);
            run_.events.task_progress_changed();
            run_.events.total_progress_changed();
            if (run_.control.is_cancelled()) {
                remove_past(index);
                return false;
            }
        }
        return true;
    }

    [[noreturn]] void stop_at(std::size_t index, const std::exception_ptr &failure)
    {
        remove_past(index);
        std::rethrow_exception(failure);
    }

    // Stops the helpers, then removes the members written past `last` (the last member the
    // serial extraction would have begun) and the folders first made for them.
    void remove_past(std::size_t last)
    {
        stop_helpers();
        std::error_code ignored;
        for (std::size_t index = last + 1; index < std::min(next_, members_.size()); ++index) {
            if (is_file_member(members_[index]) && slot_of(index).state == State::written)
                fs::remove(target_of(run_.destination, members_[index]), ignored);
        }
        for (auto made = made_folders_.rbegin(); made != made_folders_.rend(); ++made) {
            if (made->first > last)
                fs::remove(made->second, ignored);
        }
    }

    void stop_helpers()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_.request_stop();
        work_ready_.notify_all();
        for (std::thread &helper : helpers_) {
            if (helper.joinable())
                helper.join();
        }
    }

    const MemberExtraction &run_;
    const std::vector<PlannedMember> &members_;
    std::vector<std::pair<std::size_t, fs::path>> made_folders_; // by the member that needed it
    std::optional<std::pair<std::size_t, std::exception_ptr>> folder_failure_;

    std::mutex mutex_;
    std::condition_variable work_ready_; // a member may be claimed, or the extraction stops
    std::condition_variable reported_ready_; // a member was written
    std::vector<Slot> slots_; // the result of member i in slot i % kLookAhead
    std::size_t claimable_ = 0; // members before it may be written (their folders are made)
    std::size_t next_ = 0; // the next member to claim
    std::size_t reported_ = 0; // the first member not yet reported
    bool folders_made_ = false;
    bool stopping_ = false;

    std::stop_source stop_; // stops the copies: a cancel, or the extraction ending early
    std::stop_callback<std::function<void()>> cancel_link_;
    std::vector<std::thread> helpers_;
};

// How many threads help the run's thread to write the members: none for an archive too small
// to gain from them (starting them and opening the archive once more for each costs about as
// much as writing a few dozen small members), or where only one core runs.
unsigned helper_threads(const ExtractionPlan &plan, Extractor::Threading threading)
{
    if (threading == Extractor::Threading::single)
        return 0;
    const auto files = static_cast<std::size_t>(
        std::count_if(plan.members.begin(), plan.members.end(), is_file_member));
    const unsigned cores = std::thread::hardware_concurrency();
    if (threading == Extractor::Threading::parallel)
        return std::clamp(cores, 2u, kMaxThreads) - 1;
    if (files < 2 || cores < 2
        || (files < kParallelMembers && plan.declared_total < kParallelBytes))
        return 0;
    return std::min(cores, kMaxThreads) - 1;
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
            const ExtractionPlan &plan = planned->plan;
            const std::uintmax_t free_space
                = free_space_ ? free_space_(extract_path) : default_free_space(extract_path);
            if (plan.declared_total > free_space)
                throw NotEnoughSpace("the archive needs " + std::to_string(plan.declared_total)
                                     + " bytes, only " + std::to_string(free_space)
                                     + " are free at the destination");
            control_.set_progress(0, static_cast<int>(plan.members.size()));
            diagnostics_.info("Extracting " + last_path_component(zip_path) + "...");
            const MemberExtraction run {
                *planned, host_path(extract_path), platform::file_creation_mask(), control_,
                events,   extracted.digests};
            const unsigned helpers = helper_threads(plan, threading_);
            const bool completed
                = helpers == 0 ? extract_serially(run) : ParallelExtraction(run, helpers).run();
            if (!completed)
                return Failure {};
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
