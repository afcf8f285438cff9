// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/recorder.h"
#include "vesk/uiElementsBase/progressbar.h"

namespace vesk::pageUpdate {

class UpdatePage
{
public:
    // The "update." prefix separates these lines from the install page's "status" and "statistics"
    // lines.
    void set_update_status(const QString &status)
    {
        record(QStringLiteral("update.status ") + status);
    }
    void set_statistics_status(const QString &stats)
    {
        record(QStringLiteral("update.statistics ") + stats);
    }
    // Spinner calls are logged under their own names, so a test can check that each show is
    // followed by a hide.
    void show_spinner() { record(QStringLiteral("update.show_spinner")); }
    void hide_spinner() { record(QStringLiteral("update.hide_spinner")); }
    // Unlike the other members, this type comes from an included header rather than a forward
    // declaration; it is null by default.
    VeskHProgressBar *progressbar = nullptr;
};

} // namespace vesk::pageUpdate
