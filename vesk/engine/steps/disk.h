// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The disks a run writes to: checked before anything is fetched (free space for the archives
// and their extraction, folders that can be written), and named when one runs out of space
// anyway.

#include "vesk/engine/core/outcome.h"
#include "vesk/engine/run/run_context.h"
#include "vesk/engine/steps/folders.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vesk::steps {

// A component a run fetches and extracts, and where it is extracted, in the run's order.
struct PlannedComponent
{
    Component component;
    LayoutFolder destination;
};

// How a run's downloads and extractions follow one another.
enum class DownloadOrder {
    // Download, extract, remove the archive; then the next component (Windows, Linux).
    each_before_its_extraction,
    // Every archive first, all removed at the end of the run (macOS).
    all_before_extracting,
};

// The most a run adds to one volume at any point, beyond what was there before it.
struct VolumeNeed
{
    platform::Volume volume;
    std::uint64_t needed = 0; // bytes, without the margin
};

struct SpacePlan
{
    std::vector<VolumeNeed> volumes; // in the order the run first writes to them
    // Archives whose record gives no size (none at all, or no uncompressed size: then only the
    // download is counted), by file name.
    QStringList uncounted;
    // Folders whose volume the system could not tell (not checked).
    QStringList unmeasured;
};

// What the components need on each volume: an archive in the download folder (less what an
// earlier run kept of it), its members in its destination, the archive removed after its
// extraction. The previous files that an extraction replaces are counted as staying, as they
// may until the new ones are complete; a download folder on the same volume as a destination
// adds to it.
SpacePlan plan_space(const RunContext &run, const std::vector<PlannedComponent> &components,
                     DownloadOrder order);

// The space kept free on a volume beyond what the run needs there.
std::uint64_t space_margin(std::uint64_t needed);

// "needs 612 MB on C:, 180 MB free": megabytes of 1048576 bytes, the need rounded up and the
// free space down.
QString space_shortage_text(const QString &disk, std::uint64_t needed, std::uint64_t available);

// Refuses, before anything is fetched, when a volume has less free space than the run needs
// there with its margin: a disk_full failure whose message gives the figures of each volume
// that is short.
Outcome<> check_free_space(const RunContext &run, const std::vector<PlannedComponent> &components,
                           DownloadOrder order);

// Refuses when one of the folders (or, for one that does not exist yet, the nearest folder
// above it that does) cannot be written, trying it with a file made and removed at once. The
// failure's message is "the folder <folder> cannot be written (<reason>)", for the flow's
// failure row to put in its own words.
Outcome<> check_writable(const RunContext &run, const std::vector<LayoutFolder> &folders);

// check_writable over every folder an installation or an update writes to. On macOS the
// application and the models go where only the privileged script writes, so only the rest.
Outcome<> check_installation_writable(RunContext &run);

// The disk a path is on as its user knows it ("C:", "/home"); the path's folder when the
// system cannot tell.
QString disk_name(const RunContext &run, const QString &path);

// A step that could not write `what` to the disk of `path` for lack of space: the status line
// and the message name the disk.
Failure disk_full_failure(const RunContext &run, const QString &path, const QString &what);

// What an extraction that failed may have written in its destination, to be removed again: the
// entries it put in place (each removed as a whole) and the folders it made on the way to them
// (removed when empty, deepest first).
struct ExtractionWrites
{
    std::vector<std::filesystem::path> entries;
    std::vector<std::filesystem::path> made_folders;
    // The destination itself did not exist before: removed when empty again.
    bool destination_made = false;
};

// After an extraction of a component's archive into `destination` failed (not cancelled): what
// it wrote is removed (when `writes` is given). The archive stays for the next run only when it
// is complete and verified against its record and the failure was not lack of space (a line
// says where it is); else it goes. The step's failure: disk_full, naming the disk, when the
// extraction ran out of space (`out_of_space`, from the extraction's failure).
Failure failed_extraction(const RunContext &run, Component component, const QString &destination,
                          const std::optional<ExtractionWrites> &writes, bool out_of_space);

// After a run that failed for lack of space: removes what this run's extractions put in place
// (each file of each component's installed-file record below its destination, and the folders
// that leaves empty), so that the disk is left with the space it had. Only recorded files go:
// a destination may hold files that are not the product's.
void remove_extracted_components(const RunContext &run,
                                 const std::vector<PlannedComponent> &components);

} // namespace vesk::steps
