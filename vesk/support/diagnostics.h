// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Where diagnostic lines go: one line per event, with its level (log_level.h). They are not
// shown to the user; user-visible progress goes through status lines, user-visible failures
// through a run's result.

#include "vesk/support/log_level.h"

#include <QString>

namespace vesk {

class DiagnosticSink
{
public:
    virtual ~DiagnosticSink() = default;
    // One line; called from any thread (the GUI thread, a run's thread, a download's receiver).
    virtual void line(const QString &text) = 0;

    // One line of a level: its prefix, then the text.
    void write(LogLevel level, const QString &text) { line(log_line(level, text)); }
    void info(const QString &text) { write(LogLevel::info, text); }
    void warning(const QString &text) { write(LogLevel::warning, text); }
    void error(const QString &text) { write(LogLevel::error, text); }
};

// Standard output, flushed at once so that the lines of the threads keep their order, and the
// run's log when one is open.
DiagnosticSink &standard_output();

} // namespace vesk
