// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/steps/product.h"

#include <chrono>
#include <thread>

namespace vesk::steps {

namespace {

// The product is given this long to end once told to; past it the update goes on, as it did when
// it only paused, and says so.
constexpr std::chrono::seconds kExitBound {5};
// macOS: pkill names no process to wait for, so the files are given this long to be freed.
constexpr std::chrono::milliseconds kPauseAfterStopping {500};

void report_still_running(const RunContext &run, const platform::ProgramExit &exit)
{
    if (exit.still_running == 0)
        return;
    run.warning(QStringLiteral("%1 process(es) of %2 still running %3 s after being told to "
                               "stop; going on")
                    .arg(exit.still_running)
                    .arg(run.layout.executable_path)
                    .arg(kExitBound.count()));
}

} // namespace

QStringList product_stop_command(TargetOs os)
{
    const QString name = VeskText::APP_ABBREVIATION.toLower();
    switch (os) {
    case TargetOs::Windows:
        return {QStringLiteral("taskkill"), QStringLiteral("/F"), QStringLiteral("/IM"),
                name + QStringLiteral(".exe")};
    case TargetOs::Darwin:
        return {QStringLiteral("pkill"), QStringLiteral("-f"), VeskText::APP_ABBREVIATION};
    case TargetOs::Linux:
        break;
    }
    return {QStringLiteral("pkill"), QStringLiteral("-x"), name};
}

void stop_product(const RunContext &run)
{
    const std::string executable = run.layout.executable_path.toStdString();
    if (run.on(TargetOs::Linux)) {
        // This installation's product, known by its executable file: a name would reach the
        // product of every other installation, and of every user when run as root.
        const platform::ProgramExit stopped = run.platform.stop_program(executable, kExitBound);
        if (!stopped.outcome)
            run.error("Error killing main app: " + QString::fromStdString(stopped.outcome.error));
        report_still_running(run, stopped);
        return;
    }
    const QStringList command = product_stop_command(run.os);
    std::vector<std::string> arguments;
    for (const QString &argument : command.mid(1))
        arguments.push_back(argument.toStdString());
    const platform::ProcessResult result
        = run.platform.run_process(command.first().toStdString(), arguments);
    if (!result.started)
        run.error("Error killing main app: " + QString::fromStdString(result.error));
    // Whether or not the run paces its reports: the files must be free before they are replaced.
    if (run.on(TargetOs::Windows)) {
        const platform::ProgramExit waited = run.platform.wait_for_program(executable, kExitBound);
        if (waited.outcome) {
            report_still_running(run, waited);
            return;
        }
        run.warning("Cannot wait for the stopped application: "
                    + QString::fromStdString(waited.outcome.error));
    }
    std::this_thread::sleep_for(kPauseAfterStopping);
}

void launch_product(const RunContext &run)
{
    const QString executable = run.layout.executable_path;
    switch (run.os) {
    case TargetOs::Windows: {
        // Through the shell, so that the product runs in the signed-in user's context and not
        // with the installer's administrator rights.
        const platform::Result started
            = run.platform.start_detached("explorer.exe", {executable.toStdString()});
        if (started) {
            run.info(QStringLiteral("Launched application in user context via "
                                    "explorer.exe"));
            return;
        }
        run.error("Failed to launch app in user context: " + QString::fromStdString(started.error));
        run.platform.shell_open(executable.toStdString());
        return;
    }
    case TargetOs::Darwin:
        run.platform.run_process("open", {run.layout.executable_dir.toStdString()});
        return;
    case TargetOs::Linux:
        break;
    }
    const platform::Result started = run.platform.start_detached(executable.toStdString(), {});
    if (!started) {
        run.error("Failed to launch application: " + QString::fromStdString(started.error));
        return;
    }
    run.info("Launched application: " + executable);
}

} // namespace vesk::steps
