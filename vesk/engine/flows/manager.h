// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The common base of the engines: what a run of any flow works with (the configuration, the
// system and the platform it acts for, the run control, the diagnostic lines, the release read
// last, the archives held between download and extraction) and the one runner that runs the
// flow on its own thread. The flows (Installer, Updater, Uninstaller) add their state and their
// sequences. The operations of the product's documents (download_archive, decompress_zip, ...)
// are kept here as calls of the engine's parts.

#include "vesk/config/config.h"
#include "vesk/engine/archive/archive_store.h"
#include "vesk/engine/archive/extractor.h"
#include "vesk/engine/core/run_control.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/release/release_rollout.h"
#include "vesk/engine/release/versions_file.h"
#include "vesk/engine/run/reporter.h"
#include "vesk/engine/run/run_context.h"
#include "vesk/engine/run/runner.h"
#include "vesk/platform/platform.h"
#include "vesk/support/diagnostics.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace vesk {

class VeskBaseManager : public QObject
{
    Q_OBJECT

public:
    using FreeSpaceProbe = Extractor::FreeSpaceProbe;

    // configuration: what the engine's runs work with (set_configuration, set_proxy replace it
    // between runs).
    VeskBaseManager(std::shared_ptr<const Configuration> configuration, VeskReporter *linker,
                    EngineFlow flow, Reports reports, QObject *parent = nullptr);
    ~VeskBaseManager() override;

    // The window's VeskLinker (any reporter in tests); null: nobody is told.
    VeskReporter *const linker;

    // Test seams: the system the engine acts for, the platform it acts through, the configuration
    // it reads, where its diagnostic lines go.
    void set_target_os(TargetOs os) { target_os_ = os; }
    TargetOs target_os() const { return target_os_; }
    void set_platform(std::shared_ptr<platform::Platform> platform);
    platform::Platform &platform_layer() const { return *platform_; }
    void set_free_space_probe(FreeSpaceProbe probe) { free_space_probe_ = std::move(probe); }
    void set_configuration(std::shared_ptr<const Configuration> configuration);
    const Configuration &configuration() const { return *configuration_; }
    void set_diagnostics(std::shared_ptr<DiagnosticSink> diagnostics);
    DiagnosticSink &diagnostics() const { return *diagnostics_; }
    // A check writes nothing: the accepted release serial is compared but not recorded, and an
    // update's rollout bucket that is drawn is not kept.
    void set_check_only(bool check_only) { check_only_ = check_only; }
    bool check_only() const { return check_only_; }
    // The proxy of the next runs (the error page's field before a retry); only between runs.
    void set_proxy(const ProxySetting &proxy);

    // The thread of the active run; null when no run is active.
    VeskEngineThread *get_current_thread() const { return runner_.current_thread(); }

    // The configuration file of a configuration, its lines on standard output.
    static std::optional<nlohmann::ordered_json> read_application_config(
        const Configuration &configuration);
    static bool update_application_config(const Configuration &configuration,
                                          const QString &new_app_version,
                                          const QString &new_model_version,
                                          const QString &new_binaries_version);

    // The release's section for the engine's system (release/catalog.h); its integrity records
    // are kept for the downloads, and what it learns of the mirrors and the proxy for the rest of
    // the run.
    std::optional<VersionSection> get_available_versions();
    const release::ReleaseIntegrity &release_integrity() const { return integrity_; }
    // The shares and withdrawn versions of the engine's system in the same release.
    const release::ReleaseRollout &release_rollout() const { return rollout_; }

    // A component's archive ("application", "models", "binaries") of a version, from the
    // distribution server (transfer/downloader.h); an unknown archive type throws
    // std::invalid_argument.
    bool download_archive(const QString &archive_type, const QString &version,
                          const QString &download_archive_path, qint64 packet_size = 1048576);
    // The archive's extraction (archive/extractor.h).
    bool decompress_zip(const QString &zip_path, const QString &extract_path,
                        bool delete_archive = true);

    // The progress of the current task and the cancel request, shared with the GUI thread.
    RunControl &run_control() { return control_; }
    void set_progress(int current, int end) { control_.set_progress(current, end); }
    int get_progress() const { return control_.percentage(); }
    std::pair<int, int> progress_pair() const { return control_.progress_pair(); }
    void terminate_thread() { control_.cancel(); }
    bool is_cancelled() const { return control_.is_cancelled(); }

protected:
    // What the run reports to; nobody outside a run.
    RunEvents &events() const { return run_events_ ? *run_events_ : no_run_events(); }
    // The context of a new run on this thread, before its layout and versions are known; the
    // run starts with no memory of the network.
    RunContext run_context();

    // The texts of the lines a flow writes when its run has ended (none when empty): information
    // when it succeeded, an error when it did not.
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

private:
    Extractor extractor();

    TargetOs target_os_ = host_os();
    std::shared_ptr<const Configuration> configuration_;
    std::shared_ptr<platform::Platform> platform_;
    std::shared_ptr<DiagnosticSink> diagnostics_;
    ArchiveStore archives_;
    release::ReleaseIntegrity integrity_;
    release::ReleaseRollout rollout_;
    bool check_only_ = false;
    FreeSpaceProbe free_space_probe_;
    RunControl control_;
    RunEvents *run_events_ = nullptr; // the active run's, on its thread
    // What the run made by run_context() last learns of the network (the catalog's part of it
    // too); null before the first.
    std::shared_ptr<NetworkHealth> run_network_;
    // Last: destroyed first, so that a run still going ends before any part of the engine goes.
    VeskEngineRunner runner_;
};

} // namespace vesk
