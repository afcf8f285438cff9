// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What every step of a run works with: the configuration, the system the run is for and the
// platform it acts through, the run control (progress, cancel), the reports and diagnostic lines,
// the engine's parts (downloads, extractions, the release's integrity records), the installed
// layout and the versions the run installs.

#include "vesk/config/config.h"
#include "vesk/engine/archive/archive_store.h"
#include "vesk/engine/archive/extractor.h"
#include "vesk/engine/core/network_health.h"
#include "vesk/engine/core/run_control.h"
#include "vesk/engine/core/run_events.h"
#include "vesk/engine/installed/installed_files.h"
#include "vesk/engine/layout/layout.h"
#include "vesk/engine/release/components.h"
#include "vesk/engine/release/release_integrity.h"
#include "vesk/engine/transfer/downloader.h"
#include "vesk/platform/platform.h"
#include "vesk/support/diagnostics.h"

#include <QString>

#include <initializer_list>
#include <memory>

namespace vesk {

struct RunContext
{
    // archives: the engine's, held from a download to its extraction; integrity: the records of
    // the release read last.
    // network: what the run learns of its mirrors and proxy, shared with the engine's catalog
    // (none: one of the context's own).
    RunContext(const Configuration &configuration, TargetOs os, platform::Platform &platform,
               RunControl &control, RunEvents &events, DiagnosticSink &diagnostics,
               ArchiveStore &archives, const release::ReleaseIntegrity &integrity,
               Extractor::FreeSpaceProbe free_space = {},
               std::shared_ptr<NetworkHealth> network = {});

    const Configuration &configuration;
    TargetOs os;
    platform::Platform &platform;
    RunControl &control;
    RunEvents &events;
    DiagnosticSink &diagnostics;
    std::shared_ptr<NetworkHealth> network;
    Downloader downloader;
    Extractor extractor;
    const release::ReleaseIntegrity &integrity;
    InstalledLayout layout;
    ComponentVersions versions;
    // The installed-file record of each component this run has put in place, for the record
    // step to write with the configuration.
    std::map<Component, InstalledFiles> installed_files;
    // The record as the configuration held it when the run began: what the previous version of
    // each component put on disk (none: nothing is known).
    std::map<Component, InstalledFiles> recorded_files;

    // A status line for the user, also in the run's log.
    void status(const QString &line) const;
    // A diagnostic line of a level (support/log_level.h).
    void info(const QString &text) const { diagnostics.info(text); }
    void warning(const QString &text) const { diagnostics.warning(text); }
    void error(const QString &text) const { diagnostics.error(text); }
    bool on(TargetOs system) const { return os == system; }
    // Joins with the separator of the run's system.
    QString join(std::initializer_list<QString> parts) const { return join_path(os, parts); }
    // Where a component's archive of the run's version is downloaded to (the user temp folder).
    // Throws std::runtime_error when the version is not known.
    QString archive_path(Component component) const;
};

// A status line for the user through events, also in the run's log.
void report_status(RunEvents &events, const QString &line);

} // namespace vesk
