// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Brings an installation up to the latest published versions: each component (application,
// models, binaries) whose installed version differs or whose files are missing is downloaded
// and replaced; after a new application the uninstall entry and shortcuts (Windows) or the
// desktop entries (Linux) are rewritten; then permissions, the configuration file and the
// downloaded archives. A failed replacement leaves the previous files in place.

#include "vesk/engine/flows/manager.h"
#include "vesk/engine/layout/layout.h"
#include "vesk/engine/steps/steps.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vesk {

using UpdateResult = RunResult;

class Updater : public VeskBaseManager
{
    Q_OBJECT

public:
    explicit Updater(VeskReporter *linker, QObject *parent = nullptr);
    ~Updater() override;

    // Reads the configuration file and the latest versions; false after its diagnostic line.
    bool initialize();
    // True when the installed and the latest version differ in any way (an older latest version
    // counts) or the component's files are missing. Throw std::runtime_error when a version is
    // not set ("Latest application version is not set.", ...) or the OS is unknown.
    bool application_needs_update() const;
    bool models_need_update() const;
    bool binaries_need_update() const;
    // Every path the update touches, below the configuration's install directory; throws
    // std::runtime_error when the configuration or a latest version is missing.
    DirectoryMap application_directories() const;

    // Every value of the uninstall entry again, except the date of the first installation.
    bool update_windows_registry_entries();
    bool create_windows_desktop_shortcut();
    bool create_windows_start_menu_shortcut();
    bool set_user_permissions();
    UpdateResult update_application();
    void launch_application();

    void start_update_worker();

    std::optional<nlohmann::ordered_json> __app_config__;
    std::optional<QString> latest_application_version;
    std::optional<QString> latest_model_version;
    std::optional<QString> latest_binaries_version;
    std::optional<QString> current_application_version;
    std::optional<QString> current_model_version;
    std::optional<QString> current_binaries_version;

public slots:
    void exit_update_worker(const QString &success_message);
    void exit_unsuccessful_update_worker(const QString &error_message);

private:
    // Windows, and Linux in the same shape (desktop entries where Windows has its registry
    // entry and shortcuts, nothing to grant).
    UpdateResult __update_application_windows__();
    UpdateResult __update_application_darwin__();
    // Downloads and replaces one component; nullopt on success, else the run's end.
    std::optional<UpdateResult> update_component(const RunContext &run, Component component);
    bool needs_update(Component component) const;
    ComponentVersions latest_versions() const;
    RunContext run_context();
};

} // namespace vesk
