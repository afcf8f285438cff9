// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/pageUpdate/finish_page.h"

#include "vesk/engine/updater.h"
#include "vesk/linker.h"
#include "vesk/mainwindow.h"

namespace vesk::pageUpdate {

// Everything except the message comes from FlowFinishPage. This text is the default, which
// set_success_text can replace.
FinishPage::FinishPage(MainWindow *mainwindow_, VeskLinker *linker_)
    : FlowFinishPage(mainwindow_, linker_, QStringLiteral("Pictoriva Updated Successfully!"))
{ }

// Starts the application through the updater rather than the installer, then ends this one.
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
