// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/threads.h"

#include "vesk/config/config.h"
#include "vesk/engine/diagnostics.h"
#include "vesk/engine/installer.h"
#include "vesk/linker.h"

namespace vesk {

// Takes ownership of the worker: the destructor deletes whatever pointer is still held here.
VeskEngineThread::VeskEngineThread(VeskEngineWorker *worker) : __worker__(worker) { }

VeskEngineThread::~VeskEngineThread()
{
    // Never destroyed while running (the engine waits first); a worker not yet handed to
    // deleteLater by quit() goes with its thread.
    delete __worker__;
}

// Calls the worker's run directly, so the worker's body executes on this thread and the thread
// finishes when it returns.
void VeskEngineThread::run()
{
    // The pointer is null after quit(), so a thread started after quit() does nothing.
    if (__worker__)
        __worker__->run();
}

void VeskEngineThread::quit()
{
    if (__worker__) {
        // Deletion is deferred to an event loop instead of happening at once; clearing the pointer
        // keeps the destructor from deleting the same worker a second time.
        __worker__->deleteLater();
        __worker__ = nullptr;
    }
    QThread::quit();
}

VeskInstallWorker::VeskInstallWorker(Installer *installer_) : installer(installer_)
{
    // Every receiver lives on the GUI thread; the worker emits on the engine thread, so each
    // connection is queued explicitly and delivers in emission order.
    constexpr auto queued = Qt::QueuedConnection;
    // The linker may be null; then only the installer's two end signals are connected, so the
    // installer still learns how the install ended.
    VeskLinker *linker = installer->linker;
    if (linker) {
        connect(this, &VeskEngineWorker::update_task_signal, linker,
                &VeskLinker::update_install_task_progressbar, queued);
        connect(this, &VeskEngineWorker::update_total_signal, linker,
                &VeskLinker::update_install_total_progressbar, queued);
        connect(this, &VeskEngineWorker::increase_total_step_counter_signal, linker,
                &VeskLinker::increase_install_total_step_counter, queued);
    }
    connect(this, &VeskEngineWorker::finished_signal, installer, &Installer::exit_install_worker,
            queued);
    if (linker) {
        connect(this, &VeskEngineWorker::statistics_signal, linker,
                &VeskLinker::set_install_statistics_status, queued);
        connect(this, &VeskEngineWorker::status_signal, linker,
                &VeskLinker::set_install_status_message, queued);
        connect(this, &VeskEngineWorker::clear_bar_signal, linker,
                &VeskLinker::clear_install_task_progressbar, queued);
    }
    connect(this, &VeskEngineWorker::finished_error_signal, installer,
            &Installer::exit_unsuccessful_install_worker, queued);
    if (linker) {
        connect(this, &VeskEngineWorker::show_spinner_signal, linker,
                &VeskLinker::show_install_page_spinner, queued);
        connect(this, &VeskEngineWorker::hide_spinner_signal, linker,
                &VeskLinker::hide_install_page_spinner, queued);
    }
}

void VeskInstallWorker::run()
{
    // Blocks for the whole install on the engine thread; progress reaches the GUI only through the
    // queued signals.
    const InstallResult result = installer->install_application();
    // Exactly one of the two end signals is emitted per run, so the installer is told of one
    // outcome only.
    if (result.status) {
        engine_detail::print_line("[INFO]: " + VeskText::APP_NAME + " installed successfully.");
        emit finished_signal();
    } else {
        engine_detail::print_line("[ERROR]: Error installing " + VeskText::APP_NAME + ".");
        // The result's message is passed on so the installer can show why the install failed.
        emit finished_error_signal(result.message);
    }
}

// The base class takes ownership of the new worker and deletes it with the thread.
VeskInstallThread::VeskInstallThread(Installer *installer)
    : VeskEngineThread(new VeskInstallWorker(installer))
{ }

} // namespace vesk
