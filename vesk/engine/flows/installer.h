// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The fresh installation: versions, the three archives, the configuration file and, per OS,
// permissions, the uninstall entry and shortcuts (Windows), the privileged step (macOS) or the
// desktop entries (Linux).

#include "vesk/engine/flows/manager.h"
#include "vesk/engine/layout/layout.h"
#include "vesk/engine/steps/steps.h"

#include <QString>

#include <optional>

namespace vesk {

using InstallResult = RunResult;

class Installer : public VeskBaseManager
{
    Q_OBJECT

public:
    explicit Installer(VeskReporter *linker, QObject *parent = nullptr);
    ~Installer() override;

    void set_app_install_dir(const QString &path);
    // Every path the installation touches, computed anew; throws std::runtime_error with the
    // user-facing reason ("Unsupported operating system.", "Latest ... version is not set.").
    DirectoryMap application_directories() const;

    bool initialize();
    InstallResult install_application();
    bool export_application_config_to_file();
    bool set_user_permissions();
    bool create_windows_registry_entries();
    bool create_windows_start_menu_shortcut();
    bool create_windows_desktop_shortcut();
    static QString get_install_date();
    void launch_application();

    void start_install_worker();
    // Stops a running installation: sets the cancel flag, waits for the thread to finish and
    // disposes of it, so that exit receivers still queued find no thread and do nothing.
    void cancel_install_worker();

    std::optional<QString> latest_application_version;
    std::optional<QString> latest_model_version;
    std::optional<QString> latest_binaries_version;

public slots:
    void exit_install_worker();
    void exit_unsuccessful_install_worker(const QString &error_message);

private:
    ComponentVersions latest_versions() const;
    // The directory map and versions of this run; throws like application_directories().
    RunContext run_context();
    // Windows and Linux share one shape: registry entry and shell links on Windows, desktop
    // entries on Linux.
    InstallResult standard_sequence();
    InstallResult darwin_sequence();
    // The run's context with the user data, binaries and temp folders created; nullopt (after
    // the diagnostic line) when the map cannot be read.
    std::optional<RunContext> prepare_run();

    std::optional<QString> __app_install_dir__;
};

} // namespace vesk
