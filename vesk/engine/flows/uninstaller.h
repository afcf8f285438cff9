// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Removes an installation: the application folder, the component folder, the shortcuts and the
// uninstall entry (Windows), the desktop entries (Linux), or the bundle and the component
// folder through one privileged script (macOS). The user data with the configuration file, the
// temporary and cache folders, the binaries folder (the installer copy that runs the uninstall)
// and whatever else the install directory holds stay. A failure stops the run; what was
// removed stays removed, and a later run goes on from there.

#include "vesk/engine/flows/manager.h"
#include "vesk/engine/layout/layout.h"
#include "vesk/engine/steps/steps.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>

namespace vesk {

class Uninstaller : public VeskBaseManager
{
    Q_OBJECT

public:
    explicit Uninstaller(VeskReporter *linker, QObject *parent = nullptr);
    ~Uninstaller() override;

    // Reads the configuration file; false (after its diagnostic line) when there is none.
    bool initialize();
    // Every path the uninstall touches, below the configuration's install directory; throws
    // std::runtime_error when the configuration names none or the OS is unknown.
    DirectoryMap application_directories() const;

    bool remove_windows_desktop_shortcut();
    bool remove_windows_start_menu_shortcut();
    bool remove_windows_registry_entries();
    // The privileged part of the macOS procedure: the bundle and the component folder, each
    // only when it exists; nothing to remove asks for nothing and succeeds.
    steps::ElevatedScriptResult run_elevated_uninstall_script();
    // The whole procedure of the OS; every outcome ends with a status line, none with an
    // exception.
    bool uninstall_application();

    // A second start while a run is active starts nothing.
    void start_uninstall_worker();
    // For the application ending during a run: the steps have no point at which to stop, so
    // this waits for the run to end, then disposes of its thread (the queued exit receiver
    // then finds none and shows nothing).
    void cancel_uninstall_worker();

    std::optional<nlohmann::ordered_json> __app_config__;
    // What the last run's uninstall_application returned, for a caller without a status panel
    // (the quiet uninstall); written on the engine thread before the run's end is signalled.
    std::atomic<bool> last_run_succeeded {false};

public slots:
    void exit_uninstall_worker();

private:
    // Windows, and Linux in the same shape (desktop entries for the shortcuts, no registry).
    bool __uninstall_application_windows__();
    bool __uninstall_application_darwin__();
    RunContext run_context();
};

} // namespace vesk
