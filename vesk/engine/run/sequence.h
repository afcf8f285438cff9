// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// A flow's sequence as a table: each row reports its cues (status line, cleared bar, spinner,
// pause), runs its step and, when the step fails, ends the run with the row's failure. The
// flows keep their rows and messages together, one table per sequence.

#include "vesk/engine/core/outcome.h"
#include "vesk/engine/run/run_context.h"

#include <QString>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <variant>
#include <vector>

namespace vesk::sequence {

// A status line, fixed or made from the run (a version it installs).
using Text = std::function<QString(const RunContext &run)>;

struct StatusCue
{
    Text text;
};
enum class ReportCue { clear_task_bar, show_spinner, hide_spinner };
struct PauseCue
{
    std::chrono::milliseconds time;
};
using Cue = std::variant<StatusCue, ReportCue, PauseCue>;

inline Cue status(QString text)
{
    return StatusCue {[text = std::move(text)](const RunContext &) {
        return text;
    }};
}
inline Cue status(Text text)
{
    return StatusCue {std::move(text)};
}
inline constexpr ReportCue clear_bar = ReportCue::clear_task_bar;
inline constexpr ReportCue show_spinner = ReportCue::show_spinner;
inline constexpr ReportCue hide_spinner = ReportCue::hide_spinner;
inline Cue pause(std::chrono::milliseconds time)
{
    return PauseCue {time};
}

using Step = std::function<Outcome<>(RunContext &run)>;
// How the run ends when the row's step fails, given what the step said.
using FailureRow = std::function<Failure(const RunContext &run, const Failure &step)>;
// Whether the row runs at all.
using Condition = std::function<bool(const RunContext &run)>;

// The run ends with this failure, whatever the step said, except a full disk (Failure::disk_full),
// which ends it as the step said: a disk error is named as one, never as the row's network or
// permissions failure.
FailureRow ends_with(Failure failure);
// The run ends as the step said.
FailureRow as_the_step_says();

struct Row
{
    std::vector<Cue> cues;
    Step step = {}; // none: the row only reports its cues
    FailureRow failure = {};
    // Steps of the overall bar that the row completes (a download or an extraction each).
    int counted_steps = 0;
    Condition when = {}; // none: always
};

// Runs the rows in order; the first failing step ends them with its row's failure (reported:
// status line, then diagnostic line; nothing when the run was cancelled). The overall bar's step
// count is announced when the first counted row begins, from the rows that will run.
Outcome<> run_rows(RunContext &run, const std::vector<Row> &rows);

// The run's result for a failure that ended it: cancelled when the run was asked to stop; a
// proxy that failed the run's last transfer is named after the failure's message.
RunResult ended_by(const RunContext &run, const Failure &failure);

} // namespace vesk::sequence
