// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The log of one installer run: the file named with /log, or the one a quiet run makes for
// itself. One line per status line and diagnostic line, each with a UTC time stamp. Process-wide,
// because the engine thread and the GUI thread both write; nothing is written while no log is
// open.

#include "vesk/support/log_level.h"

#include <QString>

namespace vesk::run_log {

// Opens (creating or emptying) the log at path; false with the reason in error.
bool open(const QString &path, QString *error);
void close();
bool is_open();
// Appends one time-stamped line (line breaks inside become spaces); flushed at once so that the
// log is complete up to the last line even when the process is killed.
void write(const QString &line);
// Appends one line of a level (log_level.h).
void write(LogLevel level, const QString &text);

} // namespace vesk::run_log
