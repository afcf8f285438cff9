// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The fresh installation: versions, the three archives, the configuration file and, per OS,
// permissions, the uninstall entry and shortcuts (Windows), the privileged step (macOS) or the
// desktop entries (Linux).

#include "vesk/engine/manager.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vesk {

// How an engine run ended; the message is shown on the finish or error page.
struct InstallResult
{
    bool status = false;
    QString message;
};

// Key and path pairs in a fixed order; reading a missing key throws std::out_of_range.
class DirectoryMap
{
public:
    void add(const QString &key, const QString &path) { entries_.emplace_back(key, path); }
    QString operator[](const QString &key) const;
    bool contains(const QString &key) const;
    const std::vector<std::pair<QString, QString>> &entries() const { return entries_; }

private:
    std::vector<std::pair<QString, QString>> entries_;
};

class Installer : public VeskBaseManager
{
    Q_OBJECT

public:
    explicit Installer(VeskLinker *linker, QObject *parent = nullptr);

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

    // A failing step: its status line and the message of the result record.
    struct StepFailure;

public slots:
    void exit_install_worker();
    void exit_unsuccessful_install_worker(const QString &error_message);

private:
    // Windows and Linux share one shape: registry entry and shell links on Windows, desktop
    // entries on Linux.
    InstallResult standard_sequence();
    InstallResult darwin_sequence();
    // Reads the directory map and creates the user data, binaries and temp folders; nullopt
    // (after the diagnostic line) when either fails.
    std::optional<DirectoryMap> create_application_folders();
    bool download_step(const QString &archive_type, const QString &version,
                       const QString &download_archive_path);
    InstallResult fail(const StepFailure &step);
    bool create_linux_desktop_entry(const QString &key);
    // The privileged step of macOS: success, or the error text.
    std::pair<bool, QString> run_privileged_installation();
    void finalize_temporary_files(const DirectoryMap &directories);
    bool dispose_of_current_thread();

    std::optional<QString> __app_install_dir__;
};

} // namespace vesk
