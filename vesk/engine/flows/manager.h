// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The common base of the engines: what a run of any flow works with (the configuration, the
// system and the platform it acts for, the run control, the diagnostic lines, the versions file,
// the configuration file, the downloads and extractions) and the one runner that runs the flow
// on its own thread. The flows (Installer, Updater, Uninstaller) add their state and their
// sequences.

#include "vesk/config/config.h"
#include "vesk/engine/documents.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/run/reporter.h"
#include "vesk/engine/run/run_context.h"
#include "vesk/engine/run/run_control.h"
#include "vesk/engine/run/runner.h"
#include "vesk/platform/platform.h"
#include "vesk/support/diagnostics.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vesk::platform {
class HeldFile;
}

namespace vesk {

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

    // The configuration is the one published at start-up.
    VeskBaseManager(VeskReporter *linker, EngineFlow flow, Reports reports,
                    QObject *parent = nullptr);
    ~VeskBaseManager() override;

    // The window's VeskLinker (any reporter in tests); null: nobody is told.
    VeskReporter *const linker;

    // Test seams: the system the engine acts for, the platform it acts through, the configuration
    // it reads, where its diagnostic lines go.
    void set_target_os(TargetOs os);
    TargetOs target_os() const { return target_os_; }
    void set_platform(std::shared_ptr<platform::Platform> platform);
    platform::Platform &platform_layer() const { return *platform_; }
    void set_free_space_probe(FreeSpaceProbe probe) { free_space_probe_ = std::move(probe); }
    void set_configuration(std::shared_ptr<const Configuration> configuration);
    const Configuration &configuration() const { return *configuration_; }
    void set_diagnostics(std::shared_ptr<DiagnosticSink> diagnostics);
    DiagnosticSink &diagnostics() const { return *diagnostics_; }

    // The thread of the active run; null when no run is active.
    VeskEngineThread *get_current_thread() const { return runner_.current_thread(); }

    // The configuration file of the published configuration, its lines on standard output.
    static std::optional<nlohmann::ordered_json> read_application_config();
    static bool update_application_config(const QString &new_app_version,
                                          const QString &new_model_version,
                                          const QString &new_binaries_version);

    // With a release key in the build, the versions file is only read once its signature
    // verifies and its serial is not below the highest accepted on this machine.
    std::optional<VersionSection> get_available_versions();
    // Sizes and digests of the archives, from the versions file read last (empty before).
    const release::ReleaseIntegrity &release_integrity() const { return release_integrity_; }

    // download.cpp
    bool download_archive(const QString &archive_type, const QString &version,
                          const QString &download_archive_path, qint64 packet_size = 1048576);
    // archive.cpp
    bool decompress_zip(const QString &zip_path, const QString &extract_path,
                        bool delete_archive = true);
    bool decompress_zip_zipfile(const QString &zip_path, const QString &extract_path,
                                bool delete_archive = true);
    bool decompress_zip_ditto(const QString &zip_path, const QString &extract_path,
                              bool delete_archive = true);
    std::optional<ZipListing> get_zip_contents(const QString &zip_path) const;
    bool clean_extract_path(const std::optional<ZipListing> &zip_json,
                            const QString &extract_path) const;

    // The progress of the current task and the cancel request, shared with the GUI thread.
    RunControl &run_control() { return control_; }
    void set_progress(int current, int end) { control_.set_progress(current, end); }
    int get_progress() const { return control_.percentage(); }
    std::pair<int, int> progress_pair() const { return control_.progress_pair(); }
    void terminate_thread() { control_.cancel(); }
    bool is_cancelled() const { return control_.is_cancelled(); }
    // Stopped by terminate_thread: what waits for the network (a transfer, a stalled read, a
    // pause before a retry) wakes at once instead of at its next chunk.
    std::stop_token cancel_token() const { return control_.cancel_token(); }

protected:
    // What the run reports to; nobody outside a run.
    RunEvents &events() const { return run_events_ ? *run_events_ : no_run_events(); }
    // What runs on this thread from now on reports to events (null: nobody); a run sets its own.
    void report_to(RunEvents *events) { run_events_ = events; }
    // The context of a run on this thread, before its layout and versions are known.
    RunContext run_context();

    // The diagnostic lines a flow writes when its run has ended (none when empty).
    struct EndLines
    {
        QString succeeded;
        QString failed;
    };
    // Starts the flow's run on its thread; false (nothing started) while a run is active.
    bool start_run(std::function<RunResult()> run, EndLines lines);
    // Asks the active run to stop, waits for it and disposes of its thread; its end is not
    // reported.
    void cancel_run() { runner_.cancel(); }
    // Every concrete engine calls this first in its destructor: the thread runs the concrete
    // engine's own methods, so it must end (cancelled at its next chunk or member) before any
    // part of the concrete engine is destroyed. The base destructor is too late for that.
    void end_run_before_destruction() { runner_.cancel(); }

    // What the download and extraction routines report through.
    void emit_update_task() const { events().task_progress_changed(); }
    void emit_update_total() const { events().total_progress_changed(); }
    void emit_statistics(const QString &line) const { events().statistics(line); }
    void emit_increase_total_step_counter() const { events().step_completed(); }
    void sleep_thread_for_ms(int ms) const { control_.pause(std::chrono::milliseconds(ms)); }

    // The download and extraction routines: the system's name, and where their lines go.
    QString os_name;
    void print_line(const QString &line) const { diagnostics_->line(line); }

private:
    // The archive at zip_path: held since its download or opened now (then held only by the
    // caller). Throws std::runtime_error when it cannot be opened.
    std::shared_ptr<platform::HeldFile> archive_file(const QString &zip_path) const;
    void release_archive(const QString &zip_path);
    // archive.cpp: an archive opened and checked for extraction.
    struct PlannedArchive;
    // The plan of the archive at zip_path, made once while the archive is held: the listing
    // makes it, the extraction that follows uses it. Throws std::runtime_error on refusal.
    std::shared_ptr<const PlannedArchive> plan_archive(const QString &zip_path) const;

    TargetOs target_os_ = host_os();
    std::shared_ptr<const Configuration> configuration_;
    std::shared_ptr<platform::Platform> platform_;
    std::shared_ptr<DiagnosticSink> diagnostics_;
    // Downloaded archives, held open from their download to the end of their extraction so
    // that nothing can replace them in between (engine thread only).
    std::map<QString, std::shared_ptr<platform::HeldFile>> held_archives_;
    mutable std::map<QString, std::shared_ptr<const PlannedArchive>> planned_archives_;
    release::ReleaseIntegrity release_integrity_;
    FreeSpaceProbe free_space_probe_;
    RunControl control_;
    RunEvents *run_events_ = nullptr; // the active run's, on its thread
    // Last: destroyed first, so that a run still going ends before any part of the engine goes.
    VeskEngineRunner runner_;
};

} // namespace vesk
