// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/run/sequence.h"

#include <thread>

namespace vesk::sequence {

namespace {

// Each cue becomes one call: a status line goes through run.status (and so into the run's log), a
// pause is left to run.control, and a report cue goes straight to the run's events.
void report(RunContext &run, const Cue &cue)
{
    if (const auto *line = std::get_if<StatusCue>(&cue)) {
        run.status(line->text(run));
    } else if (const auto *pause_for = std::get_if<PauseCue>(&cue)) {
        run.control.pause(pause_for->time);
    } else {
        switch (std::get<ReportCue>(cue)) {
        case ReportCue::clear_task_bar:
            run.events.clear_task_bar();
            break;
        case ReportCue::show_spinner:
            run.events.show_spinner();
            break;
        case ReportCue::hide_spinner:
            run.events.hide_spinner();
            break;
        }
    }
}

bool runs(const Row &row, const RunContext &run)
{
    return !row.when || row.when(run);
}

} // namespace

// A step's disk_full failure passes through unchanged, so a full disk is never reported as the
// row's own failure.
FailureRow ends_with(Failure failure)
{
    return [failure = std::move(failure)](const RunContext &, const Failure &step) {
        return step.disk_full ? step : failure;
    };
}

FailureRow as_the_step_says()
{
    return [](const RunContext &, const Failure &step) {
        return step;
    };
}

Outcome<> run_rows(RunContext &run, const std::vector<Row> &rows)
{
    bool announced = false;
    // The step count is announced once, at the first running row with counted steps, from that row
    // and the running rows after it. Rows A (1 step, condition false), B (1), C (0), D (2)
    // announce 3 at B. Each condition is asked again when its row is reached, so one whose answer
    // changes meanwhile makes the count differ.
    for (auto row = rows.begin(); row != rows.end(); ++row) {
        if (!runs(*row, run))
            continue;
        if (row->counted_steps > 0 && !announced) {
            int steps = 0;
            for (auto later = row; later != rows.end(); ++later)
                steps += runs(*later, run) ? later->counted_steps : 0;
            run.events.steps_announced(steps);
            announced = true;
        }
        for (const Cue &cue : row->cues)
            report(run, cue);
        if (!row->step)
            continue;
        Outcome<> outcome = row->step(run);
        if (outcome)
            continue;
        // A row without a FailureRow ends the run with the step's own failure.
        const Failure failure
            = row->failure ? row->failure(run, outcome.failure()) : outcome.failure();
        // A step that stopped for a cancel did not fail: whoever cancelled says so.
        if (run.control.is_cancelled())
            return failure;
        if (!failure.status.isEmpty())
            run.status(failure.status);
        if (!failure.error_line.isEmpty())
            run.error(failure.error_line);
        return failure;
    }
    return done();
}

RunResult ended_by(const RunContext &run, const Failure &failure)
{
    if (run.control.is_cancelled())
        return RunResult::cancellation(failure.message);
    // A proxy that failed the last transfer is what the user can act on: the message names it,
    // unless the disk failed, which is what the user must act on first.
    const std::optional<QString> proxy
        = failure.disk_full ? std::nullopt : run.network->proxy_failure();
    if (proxy)
        return RunResult::failure(failure.message.isEmpty() ? *proxy
                                                            : failure.message + u' ' + *proxy);
    return RunResult::failure(failure.message);
}

} // namespace vesk::sequence
