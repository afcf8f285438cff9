// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/update/finish_page.h"

#include "vesk/engine/flows/updater.h"
#include "vesk/ui/window/linker.h"
#include "vesk/ui/window/main_window.h"

namespace vesk::pageUpdate {

FinishPage::FinishPage(MainWindow *mainwindow_, VeskLinker *linker_)
    : FlowFinishPage(mainwindow_, linker_, QStringLiteral("Pictoriva Updated Successfully!"))
{ }

void FinishPage::launch_button_clicked()
{
    linker->updater()->launch_application();
    mainwindow->exit_application();
}

void FinishPage::set_success_text(const QString &message)
{
    status_panel->setText(message);
}

} // namespace vesk::pageUpdate
