// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The common base of the engines: the reporter (the window's linker), the OS name, the progress
// pair and cancel flag shared with the GUI thread, the versions file, the configuration file,
// the download and extraction routines (archive.cpp) that report to whichever worker is
// running, and the start and end of a run on its engine thread.

#include "vesk/engine/documents.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/run/reporter.h"
#include "vesk/platform/platform.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace vesk::platform {
class HeldFile;
}

namespace vesk {

class VeskEngineThread;
class VeskEngineWorker;

// How an engine run ended; the message is shown on the finish or error page.
struct RunResult
{
    bool status = false;
    QString message;
};

// Names an archive creates directly inside the destination, in member order, kind "dir" or
// "file" (first occurrence keeps its place, later members overwrite the kind).
using ZipListing = std::vector<std::pair<QString, QString>>;

// The listing in the form the diagnostics print: {'app': 'dir', 'readme.txt': 'file'}.
QString zip_listing_text(const ZipListing &listing);

class VeskBaseManager : public QObject
{
    Q_OBJECT

public:
    // Free bytes available at a path (the destination of an extraction).
    using FreeSpaceProbe = std::function<std::uintmax_t(const QString &path)>;

    explicit VeskBaseManager(VeskReporter *linker, QObject *parent = nullptr);
    ~VeskBaseManager() override;

    // The window's VeskLinker (any reporter in tests); null: nobody is told.
    VeskReporter *linker;
    QString os_name;

    // Test seams: the OS the engine acts for, and the platform it acts through.
    void set_os_name(QString name) { os_name = std::move(name); }
    void set_platform(std::shared_ptr<platform::Platform> platform);
    platform::Platform &platform_layer() const { return *platform_; }
    void set_free_space_probe(FreeSpaceProbe probe) { free_space_probe_ = std::move(probe); }

    VeskEngineThread *get_current_thread() const { return current_thread; }
    // The running thread's worker; null when no run is active.
    VeskEngineWorker *get_current_worker() const;
    void sleep_thread_for_ms(int ms) const;

    static std::optional<nlohmann::ordered_json> read_application_config();
    static bool update_application_config(const QString &new_app_version,
                                          const QString &new_model_version,
                                          const QString &new_binaries_version);

    // With a release key in the build, the versions file is only read once its signature
    // verifies and its serial is not below the highest accepted on this machine.
    std::optional<VersionSection> get_available_versions();
    // Sizes and digests of the archives, from the versions file read last (empty before).
    const release::ReleaseIntegrity &release_integrity() const { return release_integrity_; }

    // archive.cpp
    bool download_archive(const QString &archive_type, const QString &version,
                          const QString &download_archive_path, qint64 packet_size = 1048576);
    bool decompress_zip(const QString &zip_path, const QString &extract_path,
                        bool delete_archive = true);
    bool decompress_zip_zipfile(const QString &zip_path, const QString &extract_path,
                                bool delete_archive = true);
    bool decompress_zip_ditto(const QString &zip_path, const QString &extract_path,
                              bool delete_archive = true);
    std::optional<ZipListing> get_zip_contents(const QString &zip_path) const;
    bool clean_extract_path(const std::optional<ZipListing> &zip_json,
                            const QString &extract_path) const;

    void set_progress(int current, int end);
    int get_progress() const;
    // Both values of the pair, read together.
    std::pair<int, int> progress_pair() const;
    void terminate_thread();
    bool is_cancelled() const { return cancel_operation_.stop_requested(); }
    // Stopped by terminate_thread: what waits for the network (a transfer, a stalled read, a
    // pause before a retry) wakes at once instead of at its next chunk.
    std::stop_token cancel_token() const { return cancel_operation_.get_token(); }

    // Emits through the current worker; nothing when no run is active.
    void emit_status(const QString &text) const;
    void emit_update_task() const;
    void emit_update_total() const;
    void emit_statistics(const QString &text) const;
    void emit_increase_total_step_counter() const;
    void emit_clear_bar() const;
    void emit_show_spinner() const;
    void emit_hide_spinner() const;

protected:
    // Joins with the separator of os_name.
    QString join(std::initializer_list<QString> parts) const;

    // Starts a run on its own thread, with the cancel flag cleared.
    void start_run(VeskEngineThread *thread);
    // Every concrete engine calls this first in its destructor: the thread runs the concrete
    // engine's own methods, so it must end (cancelled at its next chunk or member) before any
    // part of the concrete engine is destroyed. The base destructor is too late for that.
    void end_run_before_destruction();
    // Stops a running run: sets the cancel flag, waits for the thread to finish and disposes of
    // it, so that exit receivers still queued find no thread and do nothing.
    void cancel_run();
    // The exit receivers' work: the ended thread is disposed of (quit, wait, deleteLater, null),
    // then the window is told. Nothing when the run was already disposed of (cancelled).
    void end_run(EngineFlow flow, bool success, const QString &message);

    VeskEngineThread *current_thread = nullptr;

private:
    bool dispose_of_current_thread();

    // The archive at zip_path: held since its download or opened now (then held only by the
    // caller). Throws std::runtime_error when it cannot be opened.
    std::shared_ptr<platform::HeldFile> archive_file(const QString &zip_path) const;
    void release_archive(const QString &zip_path);
    // archive.cpp: an archive opened and checked for extraction.
    struct PlannedArchive;
    // The plan of the archive at zip_path, made once while the archive is held: the listing
    // makes it, the extraction that follows uses it. Throws std::runtime_error on refusal.
    std::shared_ptr<const PlannedArchive> plan_archive(const QString &zip_path) const;

    std::shared_ptr<platform::Platform> platform_;
    // Downloaded archives, held open from their download to the end of their extraction so
    // that nothing can replace them in between (engine thread only).
    std::map<QString, std::shared_ptr<platform::HeldFile>> held_archives_;
    mutable std::map<QString, std::shared_ptr<const PlannedArchive>> planned_archives_;
    release::ReleaseIntegrity release_integrity_;
    FreeSpaceProbe free_space_probe_;
    // current in the high half, end in the low half: one load reads a consistent pair.
    std::atomic<std::uint64_t> progress_ {0};
    // Requested once by terminate_thread; a new run gets a new one (start_run).
    std::stop_source cancel_operation_;
};

} // namespace vesk
