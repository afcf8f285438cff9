// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Engine threads and workers: one generic pair runs any sequence; the flows' named pairs only
// add their connection tables and run bodies. A worker lives on the GUI thread and is only run
// on the engine thread; everything it emits reaches the reporter and the engine queued, on the
// GUI thread.

#include "vesk/engine/flows/manager.h"
#include "vesk/engine/run/reporter.h"

#include <QObject>
#include <QString>
#include <QThread>

namespace vesk {

class Installer;
class Updater;
class Uninstaller;

// The signals the shared download and extraction routines emit on whichever worker runs.
class VeskEngineWorker : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void run() = 0;

signals:
    void update_task_signal();
    void update_total_signal();
    void increase_total_step_counter_signal();
    // The message is the result record's; a flow whose finish page shows none ignores it.
    void finished_signal(const QString &message);
    void status_signal(const QString &message);
    void statistics_signal(const QString &statistics);
    void clear_bar_signal();
    void finished_error_signal(const QString &error_message);
    void show_spinner_signal();
    void hide_spinner_signal();

protected:
    // Connects a signal to a call of the engine's reporter, queued to the engine's (the GUI)
    // thread; the reporter is looked up when the call is delivered.
    template<typename... Arguments>
    void forward(void (VeskEngineWorker::*signal)(Arguments...), VeskBaseManager *engine,
                 EngineFlow flow, void (VeskReporter::*call)(EngineFlow, Arguments...))
    {
        connect(
            this, signal, engine,
            [engine, flow, call](Arguments... arguments) {
                if (engine->linker)
                    (engine->linker->*call)(flow, arguments...);
            },
            Qt::QueuedConnection);
    }

    // Ends a run body: the diagnostic line, then finished_signal or finished_error_signal.
    void report_result(const RunResult &result, const QString &success_line,
                       const QString &failure_line);
};

// Owns its worker and runs it; the worker is deleted on the GUI thread after quit().
class VeskEngineThread : public QThread
{
    Q_OBJECT

public:
    explicit VeskEngineThread(VeskEngineWorker *worker);
    ~VeskEngineThread() override;

    VeskEngineWorker *worker() const { return __worker__; }
    void quit();

protected:
    void run() override;

private:
    VeskEngineWorker *__worker__;
};

class VeskInstallWorker : public VeskEngineWorker
{
    Q_OBJECT

public:
    explicit VeskInstallWorker(Installer *installer);
    void run() override;

    Installer *installer;
};

class VeskInstallThread : public VeskEngineThread
{
    Q_OBJECT

public:
    explicit VeskInstallThread(Installer *installer);
};

class VeskUpdateWorker : public VeskEngineWorker
{
    Q_OBJECT

public:
    explicit VeskUpdateWorker(Updater *updater);
    void run() override;

    // The updater, under the install worker's member name.
    Updater *installer;
};

class VeskUpdateThread : public VeskEngineThread
{
    Q_OBJECT

public:
    explicit VeskUpdateThread(Updater *updater);
};

// Reports status lines only; every run ends with finished_signal (its message stays empty), a
// failed one too: the page shows its Finish button either way.
class VeskUninstallWorker : public VeskEngineWorker
{
    Q_OBJECT

public:
    explicit VeskUninstallWorker(Uninstaller *uninstaller);
    void run() override;

    Uninstaller *uninstaller;
};

class VeskUninstallThread : public VeskEngineThread
{
    Q_OBJECT

public:
    explicit VeskUninstallThread(Uninstaller *uninstaller);
};

} // namespace vesk
