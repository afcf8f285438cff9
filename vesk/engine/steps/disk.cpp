// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/steps/disk.h"

#include "vesk/platform/files.h"
#include "vesk/support/host_path.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>

namespace vesk::steps {

namespace fs = std::filesystem;

namespace {

// Binary megabytes: every figure this file prints divides by this, so "MB" in its lines means
// 1048576 bytes.
constexpr std::uint64_t kMegabyte = 1048576;

// What the figures of the versions file leave out, kept free on every volume a run writes to.
// Each file fills whole allocation units (4 KiB on NTFS and ext4 by default, up to 128 KiB on a
// large exFAT volume) and folders take records of their own: about 2 % for files of some
// 100 KiB. The configuration file, the run's log and resume records come on top, and programs
// running meanwhile go on writing (the system's page file and registry hives on Windows); a
// disk left with no byte free makes them fail, and the installer with them. 16 MiB covers those
// whatever the size of the release.
constexpr std::uint64_t kFixedMargin = 16 * kMegabyte;
// The proportional part of the margin is needed / 50, which is 2 %: for a need of 500 MiB the
// margin is 16 MiB + 10 MiB = 26 MiB.
constexpr std::uint64_t kProportionalMarginDivisor = 50;

std::uint64_t megabytes_rounded_up(std::uint64_t bytes)
{
    // Rounds up, so a need is never shown smaller than it is: 1048577 bytes gives 1 + 1 = 2, an
    // exact 1048576 gives 1, and 0 gives 0.
    return bytes / kMegabyte + (bytes % kMegabyte != 0 ? 1 : 0);
}

// A file's size, or 0 when there is none (a partial archive an earlier run kept).
std::uint64_t kept_bytes(const QString &path)
{
    // Both filesystem calls take an error code, so a missing or unreadable path yields 0 rather
    // than an exception.
    std::error_code error;
    const fs::path file = host_path(path);
    // symlink_status does not follow links, so a link or a folder at the archive's path counts as
    // nothing kept.
    if (!fs::is_regular_file(fs::symlink_status(file, error)))
        return 0;
    const std::uintmax_t size = fs::file_size(file, error);
    // On failure file_size returns (uintmax_t)-1, so the error has to be checked before the size
    // is used.
    return error ? 0 : static_cast<std::uint64_t>(size);
}

// The folder itself when it exists, else the nearest folder above it that does; nullopt when
// no folder of the path exists (a drive that is not there).
std::optional<fs::path> nearest_existing_folder(const QString &folder)
{
    std::error_code error;
    // A relative folder is made absolute first; otherwise climbing parents would stop at the empty
    // path instead of the drive or root.
    fs::path path = fs::absolute(host_path(folder), error);
    if (error)
        return std::nullopt;
    // exists returns false when it reports an error, so a folder that cannot be examined is
    // climbed past like a missing one.
    while (!fs::exists(path, error)) {
        // The root is its own parent, which ends the climb when not even the root exists.
        if (!path.has_parent_path() || path.parent_path() == path)
            return std::nullopt;
        path = path.parent_path();
    }
    return path;
}

// The reason of a failed probe as the system words it, without its trailing full stop.
QString reason_of(const platform::Result &result)
{
    QString reason
        = QString::fromStdString(result.code ? result.code.message() : result.error).trimmed();
    // Every trailing full stop is removed, not just one, because the reason is put inside
    // parentheses or before a colon in the callers' lines.
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}

} // namespace

SpacePlan plan_space(const RunContext &run, const std::vector<PlannedComponent> &components,
                     DownloadOrder order)
{
    SpacePlan plan;
    // Volumes by id, with the running total the run has added to each and its highest value.
    struct Tally
    {
        std::size_t index = 0; // in plan.volumes
        // Signed, because removing an archive subtracts from the running total and can take it
        // below what was there before the run.
        std::int64_t current = 0;
    };
    std::map<std::string, Tally> tallies;
    // The folder's volume is cached, including an unknown one, so volume_of is asked once per
    // folder and an unmeasured folder is listed once.
    std::map<QString, std::optional<std::string>> volume_ids; // by folder
    const auto tally_of = [&](const QString &folder) -> Tally * {
        auto known = volume_ids.find(folder);
        if (known == volume_ids.end()) {
            std::optional<platform::Volume> volume = run.platform.volume_of(folder.toStdString());
            std::optional<std::string> id;
            if (volume) {
                id = volume->id;
                // Folders on the same volume share one tally: a download folder and a destination
                // on one disk add up together.
                if (!tallies.count(volume->id)) {
                    tallies[volume->id] = {plan.volumes.size(), 0};
                    plan.volumes.push_back({std::move(*volume), 0});
                }
            } else {
                plan.unmeasured << folder;
            }
            known = volume_ids.emplace(folder, id).first;
        }
        return known->second ? &tallies.at(*known->second) : nullptr;
    };
    // needed keeps the peak of the running total, floored at 0. If 30 MB of a 100 MB archive was
    // kept, the total goes +70 and then −100, reaching −30; the floor keeps that dip out of
    // needed.
    const auto add = [&](const QString &folder, std::int64_t bytes) {
        if (Tally *tally = tally_of(folder)) {
            tally->current += bytes;
            std::uint64_t &needed = plan.volumes[tally->index].needed;
            needed = std::max<std::uint64_t>(
                needed, static_cast<std::uint64_t>(std::max<std::int64_t>(tally->current, 0)));
        }
    };

    struct Counted
    {
        QString archive_path;
        QString destination;
        std::uint64_t archive = 0;
        std::uint64_t extracted = 0;
    };
    std::vector<Counted> counted;
    for (const PlannedComponent &planned : components) {
        const std::optional<QString> &version = component_version(run.versions, planned.component);
        // A component with no version in the versions file adds nothing and is not listed as
        // uncounted.
        if (!version)
            continue;
        const QString archive_path = run.archive_path(planned.component);
        const std::optional<release::ArchiveRecord> record
            = archive_record(run.integrity, planned.component, *version, run.os);
        // Without a record the component is listed and skipped. With a record but no uncompressed
        // size, it is listed but its download is still counted, with 0 for its members.
        if (!record || !record->uncompressed_size)
            plan.uncounted << last_path_component(archive_path);
        if (!record)
            continue;
        counted.push_back({archive_path, run.layout.*planned.destination, record->size,
                           record->uncompressed_size.value_or(0)});
    }
    const QString download_folder = run.layout.user_temp_dir;
    for (const Counted &component : counted) {
        // The kept size is capped at the archive's size, so a kept file larger than the record
        // cannot make the unsigned difference wrap.
        const std::uint64_t kept = std::min(kept_bytes(component.archive_path), component.archive);
        add(download_folder, static_cast<std::int64_t>(component.archive - kept));
        // Worked example for one volume with archives of 100 and 50 and members of 300 and 120,
        // nothing kept. Here the total runs 100, 400, 300, 350, 470, 420, so the peak is 470. With
        // all_before_extracting it runs 100, 150, 450, 570, so the peak is 570.
        if (order == DownloadOrder::each_before_its_extraction) {
            add(component.destination, static_cast<std::int64_t>(component.extracted));
            add(download_folder, -static_cast<std::int64_t>(component.archive));
        }
    }
    // In this order the archives are never subtracted, because they stay until the run ends.
    if (order == DownloadOrder::all_before_extracting) {
        for (const Counted &component : counted)
            add(component.destination, static_cast<std::int64_t>(component.extracted));
    }
    return plan;
}

std::uint64_t space_margin(std::uint64_t needed)
{
    return kFixedMargin + needed / kProportionalMarginDivisor;
}

QString space_shortage_text(const QString &disk, std::uint64_t needed, std::uint64_t available)
{
    // The need is rounded up and the free space down, so a shortage is never shown as if it
    // fitted.
    return "needs " + QString::number(megabytes_rounded_up(needed)) + " MB on " + disk + ", "
        + QString::number(available / kMegabyte) + " MB free";
}

Outcome<> check_free_space(const RunContext &run, const std::vector<PlannedComponent> &components,
                           DownloadOrder order)
{
    const SpacePlan plan = plan_space(run, components, order);
    // Missing uncompressed sizes only lower the figures, so they are reported as information and
    // do not cause a refusal.
    if (!plan.uncounted.isEmpty())
        run.info("The versions file does not say how much room "
                 + plan.uncounted.join(QStringLiteral(", "))
                 + " take once extracted; the free space is checked for what it says.");
    for (const QString &folder : plan.unmeasured)
        run.warning("The free space for " + folder + " could not be checked.");
    QStringList shortages;
    for (const VolumeNeed &need : plan.volumes) {
        // A volume can have a zero need, for example when every archive on it was kept whole and
        // extracts elsewhere; it is neither reported nor checked.
        if (need.needed == 0)
            continue;
        const std::uint64_t with_margin = need.needed + space_margin(need.needed);
        const QString disk = QString::fromStdString(need.volume.name);
        run.info("This run needs " + QString::number(megabytes_rounded_up(need.needed)) + " MB on "
                 + disk + " and keeps "
                 + QString::number(megabytes_rounded_up(space_margin(need.needed)))
                 + " MB more free there; " + QString::number(need.volume.available / kMegabyte)
                 + " MB are free.");
        // The free space is compared with the need plus the margin, and every short volume is
        // collected before failing, so one message names them all.
        if (need.volume.available < with_margin)
            shortages << space_shortage_text(disk, with_margin, need.volume.available);
    }
    if (shortages.isEmpty())
        return done();
    const QString figures = shortages.join(QStringLiteral("; "));
    Failure failure {QStringLiteral("Not enough disk space."),
                     "Not enough disk space: " + figures + ". Free some space and try again.",
                     "Not enough disk space: " + figures};
    // Marks the failure as lack of space rather than as a general error.
    failure.disk_full = true;
    return failure;
}

Outcome<> check_installation_writable(RunContext &run)
{
    // On macOS the install and component folders are left out; the remaining folders are the ones
    // this process writes itself.
    if (run.on(TargetOs::Darwin))
        return check_writable(run,
                              {&InstalledLayout::binaries_dir, &InstalledLayout::user_temp_dir,
                               &InstalledLayout::user_data_dir});
    return check_writable(run,
                          {&InstalledLayout::install_dir, &InstalledLayout::component_dir,
                           &InstalledLayout::binaries_dir, &InstalledLayout::user_temp_dir,
                           &InstalledLayout::user_data_dir});
}

Outcome<> check_writable(const RunContext &run, const std::vector<LayoutFolder> &folders)
{
    // Folders with the same nearest existing folder are probed only once. Because a failed probe
    // returns at once, a folder found in this set has already passed.
    std::set<fs::path> probed;
    for (const LayoutFolder folder : folders) {
        const QString path = run.layout.*folder;
        const std::optional<fs::path> existing = nearest_existing_folder(path);
        QString reason;
        // Only the first unwritable folder is reported; the folders after it are not tried.
        if (!existing) {
            reason = QStringLiteral("no part of it exists");
        } else if (probed.insert(*existing).second) {
            const platform::Result probe = platform::probe_writable(utf8_path(*existing));
            if (!probe)
                reason = reason_of(probe);
        }
        if (reason.isEmpty())
            continue;
        run.error("Cannot write to " + path + ": " + reason);
        return Failure {{}, "the folder " + path + " cannot be written (" + reason + ")"};
    }
    return done();
}

QString disk_name(const RunContext &run, const QString &path)
{
    if (const std::optional<platform::Volume> volume = run.platform.volume_of(path.toStdString()))
        return QString::fromStdString(volume->name);
    // Without a volume name the path's parent folder names the disk in messages.
    return parent_of(path, run.os);
}

Failure disk_full_failure(const RunContext &run, const QString &path, const QString &what)
{
    const QString disk = disk_name(run, path);
    Failure failure {"Not enough disk space on " + disk + ".",
                     "Not enough disk space on " + disk + " to write " + what
                         + ". Free some space on " + disk + " and try again."};
    failure.disk_full = true;
    return failure;
}

Failure failed_extraction(const RunContext &run, Component component, const QString &destination,
                          const std::optional<ExtractionWrites> &writes, bool out_of_space)
{
    const QString zip_path = run.archive_path(component);
    const QString file_name = last_path_component(zip_path);
    if (writes) {
        for (const fs::path &entry : writes->entries) {
            std::error_code error;
            // Existence is checked without following links, so a dangling link the extraction made
            // is still removed.
            if (!fs::exists(fs::symlink_status(entry, error)))
                continue;
            const platform::Result removed = platform::remove_tree(utf8_path(entry));
            if (!removed)
                run.error("Could not remove the partial extraction "
                          + QString::fromStdString(utf8_path(entry)) + ": "
                          + QString::fromStdString(removed.error));
        }
        std::error_code ignored;
        for (const fs::path &folder : writes->made_folders)
            fs::remove(folder, ignored); // only when empty
        if (writes->destination_made)
            fs::remove(host_path(destination), ignored); // only when empty
        run.info("Removed what the extraction of " + file_name + " wrote in " + destination + ".");
    }
    const std::optional<QString> &version = component_version(run.versions, component);
    const bool verified
        = version && archive_record(run.integrity, component, *version, run.os).has_value();
    // The archive is kept only when the versions file has a record for this version, the failure
    // was not lack of space, and the file is there. Otherwise an archive that is there is removed,
    // and a failure to remove it only warns.
    if (verified && !out_of_space && path_exists(zip_path)) {
        run.info("The verified archive " + zip_path
                 + " is kept; the next run extracts it without fetching it again.");
    } else if (path_exists(zip_path)) {
        const platform::Result removed = platform::remove_file(zip_path.toStdString());
        if (!removed)
            run.warning("Could not remove " + zip_path + ": "
                        + QString::fromStdString(removed.error));
    }
    if (out_of_space)
        return disk_full_failure(run, destination, "the files of " + file_name);
    // An extraction failure that is not lack of space returns an empty Failure: the lines logged
    // above say what happened.
    return Failure {};
}

void remove_extracted_components(const RunContext &run,
                                 const std::vector<PlannedComponent> &components)
{
    for (const PlannedComponent &planned : components) {
        const auto record = run.installed_files.find(planned.component);
        // Components this run did not record, or recorded with no files, are left alone.
        if (record == run.installed_files.end() || record->second.empty())
            continue;
        const fs::path destination = host_path(run.layout.*planned.destination);
        std::size_t removed_files = 0;
        for (const auto &[path, file] : record->second) {
            const fs::path target = destination / host_path_from_utf8(path);
            const platform::Result removed = platform::remove_file(utf8_path(target));
            // A file that cannot be removed is warned about and skipped, so the removal goes on
            // for the rest. The count and the final line cover only the files actually removed.
            if (!removed) {
                run.warning("Could not remove " + QString::fromStdString(utf8_path(target)) + ": "
                            + QString::fromStdString(removed.error));
                continue;
            }
            ++removed_files;
            // Clears the folders this removal leaves empty, between the file and the destination.
            remove_empty_folders_above(target, destination);
        }
        run.info("Removed " + QString::number(removed_files) + " files from "
                 + run.layout.*planned.destination
                 + ", installed by this run: the disk ran out of space.");
    }
}

} // namespace vesk::steps
