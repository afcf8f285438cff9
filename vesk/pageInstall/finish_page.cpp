// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/pageInstall/finish_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/engine/installer.h"
#include "vesk/linker.h"
#include "vesk/mainwindow.h"

namespace vesk::pageInstall {

namespace {
// PADDING_2 on all four sides, used both as the page margins and as the status panel's inner
// margins.
const QMargins page_margins(VeskSizes::PADDING_2, VeskSizes::PADDING_2, VeskSizes::PADDING_2,
                            VeskSizes::PADDING_2);
}

// There is no title label, unlike the error page. The success text goes straight into the panel,
// and the layout holds only the icon, the panel and the button row.
FinishPage::FinishPage(MainWindow *mainwindow_, VeskLinker *linker_)
    : VContainer(page_margins, VeskSizes::PADDING_2), mainwindow(mainwindow_), linker(linker_)
{
    status_panel = new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1, page_margins,
                                     VeskColor::SHADE_2, 1);
    // A fixed message; nothing in this class changes it later.
    status_panel->setText(QStringLiteral("Pictoriva Installed Successfully!"));
    success_icon = new Icon(VeskIcons::APPLY, linker, VeskColor::BLUE_1);
    success_icon->setFixedSize(140, 140);
    accept_button
        = new ActionButton(QStringLiteral("Launch"), linker, VeskStyles::ACTION_BUTTON_BLUE);
    accept_button->set_icon(VeskIcons::APPLY, VeskColor::WHITE);
    decline_button = new ActionButton(QStringLiteral("Exit"), linker, VeskStyles::ACTION_BUTTON);
    decline_button->set_icon(VeskIcons::CANCEL, VeskColor::SHADE_3);
    button_container = new HContainer(QMargins(), VeskSizes::PADDING_0);
    button_container->layout()->addWidget(decline_button, 0);
    button_container->layout()->addWidget(accept_button, 0);

    layout()->addWidget(success_icon, 0, Qt::AlignCenter);
    layout()->addWidget(status_panel, 0);
    layout()->addWidget(button_container, 0, Qt::AlignHCenter | Qt::AlignBottom);

    // Only Launch starts the installed product; Exit just leaves.
    connect(accept_button, &QPushButton::clicked, this, &FinishPage::launch_button_clicked);
    connect(decline_button, &QPushButton::clicked, this, &FinishPage::exit_button_clicked);
}

// Asks the installer reached through linker to start the installed application, then ends this
// one. linker->installer() must return a live installer by the time the button can be clicked.
void FinishPage::launch_button_clicked()
{
    linker->installer()->launch_application();
    mainwindow->exit_application();
}

// Ends the application without starting anything.
void FinishPage::exit_button_clicked()
{
    mainwindow->exit_application();
}

} // namespace vesk::pageInstall
