// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Removes an installation: the application folder, the component folder, the shortcuts and the
// uninstall entry (Windows), the desktop entries (Linux), or the bundle and the component
// folder through one privileged script (macOS). The user data with the configuration file, the
// temporary and cache folders, the binaries folder (the installer copy that runs the uninstall)
// and whatever else the install directory holds stay. A failure stops the run; what was
// removed stays removed, and a later run goes on from there. Its sequences and their status
// lines are the tables in uninstaller.cpp.

#include "vesk/engine/flows/manager.h"
#include "vesk/engine/layout/layout.h"
#include "vesk/engine/run/sequence.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace vesk {

class Uninstaller : public VeskBaseManager
{
    Q_OBJECT

public:
    // configuration: what the engine's runs work with.
    Uninstaller(std::shared_ptr<const Configuration> configuration, VeskReporter *linker,
                QObject *parent = nullptr);
    ~Uninstaller() override;

    // Reads the configuration file; false (after its diagnostic line) when there is none.
    bool initialize();
    // Every path the uninstall touches, below the configuration's install directory, as the
    // string-keyed view of its layout; throws std::runtime_error when the configuration names
    // none.
    DirectoryMap application_directories() const;

    // The privileged part of the macOS procedure: the bundle and the component folder, each
    // only when it exists; nothing to remove asks for nothing and succeeds.
    Outcome<> run_elevated_uninstall_script();
    // The whole procedure of the OS, on the calling thread (the run's own when
    // start_uninstall_worker runs it). Every outcome has its last status line; a failed run has
    // no message for a page.
    RunResult uninstall_application();

    // A second start while a run is active starts nothing.
    void start_uninstall_worker();
    // For the application ending during a run: the steps have no point at which to stop, so
    // this waits for the run to end, then disposes of its thread; its end is not reported.
    void cancel_uninstall_worker();

    std::optional<nlohmann::ordered_json> app_config;

private:
    // The layout below the configuration's install directory; throws std::runtime_error when
    // the configuration names none.
    InstalledLayout layout() const;
    // The uninstallation's table (uninstaller.cpp).
    std::vector<sequence::Row> uninstall_rows();
};

} // namespace vesk
