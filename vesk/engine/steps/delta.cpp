// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The fetched parts are written at their own offsets into a file of the archive's size (its
// other bytes never written), so the archive's own central directory, fetched too, finds them
// where it says they are: libzip reads the fetched members from that file as from the whole
// archive, and checks their CRC on the way as well.

#include "vesk/engine/steps/delta.h"

#include "vesk/engine/archive/member_attributes.h"
#include "vesk/engine/archive/member_path.h"
#include "vesk/engine/release/member_manifest.h"
#include "vesk/engine/release/release_signature.h"
#include "vesk/engine/steps/folders.h"
#include "vesk/platform/files.h"
#include "vesk/support/files.h"
#include "vesk/support/host_path.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>

namespace vesk::steps {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kInflateBufferSize = 256 * 1024;

// A member check failed: the whole archive is fetched instead.
class MemberRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Cancelled : public std::exception
{ };

// The member's path below the destination, as the extraction makes it ("models/a.bin").
std::string path_of(const release::ManifestMember &member)
{
    std::string joined;
    for (const std::string &component : confined_path(member.name).components)
        joined += (joined.empty() ? "" : "/") + component;
    return joined;
}

fs::path below(const fs::path &folder, const std::string &path)
{
    return folder / host_path_from_utf8(path);
}

// Where the central directory lists the member; throws MemberRefused when it does not.
zip_uint64_t index_of(zip_t *archive, const release::ManifestMember &member)
{
    const zip_int64_t index = zip_name_locate(archive, member.name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0)
        throw MemberRefused(member.name + " is not in the archive's directory");
    return static_cast<zip_uint64_t>(index);
}

void remove_quietly(const fs::path &path)
{
    platform::remove_tree(utf8_path(path));
}

// Inflates one fetched member into target, hashing as it goes, and gives it what the
// extraction gives a member; throws MemberRefused when its name, size or digest is not the
// manifest's.
void inflate_member(zip_t *archive, const release::ManifestMember &member, const fs::path &target,
                    std::vector<char> &buffer, unsigned creation_mask, const RunControl &control)
{
    const zip_uint64_t index = index_of(archive, member);
    zip_file_t *source = zip_fopen_index(archive, index, 0);
    if (!source)
        throw MemberRefused(member.name + ": " + zip_strerror(archive));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> source_guard(source, zip_fclose);
    fs::create_directories(target.parent_path());
    std::ofstream output(target, std::ios::binary | std::ios::trunc);
    if (!output)
        throw std::runtime_error("cannot write " + utf8_path(target));
    release::Sha256 hash;
    std::uint64_t written = 0;
    for (;;) {
        if (control.is_cancelled())
            throw Cancelled();
        const zip_int64_t read = zip_fread(source, buffer.data(), buffer.size());
        if (read < 0)
            throw MemberRefused(member.name + ": " + zip_file_strerror(source));
        if (read == 0)
            break;
        written += static_cast<std::uint64_t>(read);
        if (written > member.size)
            throw MemberRefused(member.name + " is larger than its manifest says");
        hash.update(buffer.data(), static_cast<std::size_t>(read));
        output.write(buffer.data(), static_cast<std::streamsize>(read));
        if (!output)
            throw std::runtime_error("cannot write " + utf8_path(target));
    }
    output.close();
    if (!output)
        throw std::runtime_error("cannot write " + utf8_path(target));
    if (written != member.size || hash.hex_digest() != member.sha256)
        throw MemberRefused(member.name + " does not match its SHA-256 in the manifest");
    archive::apply_member_attributes(target, archive::member_attributes(archive, index), false,
                                     creation_mask);
}

// An unchanged installed file into the new tree, with what the extraction gives the member (a
// release may change only a file's mode or time): a second link to the same file where it has
// that already and the file system allows it (the old tree goes once the new one is in place),
// else a copy, so that the previous file stays as it was until then.
void keep_file(const fs::path &installed, const fs::path &target,
               const archive::MemberAttributes &attributes, unsigned creation_mask)
{
    fs::create_directories(target.parent_path());
    if (archive::has_member_attributes(installed, attributes, creation_mask)) {
        std::error_code linked;
        fs::create_hard_link(installed, target, linked);
        if (!linked)
            return;
    }
    fs::copy_file(installed, target, fs::copy_options::overwrite_existing);
    archive::apply_member_attributes(target, attributes, false, creation_mask);
}

// One component updated by its changed members. Each step goes on (nullopt) or says how the
// update ends; a step that cannot be done falls back to the whole archive with a line saying
// why.
class MemberUpdate
{
public:
    MemberUpdate(RunContext &run, Component component, const ExtractRule &rule,
                 const QString &version, const std::optional<InstalledFiles> &installed)
        : run_(run)
        , component_(component)
        , rule_(rule)
        , version_(version)
        , installed_(installed)
        , file_name_(archive_file_name(component, version))
        , destination_(host_path(run.layout.*rule.destination))
    { }

    DeltaOutcome apply()
    {
        using Step = Stop (MemberUpdate::*)();
        for (const Step step : {&MemberUpdate::check_what_is_known, &MemberUpdate::fetch_manifest,
                                &MemberUpdate::choose_members, &MemberUpdate::fetch_changed_members,
                                &MemberUpdate::build_new_files, &MemberUpdate::put_in_place}) {
            if (const Stop stop = (this->*step)())
                return *stop;
        }
        record_installed();
        run_.events.step_completed();
        run_.info(file_name_ + " applied from " + QString::number(fetched_.size())
                  + " changed members.");
        return DeltaOutcome::applied;
    }

private:
    using Stop = std::optional<DeltaOutcome>;

    Stop fall_back(const QString &why) const
    {
        run_.info("Fetching the whole " + file_name_ + ": " + why + ".");
        return DeltaOutcome::whole_archive;
    }

    // The archive's record and manifest, the installed files' record and a rule that replaces
    // the component as a whole.
    Stop check_what_is_known()
    {
        record_ = archive_record(run_.integrity, component_, version_, run_.os);
        if (!record_)
            return fall_back(QStringLiteral("the versions file records no such archive"));
        if (!record_->manifest)
            return fall_back(QStringLiteral("no member manifest is published for it"));
        if (!installed_ || installed_->empty())
            return fall_back(QStringLiteral("there is no record of the installed files"));
        if (!rule_.keep_previous_until_done)
            return fall_back(QStringLiteral("this component is not replaced as a whole"));
        urls_ = archive_urls(run_.configuration.server.mirrors, component_, version_, run_.os);
        return std::nullopt;
    }

    Stop fetch_manifest()
    {
        QStringList manifest_urls;
        for (const QString &url : urls_)
            manifest_urls << QString::fromStdString(release::manifest_path_of(url.toStdString()));
        run_.info("Fetching the member manifest of " + file_name_ + "...");
        const Outcome<std::string> text
            = run_.downloader.fetch_document(manifest_urls, *record_->manifest);
        if (run_.control.is_cancelled())
            return DeltaOutcome::cancelled;
        if (!text)
            return fall_back("the member manifest " + text.failure().message);
        try {
            manifest_ = release::read_member_manifest(text.value(), record_->size);
        } catch (const std::exception &error) {
            return fall_back("the member manifest is refused: " + QString::fromUtf8(error.what()));
        }
        return std::nullopt;
    }

    // What is on disk and still as recorded stays; every other file member is fetched.
    Stop choose_members()
    {
        std::vector<MemberPath> members; // as the extraction names them, in order
        std::uint64_t fetched_bytes = manifest_.central_directory.length;
        // Where names equal ignoring case are one file, as the extraction folds them.
        const bool fold_case = run_.on(TargetOs::Windows) || run_.on(TargetOs::Darwin);
        std::set<std::string> files;
        for (const release::ManifestMember &member : manifest_.members) {
            const std::string path = path_of(member);
            const std::string key
                = fold_case ? QString::fromStdString(path).toCaseFolded().toStdString() : path;
            if (!member.is_folder() && !files.insert(key).second)
                return fall_back(
                    QString::fromStdString("two members are the file " + path + " on this system"));
            if (!path.empty())
                members.push_back({path, member.is_folder()});
            if (member.is_folder())
                continue;
            if (is_installed(member, path)) {
                kept_.push_back(&member);
            } else {
                fetched_.push_back(&member);
                fetched_bytes += member.range.length;
            }
        }
        if (fetched_bytes * 2 > record_->size)
            return fall_back("the changed members are " + QString::number(fetched_bytes)
                             + " of its " + QString::number(record_->size) + " bytes");
        // In the install directory the new files are put in place as the application's folder;
        // what an archive puts beside it is left to the extraction, file by file.
        replacement_ = replacement_of(run_, component_, rule_, members);
        if (replacement_.beyond_replaced)
            return fall_back(QStringLiteral("it names files outside the application's folder"));
        return std::nullopt;
    }

    bool is_installed(const release::ManifestMember &member, const std::string &path) const
    {
        const auto found = installed_->find(path);
        return found != installed_->end() && found->second.sha256 == member.sha256
            && found->second.size == member.size
            && still_as_recorded(below(destination_, path), found->second);
    }

    // The central directory and the changed members, at their offsets in a file of the
    // archive's size. Nothing of an interrupted attempt is trusted: the parts are fetched again.
    Stop fetch_changed_members()
    {
        std::vector<release::ByteRange> ranges {manifest_.central_directory};
        for (const release::ManifestMember *member : fetched_)
            ranges.push_back(member->range);
        const QString parts_path = run_.archive_path(component_) + QStringLiteral(".parts");
        parts_file_ = host_path(parts_path);
        const Outcome<RangeResult> got = run_.downloader.fetch_ranges(
            {urls_.front(), parts_path, record_->size, joined_ranges(ranges)}, run_.events);
        if (got && got.value() == RangeResult::fetched)
            return std::nullopt;
        remove_quietly(parts_file_);
        if (!got)
            return fall_back("fetching its changed members failed: " + got.failure().message);
        if (got.value() == RangeResult::cancelled)
            return DeltaOutcome::cancelled;
        return fall_back(QStringLiteral("the server ignores range requests"));
    }

    // The new component, built beside the one it replaces (same file system: links and
    // renames), never inside it.
    Stop build_new_files()
    {
        staging_ = staging_folder();
        remove_quietly(staging_);
        run_.info("Building " + file_name_ + " from " + QString::number(fetched_.size())
                  + " fetched and " + QString::number(kept_.size()) + " installed files...");
        const auto discard = [this] {
            remove_quietly(staging_);
            remove_quietly(parts_file_);
        };
        try {
            fill_staging();
        } catch (const Cancelled &) {
            discard();
            return DeltaOutcome::cancelled;
        } catch (const MemberRefused &error) {
            discard();
            run_.warning("A fetched member of " + file_name_
                         + " is refused: " + QString::fromUtf8(error.what()));
            return fall_back(QStringLiteral("a fetched member failed its check"));
        } catch (const std::exception &error) {
            discard();
            return fall_back("its new files could not be built: "
                             + QString::fromUtf8(error.what()));
        }
        remove_quietly(parts_file_);
        // A cancelled run replaces nothing, also when the new files are complete.
        if (run_.control.is_cancelled()) {
            remove_quietly(staging_);
            return DeltaOutcome::cancelled;
        }
        return std::nullopt;
    }

    fs::path staging_folder() const
    {
        const fs::path &replaced = replacement_.replaced;
        // Appended piece by piece, as in aside_path (steps/components.cpp): GCC 12 reports a
        // false -Wrestrict overlap for "." + std::string&&.
        std::string staging_name = ".";
        if (!replaced.empty())
            staging_name += utf8_path(replaced.filename()) + ".";
        staging_name += "delta-update";
        return (replaced.empty() ? destination_ : replaced.parent_path())
            / host_path_from_utf8(staging_name);
    }

    // The folders, the kept files and the fetched members into the staging folder; throws
    // MemberRefused for a member that fails its check, Cancelled when the run is.
    void fill_staging() const
    {
        fs::create_directories(staging_);
        int error_code = 0;
        zip_t *archive = zip_open(utf8_path(parts_file_).c_str(), ZIP_RDONLY, &error_code);
        if (!archive)
            throw MemberRefused("its central directory cannot be read");
        std::unique_ptr<zip_t, void (*)(zip_t *)> archive_guard(archive, zip_discard);
        if (zip_get_num_entries(archive, 0) != static_cast<zip_int64_t>(manifest_.members.size()))
            throw MemberRefused("its central directory does not list the manifest's members");
        const unsigned creation_mask = platform::file_creation_mask();
        for (const release::ManifestMember &member : manifest_.members) {
            if (!member.is_folder())
                continue;
            const fs::path folder = below(staging_, path_of(member));
            fs::create_directories(folder);
            archive::apply_member_attributes(
                folder, archive::member_attributes(archive, index_of(archive, member)), true,
                creation_mask);
        }
        for (const release::ManifestMember *member : kept_)
            keep_file(below(destination_, path_of(*member)), below(staging_, path_of(*member)),
                      archive::member_attributes(archive, index_of(archive, *member)),
                      creation_mask);
        std::vector<char> buffer(kInflateBufferSize);
        for (const release::ManifestMember *member : fetched_)
            inflate_member(archive, *member, below(staging_, path_of(*member)), buffer,
                           creation_mask, run_.control);
    }

    // The same move-aside, swap and restore as an extraction.
    Stop put_in_place()
    {
        const bool swapped = replace_keeping_previous(
            run_, run_.layout.*rule_.destination, replacement_, rule_.create_destination, [&] {
                for (const std::string &path : replacement_.placed) {
                    std::error_code error;
                    fs::rename(below(staging_, path), below(destination_, path), error);
                    if (error) {
                        run_.error("Could not put " + QString::fromStdString(path)
                                   + " in place: " + QString::fromStdString(error.message()));
                        return false;
                    }
                }
                return true;
            });
        remove_quietly(staging_);
        if (!swapped)
            return fall_back(QStringLiteral("its new files could not be put in place"));
        return std::nullopt;
    }

    void record_installed()
    {
        KnownDigests digests;
        std::vector<std::string> file_paths;
        for (const release::ManifestMember &member : manifest_.members) {
            if (!member.is_folder()) {
                digests[path_of(member)] = member.sha256;
                file_paths.push_back(path_of(member));
            }
        }
        try {
            run_.installed_files[component_]
                = record_installed_files(destination_, file_paths, digests);
        } catch (const std::exception &error) {
            run_.installed_files[component_] = {};
            run_.warning("Could not record the installed files: "
                         + QString::fromUtf8(error.what()));
        }
    }

    RunContext &run_;
    const Component component_;
    const ExtractRule &rule_;
    const QString version_;
    const std::optional<InstalledFiles> &installed_;
    const QString file_name_;
    const fs::path destination_;

    std::optional<release::ArchiveRecord> record_;
    QStringList urls_;
    release::MemberManifest manifest_;
    std::vector<const release::ManifestMember *> fetched_;
    std::vector<const release::ManifestMember *> kept_;
    Replacement replacement_;
    fs::path parts_file_;
    fs::path staging_;
};

} // namespace

DeltaOutcome update_by_members(RunContext &run, Component component, const ExtractRule &rule,
                               const std::optional<InstalledFiles> &installed)
{
    const std::optional<QString> &version = component_version(run.versions, component);
    if (!version)
        return DeltaOutcome::whole_archive;
    return MemberUpdate(run, component, rule, *version, installed).apply();
}

} // namespace vesk::steps
