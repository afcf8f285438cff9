// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// One archive from the distribution server into a file that is held from its creation to the
// end of its extraction (vesk/platform/files.h).
//
// Integrity: when the versions file records the archive's size and SHA-256, the archive is
// hashed as its bytes arrive (on the receiving thread, while the engine's thread writes them)
// and compared when it is complete; a mismatch deletes it, so nothing is ever extracted from an
// archive that did not verify. A build with a release key downloads no archive that the (signed)
// versions file does not record.
//
// Resuming: the server's validator (a strong ETag, or Last-Modified when a digest will check the
// result) is kept in "<archive>.resume" while the archive is incomplete. A later run that finds
// both asks for the rest with Range and If-Range; a server whose file changed, or that ignores
// ranges, answers with the whole file and the download starts over.
//
// Cancelling: the engine's cancel token stops the transfer wherever it waits (connecting, a
// stalled read, a pause before a retry) and wakes this thread; every byte received until then
// is written, so a slow link loses nothing that a later run would have to fetch again.

#include "vesk/engine/transfer/downloader.h"

#include "vesk/engine/release/release_signature.h"
#include "vesk/engine/transfer/chunk_pipe.h"
#include "vesk/platform/files.h"
#include "vesk/support/host_path.h"
#include "vesk/support/http_session.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vesk {

namespace {

// Chunks received ahead of the engine thread: enough to ride over its disk writes, little memory.
constexpr std::size_t kDownloadChunksInFlight = 4;
// Pause after a completed download, for the GUI thread to catch up.
constexpr std::chrono::milliseconds kAfterTaskPause {100};
// The kept part of an archive is hashed again through a bounded buffer.
constexpr std::size_t kPrefixReadBufferSize = 1024 * 1024;
// A validator goes back to the server in a header line; the resume file lies in a folder that
// other programs of the user can write, so anything longer or not printable is not used.
constexpr std::size_t kMaxValidatorLength = 256;

QString resume_file_path(const QString &archive_path)
{
    return archive_path + QStringLiteral(".resume");
}

bool is_header_safe(const std::string &value)
{
    return !value.empty() && value.size() <= kMaxValidatorLength
        && std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

bool is_strong_etag(const std::string &value)
{
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

// The validator a later run may resume with: a strong ETag; Last-Modified only when a published
// digest will check the joined file (a date may not change when the content does).
std::optional<std::string> resume_validator(const HttpResponse &head, bool digest_published)
{
    if (const auto etag = head.header("ETag");
        etag && is_strong_etag(*etag) && is_header_safe(*etag))
        return etag;
    if (!digest_published)
        return std::nullopt;
    if (const auto modified = head.header("Last-Modified"); modified && is_header_safe(*modified))
        return modified;
    return std::nullopt;
}

// "<url>\n<validator>\n", replaced whole. Failing to keep it only costs a later resume.
void write_resume_file(const QString &path, const QString &url, const std::string &validator,
                       DiagnosticSink &diagnostics)
{
    QSaveFile file(path);
    const QByteArray text = url.toUtf8() + '\n' + QByteArray::fromStdString(validator) + '\n';
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        diagnostics.warning("Could not keep " + path + ": " + file.errorString());
}

// The validator kept for this archive, if it is one this run may send. It may come from
// another mirror of the same archive: If-Range lets the server answer with the rest only when
// its file has that very validator (a mirror synchronised with times kept), else whole.
std::optional<std::string> read_resume_file(const QString &path, const QStringList &urls,
                                            bool digest_published)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    if (lines.size() < 2 || !urls.contains(QString::fromUtf8(lines[0])))
        return std::nullopt;
    const std::string validator = lines[1].toStdString();
    if (!is_header_safe(validator) || (!is_strong_etag(validator) && !digest_published))
        return std::nullopt;
    return validator;
}

struct ContentRange
{
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::optional<std::uint64_t> complete_length;
};

// "bytes 100-999/1000" (or ".../*"); nullopt for anything else.
std::optional<ContentRange> parse_content_range(const std::string &value)
{
    unsigned long long first = 0, last = 0;
    char complete[32] = {};
    int consumed = 0;
    if (std::sscanf(value.c_str(), "bytes %llu-%llu/%31[0-9*]%n", &first, &last, complete,
                    &consumed)
            != 3
        || static_cast<std::size_t>(consumed) != value.size() || last < first)
        return std::nullopt;
    ContentRange range {first, last, std::nullopt};
    if (std::string(complete) != "*") {
        range.complete_length = std::stoull(complete);
        if (*range.complete_length <= last)
            return std::nullopt;
    }
    return range;
}

// The part of the archive an earlier run kept, opened to append to, its bytes fed to `hash`
// (when there is one); null when there is no part this run may go on from, or when `cancel`
// was requested while it was read.
std::unique_ptr<platform::HeldFile> open_kept_part(
    const QString &archive_path, const std::optional<release::ArchiveRecord> &record,
    std::optional<release::Sha256> &hash, const std::stop_token &cancel)
{
    std::string error;
    auto file = platform::HeldFile::open_for_append(archive_path.toStdString(), error);
    const std::uint64_t kept = file ? file->size().value_or(0) : 0;
    // A kept part as long as the whole archive cannot be the start of it: fetched anew.
    if (kept == 0 || (record && kept >= record->size))
        return nullptr;
    if (!hash)
        return file;
    std::vector<char> buffer(kPrefixReadBufferSize);
    for (std::uint64_t offset = 0; offset < kept;) {
        if (cancel.stop_requested())
            return nullptr;
        const auto wanted
            = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), kept - offset));
        const std::int64_t got = file->read_at(offset, buffer.data(), wanted);
        if (got <= 0)
            return nullptr;
        hash->update(buffer.data(), static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    return file;
}

} // namespace

std::vector<release::ByteRange> joined_ranges(std::vector<release::ByteRange> ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const release::ByteRange &a, const release::ByteRange &b) {
                  return a.offset < b.offset;
              });
    std::vector<release::ByteRange> joined;
    for (const release::ByteRange &range : ranges) {
        if (range.length == 0)
            continue;
        if (!joined.empty() && range.offset <= joined.back().end()) {
            const std::uint64_t end = std::max(joined.back().end(), range.end());
            joined.back().length = end - joined.back().offset;
        } else {
            joined.push_back(range);
        }
    }
    return joined;
}

Downloader::Downloader(const Configuration &configuration, RunControl &control,
                       DiagnosticSink &diagnostics, ArchiveStore &archives,
                       std::shared_ptr<NetworkHealth> network)
    : configuration_(configuration)
    , control_(control)
    , diagnostics_(diagnostics)
    , archives_(archives)
    , network_(network ? std::move(network)
                       : std::make_shared<NetworkHealth>(configuration.server.mirrors))
{ }

void Downloader::note_failure(const QString &url, const std::exception *error) const
{
    if (control_.is_cancelled())
        return;
    network_->mirror_failed(url);
    const auto *http = dynamic_cast<const HttpError *>(error);
    if (http && http->kind() == HttpError::Kind::Proxy)
        network_->proxy_failed(QString::fromUtf8(http->what()));
}

bool Downloader::download(const DownloadRequest &request, RunEvents &events) const
{
    if (request.packet_size <= 0)
        throw std::invalid_argument("packet_size must be positive");
    if (request.urls.isEmpty())
        throw std::invalid_argument("no URL to download from");
    if (control_.is_cancelled())
        return false;
    const QString file_name = last_path_component(request.target);
    if (!request.record && !configuration_.server.release_public_key.isEmpty()) {
        diagnostics_.error("No checksum published for " + file_name);
        return false;
    }
    if (request.record && take_kept_archive(request, events))
        return true;
    // A mirror that failed earlier in this run is asked last.
    const QStringList urls = network_->in_asking_order(request.urls);
    const bool several = urls.size() > 1;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const QString &url = urls[i];
        const bool last = i + 1 == urls.size();
        if (several)
            diagnostics_.info("Fetching " + file_name + " from " + url);
        QString reason; // a refusal that returns false has said why already
        try {
            if (download_from(url, request, events, !last)) {
                network_->transfer_succeeded();
                return true;
            }
            note_failure(url, nullptr);
        } catch (const DiskFullError &) {
            // The disk failed, not the mirror, which keeps its place; another mirror would fill
            // the same disk. Nothing of the archive stays on a disk that has run out of space:
            // the next run fetches it whole.
            archives_.release(request.target);
            const platform::Result removed = platform::remove_file(request.target.toStdString());
            QFile::remove(resume_file_path(request.target));
            if (!removed)
                diagnostics_.warning("Could not remove the partial " + file_name + ": "
                                     + QString::fromStdString(removed.error));
            else
                diagnostics_.info("Removed the partial " + file_name
                                  + " and its resume record: the disk is full.");
            throw;
        } catch (const std::exception &error) {
            note_failure(url, &error);
            if (last || control_.is_cancelled())
                throw;
            reason = " (" + QString::fromUtf8(error.what()) + ")";
        }
        if (last || control_.is_cancelled())
            return false;
        diagnostics_.warning("Mirror failed for " + file_name + ": " + url + reason + "; trying "
                             + urls[i + 1]);
    }
    return false;
}

bool Downloader::take_kept_archive(const DownloadRequest &request, RunEvents &events) const
{
    std::string error;
    std::unique_ptr<platform::HeldFile> file
        = platform::HeldFile::open(request.target.toStdString(), error);
    if (!file || file->size() != request.record->size)
        return false;
    release::Sha256 hash;
    std::vector<char> buffer(kPrefixReadBufferSize);
    for (std::uint64_t offset = 0; offset < request.record->size;) {
        if (control_.is_cancelled())
            return false;
        const auto wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(buffer.size(), request.record->size - offset));
        const std::int64_t got = file->read_at(offset, buffer.data(), wanted);
        if (got <= 0)
            return false;
        hash.update(buffer.data(), static_cast<std::size_t>(got));
        offset += static_cast<std::uint64_t>(got);
    }
    if (hash.hex_digest() != request.record->sha256)
        return false;
    QFile::remove(resume_file_path(request.target));
    archives_.hold(request.target, std::move(file));
    control_.set_progress(1, 1);
    events.task_progress_changed();
    events.total_progress_changed();
    events.step_completed();
    diagnostics_.info("Using " + request.target
                      + ", complete and verified, kept from an earlier run.");
    return true;
}

bool Downloader::download_from(const QString &url, const DownloadRequest &request,
                               RunEvents &events, bool other_mirrors_left) const
{
    const QString &download_archive_path = request.target;
    const qint64 packet_size = request.packet_size;
    const std::optional<release::ArchiveRecord> &record = request.record;
    if (control_.is_cancelled())
        return false;

    const QString file_name = last_path_component(download_archive_path);
    const QString resume_path = resume_file_path(download_archive_path);

    // A file held from an earlier download to the same path is replaced, not kept open.
    archives_.release(download_archive_path);
    // The digest of everything written to the archive; a new one when the archive starts over.
    std::optional<release::Sha256> hash;
    auto start_hash = [&] {
        hash.reset();
        if (record)
            hash.emplace();
    };
    start_hash();
    std::optional<std::string> validator
        = read_resume_file(resume_path, request.urls, static_cast<bool>(record));
    std::unique_ptr<platform::HeldFile> file;
    if (validator)
        file = open_kept_part(download_archive_path, record, hash, control_.cancel_token());
    if (control_.is_cancelled())
        return false; // the kept part, if any, stays as it is
    if (!file) {
        validator.reset();
        start_hash();
    }
    const std::uint64_t resume_offset = file ? file->size().value_or(0) : 0;

    auto session
        = create_request_session(configuration_.server.ca_bundle, configuration_.server.retries);
    RequestOptions options = request_options();
    options.retry_stalls = !other_mirrors_left;
    if (validator)
        options.headers
            = {"Range: bytes=" + std::to_string(resume_offset) + "-", "If-Range: " + *validator};

    using clock = std::chrono::steady_clock;
    qint64 total_size = 0;
    int total_chunks = 0;
    qint64 downloaded_bytes = 0;
    qint64 bytes_before_this_run = 0;
    int chunk_number = 0;
    clock::time_point start_time;

    // Appends a received chunk to the archive; false (nothing written) once the archive would
    // be longer than recorded. Runs on this (the engine's) thread only.
    bool longer_than_recorded = false;
    auto write_chunk = [&](const std::string &chunk) -> bool {
        if (record && static_cast<std::uint64_t>(downloaded_bytes) > record->size) {
            longer_than_recorded = true;
            return false;
        }
        if (!chunk.empty()) {
            const platform::Result written = file->write(chunk.data(), chunk.size());
            if (!written && platform::is_disk_full(written.code))
                throw DiskFullError(written.error, download_archive_path);
            if (!written)
                throw std::runtime_error(written.error);
        }
        return true;
    };
    // Counted and reported, then written. After a cancel the chunks still on their way are
    // written without being reported: what was received is kept for the next run.
    bool cancelled = false;
    auto handle_chunk = [&](const std::string &chunk) -> bool {
        control_.set_progress(++chunk_number, total_chunks);
        downloaded_bytes += static_cast<qint64>(chunk.size());
        const double elapsed = std::chrono::duration<double>(clock::now() - start_time).count();
        const double downloaded_mb = static_cast<double>(downloaded_bytes) / 1048576.0;
        const double total_mb = static_cast<double>(total_size) / 1048576.0;
        const double speed = elapsed > 0
            ? static_cast<double>(downloaded_bytes - bytes_before_this_run) / 1048576.0 / elapsed
            : 0.0;
        const QString statistics = QString::number(downloaded_mb, 'f', 1) + " / "
            + QString::number(total_mb, 'f', 1) + " MB - " + QString::number(speed, 'f', 1)
            + " MB/s";
        events.task_progress_changed();
        events.statistics(statistics);
        events.total_progress_changed();
        cancelled = control_.is_cancelled();
        return write_chunk(chunk);
    };
    auto keep_received_chunk = [&](const std::string &chunk) -> bool {
        downloaded_bytes += static_cast<qint64>(chunk.size());
        return write_chunk(chunk);
    };

    // The receiving side, on a thread of its own: the head's checks and the file's opening run
    // there while this thread waits for the first chunk, so nothing is touched by both at once.
    struct Received
    {
        VeskRequestSession::StreamResult result;
        std::exception_ptr error;
        long error_status = 0;
        bool wrong_status = false;
        bool range_not_satisfiable = false;
        bool announced_size_differs = false;
    } received;
    transfer::ChunkPipe pipe(kDownloadChunksInFlight);
    // Stops the transfer: a cancel of the run, or this thread leaving early (a failed write, an
    // archive longer than recorded), so that the receiver is never left waiting for data.
    std::stop_source stop_transfer;
    const std::stop_callback stop_on_cancel(control_.cancel_token(),
                                            [&stop_transfer] { stop_transfer.request_stop(); });
    options.stop = stop_transfer.get_token();

    auto on_head = [&](const HttpResponse &head) -> bool {
        if (head.status == 416 && resume_offset > 0) {
            received.range_not_satisfiable = true;
            return false;
        }
        if (head.is_error_status()) {
            received.error_status = head.status;
            return false;
        }
        const bool resumed = head.status == 206 && resume_offset > 0;
        if (head.status != 200 && !resumed) {
            diagnostics_.error("Failed to Download " + file_name + " ["
                               + QString::number(head.status) + "]");
            received.wrong_status = true;
            return false;
        }
        if (resumed) {
            const auto range = parse_content_range(head.header("Content-Range").value_or(""));
            if (!range || range->first != resume_offset)
                throw std::runtime_error("the server resumed " + url.toStdString()
                                         + " at another place than asked ("
                                         + head.header("Content-Range").value_or("no range") + ")");
            total_size = static_cast<qint64>(
                range->complete_length.value_or(resume_offset + head.content_length.value_or(0)));
            bytes_before_this_run = static_cast<qint64>(resume_offset);
            diagnostics_.info("Resuming " + file_name + " at byte " + QString::number(resume_offset)
                              + " of " + QString::number(total_size) + ".");
        } else {
            // The whole file: whatever was kept is not part of it.
            total_size = static_cast<qint64>(head.content_length.value_or(0));
            if (file) {
                file.reset();
                start_hash();
            }
        }
        if (record && total_size > 0 && static_cast<std::uint64_t>(total_size) != record->size) {
            received.announced_size_differs = true;
            return false;
        }
        if (!file) {
            std::string error;
            file = platform::HeldFile::create(download_archive_path.toStdString(), error);
            if (!file)
                throw std::runtime_error(error);
        }
        if (const auto kept = resume_validator(head, static_cast<bool>(record)))
            write_resume_file(resume_path, url, *kept, diagnostics_);
        else
            QFile::remove(resume_path);

        downloaded_bytes = bytes_before_this_run;
        total_chunks = static_cast<int>(total_size / packet_size);
        chunk_number = static_cast<int>(bytes_before_this_run / packet_size);
        control_.set_progress(chunk_number, total_chunks);
        start_time = clock::now();
        diagnostics_.info("Downloading " + file_name + "...");
        return true;
    };

    auto receive = [&] {
        const auto chunk_bytes = static_cast<std::size_t>(packet_size);
        std::string chunk;
        // Exceptions must not unwind through the HTTP library's C callbacks: kept and rethrown.
        try {
            received.result = session->get_streamed(
                url.toStdString(), options,
                [&](const HttpResponse &head) {
                    try {
                        return on_head(head);
                    } catch (...) {
                        received.error = std::current_exception();
                        return false;
                    }
                },
                [&](std::string_view data) {
                    try {
                        // Hashed here, while the data is fresh in the cache and the engine's
                        // thread writes: what is hashed is what is handed over, and the digest
                        // is read only once the whole body has been written.
                        if (hash)
                            hash->update(data);
                        while (!data.empty()) {
                            if (chunk.capacity() < chunk_bytes)
                                chunk.reserve(chunk_bytes);
                            const std::size_t taken
                                = std::min(chunk_bytes - chunk.size(), data.size());
                            chunk.append(data.data(), taken);
                            data.remove_prefix(taken);
                            if (chunk.size() == chunk_bytes) {
                                const bool handed_over = pipe.push(std::move(chunk));
                                chunk = std::string();
                                if (!handed_over)
                                    return false; // the engine thread has stopped
                            }
                        }
                        // Cancelled: what came in is kept, nothing more is waited for.
                        return !control_.is_cancelled();
                    } catch (...) {
                        received.error = std::current_exception();
                        return false;
                    }
                });
        } catch (const HttpError &error) {
            // Stopped by a cancel, or by the engine thread leaving early: it knows why.
            if (error.kind() == HttpError::Kind::Stopped)
                received.result.aborted = true;
            else
                received.error = std::current_exception();
        } catch (...) {
            received.error = std::current_exception();
        }
        // The last, shorter chunk counts only when the whole body has arrived; after a cancel
        // it is written all the same, as the start of the rest.
        const bool complete = !received.error && received.error_status == 0
            && !received.result.head.is_error_status() && !received.wrong_status
            && !received.result.aborted;
        if ((complete || control_.is_cancelled()) && !chunk.empty())
            pipe.push(std::move(chunk));
        pipe.close();
    };

    {
        std::thread receiver(receive);
        // Stops and joins the receiver however this thread leaves (a failed write throws).
        struct Join
        {
            transfer::ChunkPipe &pipe;
            std::stop_source &stop_transfer;
            std::thread &thread;
            ~Join()
            {
                stop_transfer.request_stop();
                pipe.stop();
                thread.join();
            }
        } join {pipe, stop_transfer, receiver};
        std::string chunk;
        while (pipe.pop(chunk)) {
            if (!(cancelled ? keep_received_chunk(chunk) : handle_chunk(chunk)))
                break;
        }
    }
    // A cancel that came after the whole archive had arrived and been written spoils nothing.
    const bool transfer_stopped = received.error || received.result.aborted;
    if (cancelled || (control_.is_cancelled() && transfer_stopped)) {
        file.reset(); // the partial file stays, and so does its validator
        return false;
    }
    if (received.error)
        std::rethrow_exception(received.error);
    if (received.range_not_satisfiable) {
        // The kept part is no start of the server's file: dropped, and the archive fetched whole.
        file->remove();
        file.reset();
        QFile::remove(resume_path);
        return download_from(url, request, events, other_mirrors_left);
    }
    const long error_status = received.error_status;
    if (error_status != 0 || received.result.head.is_error_status())
        throw std::runtime_error(
            std::to_string(error_status ? error_status : received.result.head.status)
            + " error for url " + url.toStdString());
    if (received.wrong_status)
        return false;
    const bool stopped_for_size = received.announced_size_differs || longer_than_recorded;
    if (received.result.aborted && !stopped_for_size)
        throw std::runtime_error("the download was stopped");
    if (stopped_for_size
        || (record
            && (static_cast<std::uint64_t>(downloaded_bytes) != record->size
                || hash->hex_digest() != record->sha256))) {
        if (file)
            file->remove();
        else
            QFile::remove(download_archive_path);
        QFile::remove(resume_path);
        diagnostics_.error("Checksum mismatch for " + file_name);
        return false;
    }
    if (!file)
        throw std::runtime_error("no file was written for " + url.toStdString());
    QFile::remove(resume_path);
    archives_.hold(download_archive_path, std::move(file));

    events.step_completed();
    control_.pause(kAfterTaskPause);
    diagnostics_.info("File " + file_name + " downloaded successfully.");
    return true;
}

RequestOptions Downloader::request_options() const
{
    RequestOptions options;
    options.connect_timeout = std::chrono::seconds(configuration_.server.timeout_seconds);
    options.read_timeout = std::chrono::seconds(configuration_.server.timeout_seconds);
    options.low_speed_bytes_per_second = configuration_.server.low_speed_bytes_per_second;
    options.low_speed_time = std::chrono::seconds(configuration_.server.low_speed_seconds);
    options.stop = control_.cancel_token();
    options.proxy = configuration_.server.proxy;
    return options;
}

std::optional<std::string> Downloader::fetch_document(const QStringList &urls,
                                                      const release::FileRecord &record,
                                                      QString &reason) const
{
    if (record.size > release::kMaxManifestBytes) {
        reason = "is recorded as " + QString::number(record.size) + " bytes, more than the "
            + QString::number(release::kMaxManifestBytes) + " a manifest may have";
        return std::nullopt;
    }
    auto session
        = create_request_session(configuration_.server.ca_bundle, configuration_.server.retries);
    RequestOptions options = request_options();
    options.max_body_bytes = record.size;
    const QStringList ordered = network_->in_asking_order(urls);
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const QString &url = ordered[i];
        if (control_.is_cancelled())
            break;
        options.retry_stalls = i + 1 == ordered.size();
        try {
            const HttpResponse response = session->get(url.toStdString(), options);
            if (response.status != 200) {
                reason = "could not be fetched from " + url + " ["
                    + QString::number(response.status) + "]";
                note_failure(url, nullptr);
                continue;
            }
            release::Sha256 hash;
            hash.update(response.body);
            if (response.body.size() != record.size || hash.hex_digest() != record.sha256) {
                reason = "from " + url + " does not match its record in the versions file";
                note_failure(url, nullptr);
                continue;
            }
            network_->transfer_succeeded();
            return response.body;
        } catch (const std::exception &error) {
            reason
                = "could not be fetched from " + url + " (" + QString::fromUtf8(error.what()) + ")";
            note_failure(url, &error);
        }
    }
    if (control_.is_cancelled())
        reason = QStringLiteral("was not fetched: the run was cancelled");
    return std::nullopt;
}

RangeResult Downloader::fetch_ranges(const RangeRequest &request, RunEvents &events,
                                     QString &reason) const
{
    if (request.packet_size <= 0)
        throw std::invalid_argument("packet_size must be positive");
    if (control_.is_cancelled())
        return RangeResult::cancelled;
    if (network_->has_failed(request.url)) {
        reason = "its server failed earlier in this run";
        return RangeResult::failed;
    }
    // Made empty and extended to the archive's size before it is opened for the parts.
    std::ofstream(host_path(request.target), std::ios::binary | std::ios::trunc).close();
    std::error_code resized;
    std::filesystem::resize_file(host_path(request.target), request.file_size, resized);
    std::fstream file(host_path(request.target), std::ios::binary | std::ios::in | std::ios::out);
    if (resized || !file) {
        reason = "cannot make " + request.target
            + (resized ? ": " + QString::fromStdString(resized.message()) : QString());
        return RangeResult::failed;
    }

    std::uint64_t total = 0;
    for (const release::ByteRange &range : request.ranges) {
        if (range.length == 0 || range.end() > request.file_size)
            throw std::invalid_argument("a range outside the file");
        total += range.length;
    }
    const qint64 packet_size = request.packet_size;
    const int total_chunks = static_cast<int>(static_cast<qint64>(total) / packet_size);
    std::uint64_t fetched = 0;
    control_.set_progress(0, total_chunks);
    const auto start_time = std::chrono::steady_clock::now();
    const QString file_name = last_path_component(request.url);
    diagnostics_.info("Fetching " + QString::number(request.ranges.size()) + " parts of "
                      + file_name + " (" + QString::number(total) + " of "
                      + QString::number(request.file_size) + " bytes)...");

    // One session for every range: libcurl keeps the connection between requests.
    auto session
        = create_request_session(configuration_.server.ca_bundle, configuration_.server.retries);
    for (const release::ByteRange &range : request.ranges) {
        RequestOptions options = request_options();
        // With a mirror to fall back on, a stall ends the parts at once: the whole archive
        // comes from the next mirror instead.
        options.retry_stalls = configuration_.server.mirrors.size() <= 1;
        options.headers = {"Range: bytes=" + std::to_string(range.offset) + "-"
                           + std::to_string(range.end() - 1)};
        bool ignored = false;
        QString refusal;
        bool local_failure = false; // the refusal is this machine's, not the server's
        std::uint64_t received = 0;
        try {
            const VeskRequestSession::StreamResult result = session->get_streamed(
                request.url.toStdString(), options,
                [&](const HttpResponse &head) {
                    if (head.status == 200) {
                        ignored = true;
                        return false;
                    }
                    const auto content_range
                        = parse_content_range(head.header("Content-Range").value_or(""));
                    if (head.status != 206 || !content_range || content_range->first != range.offset
                        || content_range->last != range.end() - 1
                        || content_range->complete_length != request.file_size) {
                        refusal = "the server answered " + QString::number(head.status) + " ("
                            + QString::fromStdString(head.header("Content-Range").value_or(""))
                            + ") for bytes " + QString::number(range.offset) + "-"
                            + QString::number(range.end() - 1);
                        return false;
                    }
                    file.seekp(static_cast<std::streamoff>(range.offset));
                    return static_cast<bool>(file);
                },
                [&](std::string_view data) {
                    if (received + data.size() > range.length) {
                        refusal = QStringLiteral("the server sent more than asked for");
                        return false;
                    }
                    file.write(data.data(), static_cast<std::streamsize>(data.size()));
                    if (!file) {
                        refusal = "cannot write " + request.target;
                        local_failure = true;
                        return false;
                    }
                    received += data.size();
                    fetched += data.size();
                    const int chunk = static_cast<int>(static_cast<qint64>(fetched) / packet_size);
                    control_.set_progress(chunk, total_chunks);
                    const double elapsed = std::chrono::duration<double>(
                                               std::chrono::steady_clock::now() - start_time)
                                               .count();
                    const double fetched_mb = static_cast<double>(fetched) / 1048576.0;
                    events.task_progress_changed();
                    events.statistics(
                        QString::number(fetched_mb, 'f', 1) + " / "
                        + QString::number(static_cast<double>(total) / 1048576.0, 'f', 1) + " MB - "
                        + QString::number(elapsed > 0 ? fetched_mb / elapsed : 0.0, 'f', 1)
                        + " MB/s");
                    events.total_progress_changed();
                    return !control_.is_cancelled();
                });
            if (control_.is_cancelled())
                return RangeResult::cancelled;
            if (ignored)
                return RangeResult::ranges_ignored;
            if (!refusal.isEmpty()) {
                reason = refusal;
                if (!local_failure)
                    note_failure(request.url, nullptr);
                return RangeResult::failed;
            }
            if (result.aborted || received != range.length) {
                reason = "bytes " + QString::number(range.offset) + "-"
                    + QString::number(range.end() - 1) + " arrived incomplete";
                note_failure(request.url, nullptr);
                return RangeResult::failed;
            }
        } catch (const std::exception &error) {
            if (control_.is_cancelled())
                return RangeResult::cancelled;
            reason = QString::fromUtf8(error.what());
            note_failure(request.url, &error);
            return RangeResult::failed;
        }
    }
    file.flush();
    if (!file) {
        reason = "cannot write " + request.target;
        return RangeResult::failed;
    }
    network_->transfer_succeeded();
    events.step_completed();
    diagnostics_.info("Fetched " + QString::number(fetched) + " bytes of " + file_name + ".");
    return RangeResult::fetched;
}

} // namespace vesk
