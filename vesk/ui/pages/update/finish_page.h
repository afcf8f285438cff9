// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/pages/end_pages.h"

namespace vesk::pageUpdate {

// Success, updated or already up to date: the run's message; Launch starts the product, both
// buttons end the application.
class FinishPage : public FlowFinishPage
{
    Q_OBJECT
public:
    FinishPage(MainWindow *mainwindow, VeskLinker *linker);

    void launch_button_clicked() override;
    void set_success_text(const QString &message);
};

} // namespace vesk::pageUpdate
