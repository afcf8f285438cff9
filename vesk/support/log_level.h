// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The level of a diagnostic line and the one place that spells it: a line is its level's prefix
// and its text ("[INFO]: Created folder ..."), the form users, their log files and the end-to-end
// tests read.

#include <QString>

namespace vesk {

enum class LogLevel { info, warning, error };

// The line as standard output and the run's log hold it.
QString log_line(LogLevel level, const QString &text);

} // namespace vesk
