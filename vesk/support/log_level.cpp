// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/support/log_level.h"

namespace vesk {

// Prefixes the text with its level's tag. The error case breaks out of the switch, so the final
// return also covers any level value outside the three named ones.
QString log_line(LogLevel level, const QString &text)
{
    switch (level) {
    case LogLevel::info:
        return QStringLiteral("[INFO]: ") + text;
    case LogLevel::warning:
        return QStringLiteral("[WARNING]: ") + text;
    case LogLevel::error:
        break;
    }
    return QStringLiteral("[ERROR]: ") + text;
}

} // namespace vesk
