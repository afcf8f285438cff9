// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/install/finish_page.h"

#include "vesk/engine/flows/installer.h"
#include "vesk/ui/window/linker.h"
#include "vesk/ui/window/main_window.h"

namespace vesk::pageInstall {

FinishPage::FinishPage(MainWindow *mainwindow_, VeskLinker *linker_)
    : FlowFinishPage(mainwindow_, linker_, QStringLiteral("Pictoriva Installed Successfully!"))
{ }

void FinishPage::launch_button_clicked()
{
    linker->installer()->launch_application();
    mainwindow->exit_application();
}

} // namespace vesk::pageInstall
