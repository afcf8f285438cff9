// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The reporter the engines talk to, and nothing else: what an engine run reports (on the GUI
// thread) goes to the page of its flow. A report that a flow's page has no place for is dropped
// (the update page has no overall bar, the uninstall page only a status line and its finish
// button). Progress reaches each bar at most once a frame, always with the engine's latest
// value; what is pending is shown before a bar is cleared, a step is counted or the run ends.

#include "vesk/engine/run/reporter.h"
#include "vesk/ui/window/progress_coalescer.h"

#include <QObject>
#include <QString>

namespace vesk {

namespace pages::install {
class InstallPageManager;
}
namespace pages::update {
class UpdatePageManager;
}
namespace pages::uninstall {
class UninstallPageManager;
}

class VeskLinker : public QObject, public VeskReporter
{
    Q_OBJECT

public:
    explicit VeskLinker(QObject *parent = nullptr);

    // The pages of each flow; the window tells the linker once they exist, before any run.
    void report_to(pages::install::InstallPageManager *install,
                   pages::update::UpdatePageManager *update,
                   pages::uninstall::UninstallPageManager *uninstall);

    void status(EngineFlow flow, const QString &message) override;
    void statistics(EngineFlow flow, const QString &statistics) override;
    void task_progress_changed(EngineFlow flow) override;
    void total_progress_changed(EngineFlow flow) override;
    void steps_announced(EngineFlow flow, int steps) override;
    void step_completed(EngineFlow flow) override;
    void clear_task_bar(EngineFlow flow) override;
    void clear_total_bar(EngineFlow flow) override;
    void show_spinner(EngineFlow flow) override;
    void hide_spinner(EngineFlow flow) override;
    // Success or nothing to do: the finish page with the run's message; failure: the error page;
    // the uninstall page shows its finish button either way.
    void run_ended(EngineFlow flow, const RunResult &result) override;

private:
    void show_progress(EngineFlow flow, VeskProgressCoalescer::Bar bar);

    pages::install::InstallPageManager *install_ = nullptr;
    pages::update::UpdatePageManager *update_ = nullptr;
    pages::uninstall::UninstallPageManager *uninstall_ = nullptr;
    VeskProgressCoalescer progress_updates_;
};

} // namespace vesk
