// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Where diagnostic lines go: one line per event, "[INFO]: ...", "[WARNING]: ..." or
// "[ERROR]: ...". They are not shown to the user; user-visible progress goes through status
// lines, user-visible failures through a run's result.

#include "vesk/config/target_os.h"

#include <QString>

namespace vesk {

class DiagnosticSink
{
public:
    virtual ~DiagnosticSink() = default;
    // One line; called from any thread (the GUI thread, a run's thread, a download's receiver).
    virtual void line(const QString &text) = 0;
};

// Standard output, flushed at once so that the lines of the threads keep their order, and the
// run's log when one is open.
DiagnosticSink &standard_output();

namespace engine_detail {
// Standard output, for the helpers of the download and extraction routines that have no sink
// of their own yet.
inline void print_line(const QString &line)
{
    standard_output().line(line);
}
using vesk::last_path_component;
} // namespace engine_detail

} // namespace vesk
