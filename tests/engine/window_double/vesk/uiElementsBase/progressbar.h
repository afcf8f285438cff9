// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/recorder.h"

namespace vesk {

// Draws nothing; each call only passes a text naming the update to record.
class VeskHProgressBar
{
public:
    // The value is written into the text unchanged, so update_bar(40) gives "update.bar 40".
    void update_bar(int value) { record(QStringLiteral("update.bar %1").arg(value)); }
    void clear_bar() { record(QStringLiteral("update.clear_bar")); }
};

} // namespace vesk
