// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Extraction of an archive into a folder: the listing of what it creates directly inside the
// folder, the cleaning of those entries, then the extraction itself (libzip on Windows and
// Linux, the system's ditto on macOS, so that bundle metadata and signatures survive). Every
// archive is treated as hostile (zip_archive.h); a downloaded one is read through the file held
// since its download (archive_store.h). Progress goes to the run control and the run's reports;
// a cancel stops within one buffer of a member.

#include "vesk/config/target_os.h"
#include "vesk/engine/archive/archive_store.h"
#include "vesk/engine/core/outcome.h"
#include "vesk/engine/core/run_control.h"
#include "vesk/engine/core/run_events.h"
#include "vesk/platform/platform.h"
#include "vesk/support/diagnostics.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

// What an archive creates directly inside the destination: a folder (any member below it, or a
// folder member) or a file.
enum class EntryKind { folder, file };
// Names an archive creates directly inside the destination, in member order (first occurrence
// keeps its place, later members overwrite the kind).
using ZipListing = std::vector<std::pair<QString, EntryKind>>;
// SHA-256 digests by path below a destination ("models/a.bin").
using KnownDigests = std::map<std::string, std::string>;

// A path an archive extracts below the destination, "/"-separated as the extraction names it
// ("Pictoriva/qilm"), and whether its member is a folder.
struct MemberPath
{
    std::string path;
    bool folder = false;
};

// What an extraction gives back: the SHA-256 of each file it wrote, hashed as it was written, by
// its path below the destination ("models/a.bin"); none through ditto.
struct Extracted
{
    KnownDigests digests;
};

// What an extraction deletes from the destination first.
enum class Cleaning {
    top_level_entries, // each entry the listing names, as a whole
    none, // nothing: the caller has replaced what is to be replaced
};

// The listing in the form the diagnostics print: {'app': 'dir', 'readme.txt': 'file'}.
QString zip_listing_text(const ZipListing &listing);

class Extractor
{
public:
    // Free bytes available at a path (the destination of an extraction).
    using FreeSpaceProbe = std::function<std::uintmax_t(const QString &path)>;

    // os: whose naming rules apply (names equal ignoring case collide on Windows and macOS) and
    // how the archive is extracted. free_space: none measures the destination's volume.
    Extractor(TargetOs os, RunControl &control, DiagnosticSink &diagnostics, ArchiveStore &archives,
              platform::Platform &platform, FreeSpaceProbe free_space = {});

    // The listing; for an archive that cannot be read or that the extraction would refuse, a
    // failure with the reason as its message, after the error line "An unexpected error
    // occurred: ...".
    Outcome<ZipListing> listing(const QString &zip_path) const;
    // Every path the archive extracts, in member order; a failure as for the listing.
    Outcome<std::vector<MemberPath>> member_paths(const QString &zip_path) const;
    // Deletes each listed entry that is in the destination, never through a link. A failure
    // (the reason its message) after its diagnostic line at the first entry that cannot go.
    Outcome<> clean(const ZipListing &listing, const QString &extract_path) const;
    // Listing, cleaning (whose failures only warn) and the system's extraction, all of one and the
    // same file. The archive is deleted after success when asked. A failure (after its
    // diagnostic line) has the reason as its message and `disk_full` set when the extraction ran
    // out of space at its destination: the archive declared more than is free there, or a write
    // found the disk (or the quota) full. A cancelled extraction fails with an empty failure.
    Outcome<Extracted> extract(const QString &zip_path, const QString &extract_path,
                               bool delete_archive, RunEvents &events,
                               Cleaning cleaning = Cleaning::top_level_entries) const;
    // How the members are written: `automatic` uses several threads for an archive large enough
    // to gain from them; `single` writes one member after another, `parallel` uses threads
    // whatever the archive. Every way leaves the same files and reports the same outcome.
    enum class Threading { automatic, single, parallel };
    void set_threading(Threading threading) { threading_ = threading; }

    // The extraction through libzip, member by member.
    Outcome<Extracted> extract_with_libzip(const QString &zip_path, const QString &extract_path,
                                           bool delete_archive, RunEvents &events) const;
    // The extraction through the system's ditto (macOS).
    Outcome<Extracted> extract_with_ditto(const QString &zip_path, const QString &extract_path,
                                          bool delete_archive, RunEvents &events) const;

private:
    Failure unreadable(const std::exception &error) const;
    // The archive at zip_path: held since its download or opened now (then held only by the
    // caller). Throws std::runtime_error when it cannot be opened.
    std::shared_ptr<platform::HeldFile> archive_file(const QString &zip_path) const;
    // The plan of the archive, made once while it is held. Throws std::runtime_error on refusal.
    std::shared_ptr<const archive::PlannedArchive> plan_archive(const QString &zip_path) const;
    // The failure of an extraction that threw, after its diagnostic line.
    Failure failed(const QString &zip_path, const std::exception &error) const;

    TargetOs os_;
    RunControl &control_;
    DiagnosticSink &diagnostics_;
    ArchiveStore &archives_;
    platform::Platform &platform_;
    FreeSpaceProbe free_space_;
    Threading threading_ = Threading::automatic;
};

} // namespace vesk
