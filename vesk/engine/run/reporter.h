// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What an engine run tells the window. The engine calls these only on the GUI thread (the
// runner queues every report there); the window's VeskLinker implements them by forwarding to
// the page of the flow, the quiet run by logging, engine tests with a recorder. The engine
// never sees a widget.

#include "vesk/engine/core/engine_flow.h"
#include "vesk/engine/core/outcome.h"

#include <QString>

namespace vesk {

class VeskReporter
{
public:
    virtual ~VeskReporter() = default;

    // A new status line for the user.
    virtual void status(EngineFlow flow, const QString &message) = 0;
    // A new transfer-statistics line ("12.3 / 80.5 MB - 3.0 MB/s").
    virtual void statistics(EngineFlow flow, const QString &statistics) = 0;
    // The engine's progress pair changed: the current task's bar, the overall bar.
    virtual void task_progress_changed(EngineFlow flow) = 0;
    virtual void total_progress_changed(EngineFlow flow) = 0;
    // How many steps (downloads and extractions) the overall bar counts in this run; told once
    // the run knows its sequence, before the first step is complete.
    virtual void steps_announced(EngineFlow flow, int steps) = 0;
    // One download or extraction of the sequence is complete.
    virtual void step_completed(EngineFlow flow) = 0;
    virtual void clear_task_bar(EngineFlow flow) = 0;
    virtual void clear_total_bar(EngineFlow flow) = 0;
    // The busy indicator, for steps without measurable progress.
    virtual void show_spinner(EngineFlow flow) = 0;
    virtual void hide_spinner(EngineFlow flow) = 0;
    // The run ended. A cancelled run (the page's Cancel, the window closed) is not reported.
    virtual void run_ended(EngineFlow flow, const RunResult &result) = 0;
};

} // namespace vesk
