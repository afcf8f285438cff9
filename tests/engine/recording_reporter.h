// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// A reporter that writes every report as one line of a journal, with the thread it came on.
// Install reports read as the install page would take them ("status ...", "task 87", "step",
// "install.show_finish_page"); the other flows' lines carry the flow's name ("update.status
// ...", "update.show_error_page ..."). The end of a run reads as the page that shows it (the
// uninstall page shows its finish button whatever the outcome); the results and the announced
// step counts are kept apart.

#include "vesk/engine/core/outcome.h"
#include "vesk/engine/flows/manager.h"
#include "vesk/engine/run/reporter.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <mutex>
#include <vector>

namespace vesk::test {

class RecordingReporter : public VeskReporter
{
public:
    // The engine whose progress the bar lines show; null: 0.
    const VeskBaseManager *engine = nullptr;

    QStringList take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }
    QStringList calls_off_gui_thread()
    {
        std::lock_guard lock(mutex_);
        return off_gui_thread_;
    }
    std::vector<RunResult> results()
    {
        std::lock_guard lock(mutex_);
        return results_;
    }
    std::vector<int> announced_steps()
    {
        std::lock_guard lock(mutex_);
        return announced_steps_;
    }

    void status(EngineFlow flow, const QString &message) override
    {
        record(flow, "status " + message);
    }
    void statistics(EngineFlow flow, const QString &statistics) override
    {
        record(flow, "statistics " + statistics);
    }
    void task_progress_changed(EngineFlow flow) override
    {
        record(flow, QStringLiteral("task %1").arg(progress()));
    }
    void total_progress_changed(EngineFlow flow) override
    {
        record(flow, QStringLiteral("total %1/6").arg(progress()));
    }
    void steps_announced(EngineFlow, int steps) override
    {
        std::lock_guard lock(mutex_);
        announced_steps_.push_back(steps);
    }
    void step_completed(EngineFlow flow) override { record(flow, QStringLiteral("step")); }
    void clear_task_bar(EngineFlow flow) override { record(flow, QStringLiteral("clear_task")); }
    void clear_total_bar(EngineFlow flow) override { record(flow, QStringLiteral("clear_total")); }
    void show_spinner(EngineFlow flow) override { record(flow, QStringLiteral("show_spinner")); }
    void hide_spinner(EngineFlow flow) override { record(flow, QStringLiteral("hide_spinner")); }
    void run_ended(EngineFlow flow, const RunResult &result) override
    {
        {
            std::lock_guard lock(mutex_);
            results_.push_back(result);
        }
        if (flow == EngineFlow::uninstall)
            append(QStringLiteral("uninstall.show_finish_page"));
        else if (result.succeeded())
            append(engine_flow_name(flow) + ".show_finish_page"
                   + (result.message.isEmpty() ? "" : " " + result.message));
        else
            append(engine_flow_name(flow) + ".show_error_page " + result.message);
    }

private:
    int progress() const { return engine ? engine->get_progress() : 0; }
    void record(EngineFlow flow, const QString &line)
    {
        append(flow == EngineFlow::install ? line : engine_flow_name(flow) + "." + line);
    }
    void append(const QString &line)
    {
        std::lock_guard lock(mutex_);
        lines_ << line;
        if (QThread::currentThread() != gui_thread_)
            off_gui_thread_ << line;
    }

    std::mutex mutex_;
    QStringList lines_;
    QStringList off_gui_thread_;
    std::vector<RunResult> results_;
    std::vector<int> announced_steps_;
    QThread *gui_thread_ = QThread::currentThread();
};

} // namespace vesk::test
