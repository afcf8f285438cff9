// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/recorder.h"

namespace vesk::pageUninstall {

class UninstallPage
{
public:
    // The "uninstall." prefix keeps these lines apart from the install page's bare "status " lines
    // in the shared journal.
    void set_status(const QString &status) { record(QStringLiteral("uninstall.status ") + status); }
    void show_finish_button() { record(QStringLiteral("uninstall.show_finish_button")); }
};

} // namespace vesk::pageUninstall
