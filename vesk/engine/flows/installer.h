// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The fresh installation: versions, the three archives, the configuration file and, per OS,
// permissions, the uninstall entry and shortcuts (Windows), the privileged step (macOS) or the
// desktop entries (Linux). Its sequences and their messages are the tables in installer.cpp.

#include "vesk/engine/flows/manager.h"
#include "vesk/engine/layout/layout.h"

#include <QString>

#include <optional>

namespace vesk {

class Installer : public VeskBaseManager
{
    Q_OBJECT

public:
    // configuration: what the engine's runs work with.
    Installer(std::shared_ptr<const Configuration> configuration, VeskReporter *linker,
              QObject *parent = nullptr);
    ~Installer() override;

    void set_app_install_dir(const QString &path);
    // The folder the installation goes to, in the system's own form: the one set, else the
    // default.
    QString install_directory() const;
    // Every path the installation touches, as the string-keyed view of its layout; throws
    // std::runtime_error ("Latest ... version is not set.") before the versions are known.
    DirectoryMap application_directories() const;

    // Reads the versions a new installation takes from the versions file (the last of each list
    // released to every installation and not withdrawn); false after its diagnostic line.
    bool initialize();
    // The installation, on the calling thread (the run's own when start_install_worker runs it).
    RunResult install_application();
    static QString get_install_date();
    // Starts the installed product in the user's context (GUI thread).
    void launch_application();

    void start_install_worker();
    // Stops a running installation at its next chunk or member, waits for it and disposes of
    // its thread; its end is not reported.
    void cancel_install_worker();

    std::optional<QString> latest_application_version;
    std::optional<QString> latest_model_version;
    std::optional<QString> latest_binaries_version;

private:
    ComponentVersions latest_versions() const;
    InstalledLayout layout() const;

    std::optional<QString> app_install_dir_;
};

} // namespace vesk
