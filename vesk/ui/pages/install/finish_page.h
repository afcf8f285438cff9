// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/pages/end_pages.h"

namespace vesk::pageInstall {

// Success: Launch starts the installed product, both buttons end the application.
class FinishPage : public FlowFinishPage
{
    Q_OBJECT
public:
    FinishPage(MainWindow *mainwindow, VeskLinker *linker);

    void launch_button_clicked() override;
};

} // namespace vesk::pageInstall
