// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What a run reports while it runs, called on the run's own thread. The runner passes each
// report on to the reporter, queued to the GUI thread; a part used on its own (a benchmark, a
// test) tells nobody, or a recorder of the test's own.

#include <QString>

namespace vesk {

class RunEvents
{
public:
    virtual ~RunEvents() = default;

    virtual void status(const QString &) { }
    virtual void statistics(const QString &) { }
    // The run control's progress pair changed.
    virtual void task_progress_changed() { }
    virtual void total_progress_changed() { }
    virtual void steps_announced(int) { }
    // A download or an extraction is complete.
    virtual void step_completed() { }
    virtual void clear_task_bar() { }
    virtual void show_spinner() { }
    virtual void hide_spinner() { }
};

// Tells nobody.
RunEvents &no_run_events();

} // namespace vesk
