// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// One way to run a flow: its run on a thread of its own, every report passed on to the reporter
// queued to the thread that started the run (the GUI thread), and the end of the run reported
// once the thread is done with it.

#include "vesk/engine/core/outcome.h"
#include "vesk/engine/core/run_control.h"
#include "vesk/engine/core/run_events.h"
#include "vesk/engine/run/reporter.h"

#include <QObject>
#include <QThread>

#include <functional>

namespace vesk {

// The thread of one run; it runs the run's body once.
class VeskEngineThread : public QThread
{
    Q_OBJECT

public:
    explicit VeskEngineThread(std::function<void()> body);

protected:
    void run() override;

private:
    std::function<void()> body_;
};

// The reports a flow's pages have a place for; the others are not passed on.
enum class Report : unsigned {
    status = 1u << 0,
    statistics = 1u << 1,
    task_progress = 1u << 2,
    total_progress = 1u << 3,
    steps = 1u << 4, // steps announced and completed
    task_bar = 1u << 5, // cleared before each task
    spinner = 1u << 6,
};
class Reports
{
public:
    constexpr Reports(std::initializer_list<Report> reports)
    {
        for (const Report report : reports)
            bits_ |= static_cast<unsigned>(report);
    }
    constexpr bool has(Report report) const { return bits_ & static_cast<unsigned>(report); }

private:
    unsigned bits_ = 0;
};

class VeskEngineRunner : public QObject
{
    Q_OBJECT

public:
    // The run's body: called on the run's thread with the reports it makes; returns how it ended.
    using Body = std::function<RunResult(RunEvents &events)>;

    VeskEngineRunner(EngineFlow flow, Reports reports, RunControl &control, VeskReporter *reporter,
                     QObject *parent = nullptr);
    // A run still going is cancelled and waited for first.
    ~VeskEngineRunner() override;

    EngineFlow flow() const { return flow_; }
    VeskReporter *reporter() const { return reporter_; }

    // Starts a run with no cancel request left from an earlier one, after clearing the bars the
    // flow's pages have. A start while a run is active starts nothing and returns false.
    bool start(Body body);
    // The thread of the active run; null when no run is active.
    VeskEngineThread *current_thread() const { return thread_; }
    // Asks the active run to stop (at its next chunk or member; steps without such a point
    // finish first), waits for its thread and disposes of it, so that the run's end, still
    // queued, finds no run and reports nothing.
    void cancel();

private:
    class Forwarder;

    // The run's end, on the GUI thread.
    void end(QThread *thread, const RunResult &result);
    bool dispose_of_thread();

    EngineFlow flow_;
    Reports reports_;
    RunControl &control_;
    VeskReporter *reporter_;
    VeskEngineThread *thread_ = nullptr;
};

} // namespace vesk
