// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/flows/threads.h"

#include "vesk/config/config.h"
#include "vesk/engine/flows/installer.h"
#include "vesk/engine/flows/uninstaller.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/support/diagnostics.h"

namespace vesk {

// Runs on the engine thread at the end of a run body. result.status picks the pair: the diagnostic
// line is printed at once, and the signal carrying result.message reaches its queued receivers
// later, on the GUI thread.
void VeskEngineWorker::report_result(const RunResult &result, const QString &success_line,
                                     const QString &failure_line)
{
    if (result.status) {
        engine_detail::print_line(success_line);
        emit finished_signal(result.message);
    } else {
        engine_detail::print_line(failure_line);
        emit finished_error_signal(result.message);
    }
}

// Takes ownership of the worker; the destructor deletes it unless quit() has already passed it to
// deleteLater and cleared the pointer.
VeskEngineThread::VeskEngineThread(VeskEngineWorker *worker) : __worker__(worker) { }

VeskEngineThread::~VeskEngineThread()
{
    // Never destroyed while running (the engine waits first); a worker not yet handed to
    // deleteLater by quit() goes with its thread.
    delete __worker__;
}

// Runs the worker's body directly on the new thread, with no event loop. The worker object stays
// with the thread that created it. After quit() the pointer is null and a run does nothing.
void VeskEngineThread::run()
{
    if (__worker__)
        __worker__->run();
}

void VeskEngineThread::quit()
{
    if (__worker__) {
        // deleteLater deletes the worker in its own thread's event loop. Clearing the pointer
        // keeps the destructor from deleting it again and makes a second quit() go straight to
        // QThread::quit.
        __worker__->deleteLater();
        __worker__ = nullptr;
    }
    QThread::quit();
}

// Every receiver lives on the GUI thread; the worker emits on the engine thread, so each
// connection is queued and delivers in emission order. The tables follow the flows' pages: a
// signal a page has no use for stays unconnected.

VeskInstallWorker::VeskInstallWorker(Installer *installer_) : installer(installer_)
{
    // Every forwarded call carries this flow, so the reporter knows whose page it updates. Each
    // signal here has a single receiver, so reordering these lines changes no delivery order.
    constexpr EngineFlow flow = EngineFlow::install;
    forward(&VeskEngineWorker::update_task_signal, installer, flow,
            &VeskReporter::task_progress_changed);
    forward(&VeskEngineWorker::update_total_signal, installer, flow,
            &VeskReporter::total_progress_changed);
    forward(&VeskEngineWorker::increase_total_step_counter_signal, installer, flow,
            &VeskReporter::step_completed);
    // The end of a run goes straight to the installer's exit slots, not through the reporter, so
    // it arrives even when linker is null.
    connect(this, &VeskEngineWorker::finished_signal, installer, &Installer::exit_install_worker,
            Qt::QueuedConnection);
    forward(&VeskEngineWorker::statistics_signal, installer, flow, &VeskReporter::statistics);
    forward(&VeskEngineWorker::status_signal, installer, flow, &VeskReporter::status);
    forward(&VeskEngineWorker::clear_bar_signal, installer, flow, &VeskReporter::clear_task_bar);
    connect(this, &VeskEngineWorker::finished_error_signal, installer,
            &Installer::exit_unsuccessful_install_worker, Qt::QueuedConnection);
    forward(&VeskEngineWorker::show_spinner_signal, installer, flow, &VeskReporter::show_spinner);
    forward(&VeskEngineWorker::hide_spinner_signal, installer, flow, &VeskReporter::hide_spinner);
}

void VeskInstallWorker::run()
{
    // install_application runs to completion here on the engine thread, and its RunResult alone
    // picks the line and the signal.
    report_result(installer->install_application(),
                  "[INFO]: " + VeskText::APP_NAME + " installed successfully.",
                  "[ERROR]: Error installing " + VeskText::APP_NAME + ".");
}

VeskInstallThread::VeskInstallThread(Installer *installer)
    : VeskEngineThread(new VeskInstallWorker(installer))
{ }

// The updater is kept in the member named installer. update_total_signal and
// increase_total_step_counter_signal get no connection here, so emitting them during an update
// reaches nothing.
VeskUpdateWorker::VeskUpdateWorker(Updater *updater) : installer(updater)
{
    constexpr EngineFlow flow = EngineFlow::update;
    forward(&VeskEngineWorker::update_task_signal, installer, flow,
            &VeskReporter::task_progress_changed);
    forward(&VeskEngineWorker::clear_bar_signal, installer, flow, &VeskReporter::clear_task_bar);
    connect(this, &VeskEngineWorker::finished_signal, installer, &Updater::exit_update_worker,
            Qt::QueuedConnection);
    forward(&VeskEngineWorker::status_signal, installer, flow, &VeskReporter::status);
    forward(&VeskEngineWorker::statistics_signal, installer, flow, &VeskReporter::statistics);
    connect(this, &VeskEngineWorker::finished_error_signal, installer,
            &Updater::exit_unsuccessful_update_worker, Qt::QueuedConnection);
    forward(&VeskEngineWorker::show_spinner_signal, installer, flow, &VeskReporter::show_spinner);
    forward(&VeskEngineWorker::hide_spinner_signal, installer, flow, &VeskReporter::hide_spinner);
}

void VeskUpdateWorker::run()
{
    report_result(installer->update_application(),
                  "[INFO]: " + VeskText::APP_NAME + " updated successfully.",
                  "[ERROR]: Error updating " + VeskText::APP_NAME + ".");
}

VeskUpdateThread::VeskUpdateThread(Updater *updater)
    : VeskEngineThread(new VeskUpdateWorker(updater))
{ }

// Only finished_signal and status_signal are connected; run() never emits finished_error_signal.
VeskUninstallWorker::VeskUninstallWorker(Uninstaller *uninstaller_) : uninstaller(uninstaller_)
{
    connect(this, &VeskEngineWorker::finished_signal, uninstaller,
            &Uninstaller::exit_uninstall_worker, Qt::QueuedConnection);
    forward(&VeskEngineWorker::status_signal, uninstaller, EngineFlow::uninstall,
            &VeskReporter::status);
}

void VeskUninstallWorker::run()
{
    // The outcome is in the last status line; uninstall_application lets no exception out.
    uninstaller->last_run_succeeded = uninstaller->uninstall_application();
    emit finished_signal(QString());
}

VeskUninstallThread::VeskUninstallThread(Uninstaller *uninstaller)
    : VeskEngineThread(new VeskUninstallWorker(uninstaller))
{ }

} // namespace vesk
