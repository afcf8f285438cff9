// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Fetches one archive from the distribution server into a local file, streamed in chunks that
// the run control counts and the run's reports show, checked against what the versions file
// records as its bytes arrive, resumed where an earlier run stopped, and held once complete
// until its extraction (archive_store.h). A cancel stops the transfer wherever it waits.

#include "vesk/config/config.h"
#include "vesk/engine/archive/archive_store.h"
#include "vesk/engine/core/network_health.h"
#include "vesk/engine/core/outcome.h"
#include "vesk/engine/core/run_control.h"
#include "vesk/engine/core/run_events.h"
#include "vesk/engine/release/member_manifest.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/support/diagnostics.h"
#include "vesk/support/http_session.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vesk {

// What to fetch, where to, and how to check it.
struct DownloadRequest
{
    // The archive on each mirror, in the order they are tried (the primary first).
    QStringList urls;
    QString target; // the local file
    // The size and SHA-256 the versions file records; none: the download is not checked (a
    // build with a release key then downloads nothing).
    std::optional<release::ArchiveRecord> record;
    qint64 packet_size = 1048576; // bytes a chunk of the progress counts
};

// Parts of an archive, fetched with range requests into a file of the archive's size whose
// other bytes stay unwritten (a sparse file where the file system has them).
struct RangeRequest
{
    QString url; // the archive
    QString target; // the local file
    std::uint64_t file_size = 0; // the archive's recorded size
    std::vector<release::ByteRange> ranges; // in order, none touching another
    qint64 packet_size = 1048576; // bytes a chunk of the progress counts
};

// How a range request ended when it did not fail.
enum class RangeResult { fetched, ranges_ignored, cancelled };

// Joins ranges that touch or overlap into one, in order of their offsets.
std::vector<release::ByteRange> joined_ranges(std::vector<release::ByteRange> ranges);

class Downloader
{
public:
    // network: what the run has learned of its mirrors and proxy (shared with the release
    // catalog); none: this downloader's own.
    Downloader(const Configuration &configuration, RunControl &control, DiagnosticSink &diagnostics,
               ArchiveStore &archives, std::shared_ptr<NetworkHealth> network = {});

    // Done once the archive is complete, verified and held; a complete archive that an earlier
    // run kept at the target (its extraction failed) is taken without fetching anything when it
    // matches its record. Each mirror is tried in turn (one that failed earlier in the run last;
    // a stall is not tried again on the same mirror while another is left): a network failure,
    // an error status, a status other than 200 (or 206 when resuming), a body that does not match
    // its record or a transfer below the throughput floor moves on to the next, with a
    // diagnostic line naming both. When the last one fails too: a failure without a message
    // after its diagnostic line for a wrong status or a body that does not match its record (the
    // file is deleted), or one whose message is the network failure or the error status after
    // the session's retries. A failure with `disk_full` at once, from whichever mirror, when the
    // file cannot be written for lack of space (the partial file and its resume record removed
    // first). A failure without a message at once for a missing record in a build that verifies,
    // and without a line when cancelled (what arrived is kept for the next run).
    Outcome<> download(const DownloadRequest &request, RunEvents &events) const;

    // A small file (a manifest) into memory: from each URL in turn until one answers with
    // exactly the recorded bytes. Nothing longer than the record (or kMaxManifestBytes) is
    // read. A failure's message says why none did ("could not be fetched from ..."), also when
    // cancelled.
    Outcome<std::string> fetch_document(const QStringList &urls,
                                        const release::FileRecord &record) const;

    // Each range with a request of its own, all through one session (one connection, reused).
    // ranges_ignored when the server answers with the whole file instead; cancelled when the run
    // is; a failure (its message the reason) for any other answer, a network failure or a file
    // that cannot be written. The progress counts the bytes of the ranges only.
    Outcome<RangeResult> fetch_ranges(const RangeRequest &request, RunEvents &events) const;

private:
    // The timeouts, throughput floor and proxy of the configuration; the run's cancel stops a
    // request.
    RequestOptions request_options() const;
    // One attempt from one mirror, as download; what the transfer throws becomes its failure.
    Outcome<> download_from_mirror(const QString &url, const DownloadRequest &request,
                                   RunEvents &events, bool other_mirrors_left) const;
    // The attempt itself: false after a refusal's line or when cancelled; throws for a network
    // failure, an error status or a file that cannot be written. other_mirrors_left: a stall is
    // not retried here.
    bool download_from(const QString &url, const DownloadRequest &request, RunEvents &events,
                       bool other_mirrors_left) const;
    void discard_partial_archive(const DownloadRequest &request) const;
    // The failure of a transfer from `url`, for the rest of the run.
    void note_failure(const QString &url, const std::exception *error) const;
    // Holds a complete archive that an earlier run left at the target when it matches the
    // record; false (nothing held) otherwise.
    bool take_kept_archive(const DownloadRequest &request, RunEvents &events) const;

    const Configuration &configuration_;
    RunControl &control_;
    DiagnosticSink &diagnostics_;
    ArchiveStore &archives_;
    std::shared_ptr<NetworkHealth> network_;
};

} // namespace vesk
