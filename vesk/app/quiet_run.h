// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Runs without a person: the quiet install, update and uninstall (no widget is made and no
// display server is needed), the run's log, and the guard that lets one installer run at a time
// in every mode.

#include "vesk/app/command_line.h"
#include "vesk/config/config.h"
#include "vesk/engine/flows/health_check.h"
#include "vesk/platform/instance_guard.h"

#include <QString>

#include <memory>

namespace vesk {

inline const QString ANOTHER_INSTALLATION_MESSAGE
    = QStringLiteral("Another installation of Pictoriva is in progress.");

// Takes the one-installer-at-a-time guard of this user's session (a global mutex on Windows,
// covering every account); elsewhere a lock in the runtime directory, else in the configuration's
// user temp directory.
platform::InstanceGuard::Attempt acquire_installer_guard(const Configuration &configuration);

// Opens the run's log: the /log file, else for a quiet run a new file in the user temp
// directory named with the time of the run (its path printed on standard output). Writes the
// opening lines: versions and command line. False with the reason on standard error.
bool open_run_log(const Configuration &configuration, const CommandLine &command_line,
                  const QStringList &arguments);
// The closing lines: the installed product version, the result and the exit status.
void close_run_log(const Configuration &configuration, const QString &result, int status);

// The exit status of /quiet check for an answer (exit_code: 0, 10, 11, 12; 1603 when the product
// is not installed).
int health_exit_status(InstallationHealth::State state);

// The quiet run of command_line.flow (or the check) with an engine of that configuration; returns
// the exit status. command_line.error must be empty.
int run_quiet(int &argc, char **argv, std::shared_ptr<const Configuration> configuration,
              const CommandLine &command_line);

} // namespace vesk
