// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Where diagnostic lines go: one line per event, "[INFO]: ...", "[WARNING]: ..." or
// "[ERROR]: ...". They are not shown to the user; user-visible progress goes through status
// lines, user-visible failures through a run's result.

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

} // namespace vesk
