// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// One archive from the distribution server into a file that is held from its creation to the
// end of its extraction (vesk/platform/files.h).
//
// Integrity: when the versions file records the archive's size and SHA-256, the archive is
// hashed as its bytes are written (on a thread of its own, behind the engine's thread that writes
// them, so that neither the receiving thread nor the writing one waits for the digest) and
// compared when it is complete; a mismatch deletes it, so nothing is ever extracted from an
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
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vesk {

namespace {

// A download stopped because the disk of its file is full (or the user's quota on it is used
// up); no other mirror is asked, since each would fill the same disk.
class DiskFullError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Chunks received ahead of the engine thread: enough to ride over its disk writes, little memory.
constexpr std::size_t kDownloadChunksInFlight = 4;
// Chunks written and waiting for the hash, which is several times faster than the network: enough
// to ride over a moment without a free core.
constexpr std::size_t kHashChunksInFlight = 2;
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

// The digest of the chunks written to an archive, computed on a thread of its own in the order
// they were written. Stops (and joins) the thread when destroyed.
class ChunkHasher
{
public:
    // hash: fed with every chunk (read when the first one arrives, so it may be replaced until
    // then); buffers: where the hashed chunks go. Both outlive this.
    ChunkHasher(std::optional<release::Sha256> &hash, transfer::SpareBuffers &buffers)
        : hash_(hash)
        , buffers_(buffers)
        , pipe_(kHashChunksInFlight)
        , thread_([this] { hash_chunks(); })
    { }

    ~ChunkHasher() { abandon(); }

    ChunkHasher(const ChunkHasher &) = delete;
    ChunkHasher &operator=(const ChunkHasher &) = delete;

    // Hands a written chunk over; waits while the hash is kHashChunksInFlight chunks behind.
    // False once the hash has failed (finish says why).
    bool add(std::string chunk) { return pipe_.push(std::move(chunk)); }

    // Waits until every chunk handed over is hashed; throws what the hash threw.
    void finish()
    {
        pipe_.close();
        if (thread_.joinable())
            thread_.join();
        if (error_)
            std::rethrow_exception(error_);
    }

    // The digest is not wanted: the chunks still waiting are dropped.
    void abandon()
    {
        pipe_.stop();
        if (thread_.joinable())
            thread_.join();
    }

private:
    void hash_chunks()
    {
        std::string chunk;
        try {
            while (pipe_.pop(chunk)) {
                hash_->update(chunk);
                buffers_.give_back(std::move(chunk));
            }
        } catch (...) {
            error_ = std::current_exception();
            pipe_.stop();
        }
    }

    std::optional<release::Sha256> &hash_;
    transfer::SpareBuffers &buffers_;
    transfer::ChunkPipe pipe_;
    std::exception_ptr error_;
    std::thread thread_;
};

// One attempt at an archive from one mirror: the part an earlier run kept, the request, the body
// received on a thread of its own and written on the engine's, and what the attempt came to.
class ArchiveTransfer
{
public:
    enum class End { held, start_over, stopped };

    struct Parts
    {
        const Configuration &configuration;
        RunControl &control;
        DiagnosticSink &diagnostics;
        ArchiveStore &archives;
    };

    ArchiveTransfer(Parts parts, const QString &url, const DownloadRequest &request,
                    RunEvents &events)
        : parts_(parts)
        , url_(url)
        , request_(request)
        , events_(events)
        , file_name_(last_path_component(request.target))
        , resume_path_(resume_file_path(request.target))
        , pipe_(kDownloadChunksInFlight)
    {
        start_hash();
    }

    // Goes on from the part an earlier run kept, when its validator may be sent; false when the
    // run was cancelled meanwhile (the kept part, if any, stays as it is).
    bool take_kept_part()
    {
        const bool digest_published = static_cast<bool>(request_.record);
        validator_ = read_resume_file(resume_path_, request_.urls, digest_published);
        if (validator_)
            file_ = open_kept_part(request_.target, request_.record, hash_,
                                   parts_.control.cancel_token());
        if (parts_.control.is_cancelled())
            return false;
        if (!file_) {
            validator_.reset();
            start_hash();
        }
        resume_offset_ = file_ ? file_->size().value_or(0) : 0;
        return true;
    }

    // Receives the body and writes it; then what the attempt came to. Throws for a network
    // failure, an error status or a file that cannot be written (DiskFullError when the disk is
    // full).
    End run(RequestOptions options)
    {
        auto session = create_request_session(parts_.configuration.server.ca_bundle,
                                              parts_.configuration.server.retries);
        if (validator_)
            options.headers = {"Range: bytes=" + std::to_string(resume_offset_) + "-",
                               "If-Range: " + *validator_};
        // Stops the transfer: a cancel of the run, or this thread leaving early (a failed
        // write, an archive longer than recorded), so that the receiver never waits for data.
        const std::stop_callback stop_on_cancel(parts_.control.cancel_token(),
                                                [this] { stop_transfer_.request_stop(); });
        options.stop = stop_transfer_.get_token();
        receive_and_write(*session, options);
        return outcome();
    }

private:
    // What the receiving side saw; read by this thread once the receiver has ended.
    struct Received
    {
        VeskRequestSession::StreamResult result;
        std::exception_ptr error;
        long error_status = 0;
        bool wrong_status = false;
        bool range_not_satisfiable = false;
        bool announced_size_differs = false;
    };

    // The digest of everything written to the archive; a new one when the archive starts over.
    void start_hash()
    {
        hash_.reset();
        if (request_.record)
            hash_.emplace();
    }

    // The body, received on a thread of its own, written on this one and hashed on a third.
    void receive_and_write(VeskRequestSession &session, const RequestOptions &options)
    {
        if (hash_)
            hasher_.emplace(hash_, buffers_);
        // Stops the hash however this thread leaves, once the receiver has been joined.
        struct EndHash
        {
            std::optional<ChunkHasher> &hasher;
            ~EndHash() { hasher.reset(); }
        } end_hash {hasher_};
        std::thread receiver([&] { receive(session, options); });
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
        } join {pipe_, stop_transfer_, receiver};
        std::string chunk;
        while (pipe_.pop(chunk)) {
            if (!(cancelled_ ? keep_received_chunk(std::move(chunk))
                             : handle_chunk(std::move(chunk))))
                break;
        }
        // After a cancel the digest is not read: the next run hashes the kept part anew.
        if (hasher_ && cancelled_)
            hasher_->abandon();
        else if (hasher_)
            hasher_->finish();
    }

    // The receiving side, on a thread of its own: the head's checks and the file's opening run
    // there while the engine's thread waits for the first chunk, so nothing is touched by both
    // at once. Exceptions must not unwind through the HTTP library's C callbacks: kept and
    // rethrown by the engine's thread.
    void receive(VeskRequestSession &session, const RequestOptions &options)
    {
        std::string chunk;
        try {
            received_.result = session.get_streamed(
                url_.toStdString(), options,
                [&](const HttpResponse &head) {
                    try {
                        return on_head(head);
                    } catch (...) {
                        received_.error = std::current_exception();
                        return false;
                    }
                },
                [&](std::string_view data) {
                    try {
                        return on_data(data, chunk);
                    } catch (...) {
                        received_.error = std::current_exception();
                        return false;
                    }
                });
        } catch (const HttpError &error) {
            // Stopped by a cancel, or by the engine thread leaving early: it knows why.
            if (error.kind() == HttpError::Kind::Stopped)
                received_.result.aborted = true;
            else
                received_.error = std::current_exception();
        } catch (...) {
            received_.error = std::current_exception();
        }
        // The last, shorter chunk counts only when the whole body has arrived; after a cancel
        // it is written all the same, as the start of the rest.
        const bool complete = !received_.error && received_.error_status == 0
            && !received_.result.head.is_error_status() && !received_.wrong_status
            && !received_.result.aborted;
        if ((complete || parts_.control.is_cancelled()) && !chunk.empty())
            pipe_.push(std::move(chunk));
        pipe_.close();
    }

    // The answer's head: whether its body is taken, and from where in the archive.
    bool on_head(const HttpResponse &head)
    {
        if (head.status == 416 && resume_offset_ > 0) {
            received_.range_not_satisfiable = true;
            return false;
        }
        if (head.is_error_status()) {
            received_.error_status = head.status;
            return false;
        }
        const bool resumed = head.status == 206 && resume_offset_ > 0;
        if (head.status != 200 && !resumed) {
            parts_.diagnostics.error("Failed to Download " + file_name_ + " ["
                                     + QString::number(head.status) + "]");
            received_.wrong_status = true;
            return false;
        }
        if (resumed)
            take_resumed_head(head);
        else
            take_whole_head(head);
        const std::optional<release::ArchiveRecord> &record = request_.record;
        if (record && total_size_ > 0 && static_cast<std::uint64_t>(total_size_) != record->size) {
            received_.announced_size_differs = true;
            return false;
        }
        if (!file_) {
            std::string error;
            file_ = platform::HeldFile::create(request_.target.toStdString(), error);
            if (!file_)
                throw std::runtime_error(error);
        }
        keep_validator(head);
        start_progress();
        return true;
    }

    void take_resumed_head(const HttpResponse &head)
    {
        const auto range = parse_content_range(head.header("Content-Range").value_or(""));
        if (!range || range->first != resume_offset_)
            throw std::runtime_error("the server resumed " + url_.toStdString()
                                     + " at another place than asked ("
                                     + head.header("Content-Range").value_or("no range") + ")");
        total_size_ = static_cast<qint64>(
            range->complete_length.value_or(resume_offset_ + head.content_length.value_or(0)));
        bytes_before_this_run_ = static_cast<qint64>(resume_offset_);
        parts_.diagnostics.info("Resuming " + file_name_ + " at byte "
                                + QString::number(resume_offset_) + " of "
                                + QString::number(total_size_) + ".");
    }

    // The whole file: whatever was kept is not part of it.
    void take_whole_head(const HttpResponse &head)
    {
        total_size_ = static_cast<qint64>(head.content_length.value_or(0));
        if (file_) {
            file_.reset();
            start_hash();
        }
    }

    void keep_validator(const HttpResponse &head)
    {
        if (const auto kept = resume_validator(head, static_cast<bool>(request_.record)))
            write_resume_file(resume_path_, url_, *kept, parts_.diagnostics);
        else
            QFile::remove(resume_path_);
    }

    void start_progress()
    {
        downloaded_bytes_ = bytes_before_this_run_;
        total_chunks_ = static_cast<int>(total_size_ / request_.packet_size);
        chunk_number_ = static_cast<int>(bytes_before_this_run_ / request_.packet_size);
        parts_.control.set_progress(chunk_number_, total_chunks_);
        start_time_ = std::chrono::steady_clock::now();
        parts_.diagnostics.info("Downloading " + file_name_ + "...");
    }

    // Bytes of the body, handed over in chunks of the packet size.
    bool on_data(std::string_view data, std::string &chunk)
    {
        const auto chunk_bytes = static_cast<std::size_t>(request_.packet_size);
        while (!data.empty()) {
            if (chunk.capacity() < chunk_bytes)
                chunk = buffers_.take(chunk_bytes);
            const std::size_t taken = std::min(chunk_bytes - chunk.size(), data.size());
            chunk.append(data.data(), taken);
            data.remove_prefix(taken);
            if (chunk.size() == chunk_bytes) {
                const bool handed_over = pipe_.push(std::move(chunk));
                chunk = std::string();
                if (!handed_over)
                    return false; // the engine thread has stopped
            }
        }
        // Cancelled: what came in is kept, nothing more is waited for.
        return !parts_.control.is_cancelled();
    }

    // Counted and reported, then written. After a cancel the chunks still on their way are
    // written without being reported: what was received is kept for the next run.
    bool handle_chunk(std::string chunk)
    {
        parts_.control.set_progress(++chunk_number_, total_chunks_);
        downloaded_bytes_ += static_cast<qint64>(chunk.size());
        events_.task_progress_changed();
        events_.statistics(statistics());
        events_.total_progress_changed();
        cancelled_ = parts_.control.is_cancelled();
        return write_chunk(std::move(chunk));
    }

    bool keep_received_chunk(std::string chunk)
    {
        downloaded_bytes_ += static_cast<qint64>(chunk.size());
        return write_chunk(std::move(chunk));
    }

    // "12.5 / 40.0 MB - 3.1 MB/s": the speed of this run's bytes only.
    QString statistics() const
    {
        const double elapsed
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time_).count();
        const double downloaded_mb = static_cast<double>(downloaded_bytes_) / 1048576.0;
        const double total_mb = static_cast<double>(total_size_) / 1048576.0;
        const double speed = elapsed > 0
            ? static_cast<double>(downloaded_bytes_ - bytes_before_this_run_) / 1048576.0 / elapsed
            : 0.0;
        return QString::number(downloaded_mb, 'f', 1) + " / " + QString::number(total_mb, 'f', 1)
            + " MB - " + QString::number(speed, 'f', 1) + " MB/s";
    }

    // Appends a received chunk to the archive and hands it to the hash (what is hashed is what
    // is written); false (nothing written) once the archive would be longer than recorded, or
    // once the hash has failed.
    bool write_chunk(std::string chunk)
    {
        if (request_.record
            && static_cast<std::uint64_t>(downloaded_bytes_) > request_.record->size) {
            longer_than_recorded_ = true;
            return false;
        }
        if (!chunk.empty()) {
            const platform::Result written = file_->write(chunk.data(), chunk.size());
            if (!written && platform::is_disk_full(written.code))
                throw DiskFullError(written.error);
            if (!written)
                throw std::runtime_error(written.error);
        }
        // After a cancel the digest is not read.
        if (hasher_ && !cancelled_)
            return hasher_->add(std::move(chunk));
        buffers_.give_back(std::move(chunk));
        return true;
    }

    // What the attempt came to, once the receiver has ended.
    End outcome()
    {
        // A cancel that came after the whole archive had arrived and been written spoils
        // nothing.
        const bool transfer_stopped = received_.error || received_.result.aborted;
        if (cancelled_ || (parts_.control.is_cancelled() && transfer_stopped)) {
            file_.reset(); // the partial file stays, and so does its validator
            return End::stopped;
        }
        if (received_.error)
            std::rethrow_exception(received_.error);
        if (received_.range_not_satisfiable) {
            // The kept part is no start of the server's file: dropped, and fetched whole.
            file_->remove();
            file_.reset();
            QFile::remove(resume_path_);
            return End::start_over;
        }
        const long error_status = received_.error_status;
        if (error_status != 0 || received_.result.head.is_error_status())
            throw std::runtime_error(
                std::to_string(error_status ? error_status : received_.result.head.status)
                + " error for url " + url_.toStdString());
        if (received_.wrong_status)
            return End::stopped;
        const bool stopped_for_size = received_.announced_size_differs || longer_than_recorded_;
        if (received_.result.aborted && !stopped_for_size)
            throw std::runtime_error("the download was stopped");
        if (stopped_for_size || !matches_record()) {
            discard_mismatch();
            return End::stopped;
        }
        if (!file_)
            throw std::runtime_error("no file was written for " + url_.toStdString());
        QFile::remove(resume_path_);
        parts_.archives.hold(request_.target, std::move(file_));
        return End::held;
    }

    // Spends the digest.
    bool matches_record()
    {
        const std::optional<release::ArchiveRecord> &record = request_.record;
        return !record
            || (static_cast<std::uint64_t>(downloaded_bytes_) == record->size
                && hash_->hex_digest() == record->sha256);
    }

    // Nothing is ever extracted from an archive that did not verify.
    void discard_mismatch()
    {
        if (file_)
            file_->remove();
        else
            QFile::remove(request_.target);
        QFile::remove(resume_path_);
        parts_.diagnostics.error("Checksum mismatch for " + file_name_);
    }

    Parts parts_;
    const QString &url_;
    const DownloadRequest &request_;
    RunEvents &events_;
    const QString file_name_;
    const QString resume_path_;

    std::optional<release::Sha256> hash_;
    // Buffers of chunks written (and hashed), for the chunks to come.
    transfer::SpareBuffers buffers_ {kDownloadChunksInFlight + kHashChunksInFlight + 3};
    std::optional<ChunkHasher> hasher_; // while the body is written, when there is a record
    std::optional<std::string> validator_;
    std::unique_ptr<platform::HeldFile> file_;
    std::uint64_t resume_offset_ = 0;

    qint64 total_size_ = 0;
    int total_chunks_ = 0;
    qint64 downloaded_bytes_ = 0;
    qint64 bytes_before_this_run_ = 0;
    int chunk_number_ = 0;
    std::chrono::steady_clock::time_point start_time_;
    bool longer_than_recorded_ = false;
    bool cancelled_ = false;

    Received received_;
    transfer::ChunkPipe pipe_;
    std::stop_source stop_transfer_;
};

// Makes the file of a range request: empty, then extended to the archive's size, open for the
// parts; the reason when it cannot be made.
QString make_range_target(const RangeRequest &request, std::fstream &file)
{
    std::ofstream(host_path(request.target), std::ios::binary | std::ios::trunc).close();
    std::error_code resized;
    std::filesystem::resize_file(host_path(request.target), request.file_size, resized);
    file.open(host_path(request.target), std::ios::binary | std::ios::in | std::ios::out);
    if (resized || !file)
        return "cannot make " + request.target
            + (resized ? ": " + QString::fromStdString(resized.message()) : QString());
    return {};
}

// The ranges of one request, each fetched with a request of its own into the file, with the
// progress of their bytes.
class RangeFetch
{
public:
    // failed: tells the run's network health of a failure of the server (the exception, if
    // one ended the request).
    RangeFetch(RunControl &control, const RangeRequest &request, RunEvents &events,
               std::fstream &file, std::function<void(const std::exception *)> failed)
        : control_(control)
        , request_(request)
        , events_(events)
        , file_(file)
        , failed_(std::move(failed))
        , total_(total_bytes(request))
        , total_chunks_(static_cast<int>(static_cast<qint64>(total_) / request.packet_size))
    {
        control_.set_progress(0, total_chunks_);
        start_time_ = std::chrono::steady_clock::now();
    }

    std::uint64_t total() const { return total_; }
    std::uint64_t fetched() const { return fetched_; }

    // One range; fetched, or why not.
    Outcome<RangeResult> fetch(VeskRequestSession &session, RequestOptions options,
                               const release::ByteRange &range)
    {
        options.headers = {"Range: bytes=" + std::to_string(range.offset) + "-"
                           + std::to_string(range.end() - 1)};
        Answer answer;
        try {
            const VeskRequestSession::StreamResult result = session.get_streamed(
                request_.url.toStdString(), options,
                [&](const HttpResponse &head) { return on_head(head, range, answer); },
                [&](std::string_view data) { return on_data(data, range, answer); });
            answer.aborted = result.aborted;
        } catch (const std::exception &error) {
            if (control_.is_cancelled())
                return RangeResult::cancelled;
            failed_(&error);
            return Failure {{}, QString::fromUtf8(error.what())};
        }
        return result_of(answer, range);
    }

private:
    // What the server's answer to one range came to.
    struct Answer
    {
        bool ignored = false; // the whole file instead
        QString refusal;
        bool local_failure = false; // the refusal is this machine's, not the server's
        bool aborted = false;
        std::uint64_t received = 0;
    };

    static std::uint64_t total_bytes(const RangeRequest &request)
    {
        std::uint64_t total = 0;
        for (const release::ByteRange &range : request.ranges) {
            if (range.length == 0 || range.end() > request.file_size)
                throw std::invalid_argument("a range outside the file");
            total += range.length;
        }
        return total;
    }

    bool on_head(const HttpResponse &head, const release::ByteRange &range, Answer &answer)
    {
        if (head.status == 200) {
            answer.ignored = true;
            return false;
        }
        const auto content_range = parse_content_range(head.header("Content-Range").value_or(""));
        if (head.status != 206 || !content_range || content_range->first != range.offset
            || content_range->last != range.end() - 1
            || content_range->complete_length != request_.file_size) {
            answer.refusal = "the server answered " + QString::number(head.status) + " ("
                + QString::fromStdString(head.header("Content-Range").value_or("")) + ") for bytes "
                + QString::number(range.offset) + "-" + QString::number(range.end() - 1);
            return false;
        }
        file_.seekp(static_cast<std::streamoff>(range.offset));
        return static_cast<bool>(file_);
    }

    bool on_data(std::string_view data, const release::ByteRange &range, Answer &answer)
    {
        if (answer.received + data.size() > range.length) {
            answer.refusal = QStringLiteral("the server sent more than asked for");
            return false;
        }
        file_.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!file_) {
            answer.refusal = "cannot write " + request_.target;
            answer.local_failure = true;
            return false;
        }
        answer.received += data.size();
        fetched_ += data.size();
        report_progress();
        return !control_.is_cancelled();
    }

    void report_progress()
    {
        const int chunk = static_cast<int>(static_cast<qint64>(fetched_) / request_.packet_size);
        control_.set_progress(chunk, total_chunks_);
        const double elapsed
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time_).count();
        const double fetched_mb = static_cast<double>(fetched_) / 1048576.0;
        events_.task_progress_changed();
        events_.statistics(
            QString::number(fetched_mb, 'f', 1) + " / "
            + QString::number(static_cast<double>(total_) / 1048576.0, 'f', 1) + " MB - "
            + QString::number(elapsed > 0 ? fetched_mb / elapsed : 0.0, 'f', 1) + " MB/s");
        events_.total_progress_changed();
    }

    Outcome<RangeResult> result_of(const Answer &answer, const release::ByteRange &range)
    {
        if (control_.is_cancelled())
            return RangeResult::cancelled;
        if (answer.ignored)
            return RangeResult::ranges_ignored;
        if (!answer.refusal.isEmpty()) {
            if (!answer.local_failure)
                failed_(nullptr);
            return Failure {{}, answer.refusal};
        }
        if (answer.aborted || answer.received != range.length) {
            failed_(nullptr);
            return Failure {{},
                            "bytes " + QString::number(range.offset) + "-"
                                + QString::number(range.end() - 1) + " arrived incomplete"};
        }
        return RangeResult::fetched;
    }

    RunControl &control_;
    const RangeRequest &request_;
    RunEvents &events_;
    std::fstream &file_;
    std::function<void(const std::exception *)> failed_;
    const std::uint64_t total_;
    const int total_chunks_;
    std::uint64_t fetched_ = 0;
    std::chrono::steady_clock::time_point start_time_;
};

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

Outcome<> Downloader::download(const DownloadRequest &request, RunEvents &events) const
{
    if (request.packet_size <= 0)
        throw std::invalid_argument("packet_size must be positive");
    if (request.urls.isEmpty())
        throw std::invalid_argument("no URL to download from");
    if (control_.is_cancelled())
        return Failure {};
    const QString file_name = last_path_component(request.target);
    if (!request.record && !configuration_.server.release_public_key.isEmpty()) {
        diagnostics_.error("No checksum published for " + file_name);
        return Failure {};
    }
    if (request.record && take_kept_archive(request, events))
        return done();
    // A mirror that failed earlier in this run is asked last.
    const QStringList urls = network_->in_asking_order(request.urls);
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const QString &url = urls[i];
        const bool last = i + 1 == urls.size();
        if (urls.size() > 1)
            diagnostics_.info("Fetching " + file_name + " from " + url);
        Outcome<> fetched = download_from_mirror(url, request, events, !last);
        if (fetched) {
            network_->transfer_succeeded();
            return fetched;
        }
        // Another mirror would fill the same disk.
        if (fetched.failure().disk_full || last || control_.is_cancelled())
            return fetched;
        const QString &reason = fetched.failure().message;
        diagnostics_.warning("Mirror failed for " + file_name + ": " + url
                             + (reason.isEmpty() ? QString() : " (" + reason + ")") + "; trying "
                             + urls[i + 1]);
    }
    return Failure {};
}

// The boundary where what the transfer throws (the HTTP session, the file) becomes a failure.
Outcome<> Downloader::download_from_mirror(const QString &url, const DownloadRequest &request,
                                           RunEvents &events, bool other_mirrors_left) const
{
    try {
        if (download_from(url, request, events, other_mirrors_left))
            return done();
        note_failure(url, nullptr);
        return Failure {}; // a refusal has said why already
    } catch (const DiskFullError &error) {
        // The disk failed, not the mirror, which keeps its place.
        discard_partial_archive(request);
        Failure failure {{}, QString::fromUtf8(error.what())};
        failure.disk_full = true;
        return failure;
    } catch (const std::exception &error) {
        note_failure(url, &error);
        return Failure {{}, QString::fromUtf8(error.what())};
    }
}

// Nothing of the archive stays on a disk that has run out of space: the next run fetches it
// whole.
void Downloader::discard_partial_archive(const DownloadRequest &request) const
{
    const QString file_name = last_path_component(request.target);
    archives_.release(request.target);
    const platform::Result removed = platform::remove_file(request.target.toStdString());
    QFile::remove(resume_file_path(request.target));
    if (!removed)
        diagnostics_.warning("Could not remove the partial " + file_name + ": "
                             + QString::fromStdString(removed.error));
    else
        diagnostics_.info("Removed the partial " + file_name
                          + " and its resume record: the disk is full.");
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
    if (control_.is_cancelled())
        return false;
    // A file held from an earlier download to the same path is replaced, not kept open.
    archives_.release(request.target);
    ArchiveTransfer attempt({configuration_, control_, diagnostics_, archives_}, url, request,
                            events);
    if (!attempt.take_kept_part())
        return false;
    RequestOptions options = request_options();
    options.retry_stalls = !other_mirrors_left;
    switch (attempt.run(options)) {
    case ArchiveTransfer::End::start_over:
        return download_from(url, request, events, other_mirrors_left);
    case ArchiveTransfer::End::stopped:
        return false;
    case ArchiveTransfer::End::held:
        break;
    }
    events.step_completed();
    control_.pause(kAfterTaskPause);
    diagnostics_.info("File " + last_path_component(request.target) + " downloaded successfully.");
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

Outcome<std::string> Downloader::fetch_document(const QStringList &urls,
                                                const release::FileRecord &record) const
{
    if (record.size > release::kMaxManifestBytes)
        return Failure {{},
                        "is recorded as " + QString::number(record.size) + " bytes, more than the "
                            + QString::number(release::kMaxManifestBytes) + " a manifest may have"};
    auto session
        = create_request_session(configuration_.server.ca_bundle, configuration_.server.retries);
    RequestOptions options = request_options();
    options.max_body_bytes = record.size;
    const QStringList ordered = network_->in_asking_order(urls);
    QString reason;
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
    return Failure {{}, reason};
}

Outcome<RangeResult> Downloader::fetch_ranges(const RangeRequest &request, RunEvents &events) const
{
    if (request.packet_size <= 0)
        throw std::invalid_argument("packet_size must be positive");
    if (control_.is_cancelled())
        return RangeResult::cancelled;
    if (network_->has_failed(request.url))
        return Failure {{}, QStringLiteral("its server failed earlier in this run")};
    std::fstream file;
    if (const QString refusal = make_range_target(request, file); !refusal.isEmpty())
        return Failure {{}, refusal};
    RangeFetch fetch(
        control_, request, events, file,
        [this, &request](const std::exception *error) { note_failure(request.url, error); });
    const QString file_name = last_path_component(request.url);
    diagnostics_.info("Fetching " + QString::number(request.ranges.size()) + " parts of "
                      + file_name + " (" + QString::number(fetch.total()) + " of "
                      + QString::number(request.file_size) + " bytes)...");
    // One session for every range: libcurl keeps the connection between requests.
    auto session
        = create_request_session(configuration_.server.ca_bundle, configuration_.server.retries);
    RequestOptions options = request_options();
    // With a mirror to fall back on, a stall ends the parts at once: the whole archive comes
    // from the next mirror instead.
    options.retry_stalls = configuration_.server.mirrors.size() <= 1;
    for (const release::ByteRange &range : request.ranges) {
        if (Outcome<RangeResult> result = fetch.fetch(*session, options, range);
            !result || result.value() != RangeResult::fetched)
            return result;
    }
    file.flush();
    if (!file)
        return Failure {{}, "cannot write " + request.target};
    network_->transfer_succeeded();
    events.step_completed();
    diagnostics_.info("Fetched " + QString::number(fetch.fetched()) + " bytes of " + file_name
                      + ".");
    return RangeResult::fetched;
}

} // namespace vesk
