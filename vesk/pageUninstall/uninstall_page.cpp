// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/pageUninstall/uninstall_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/mainwindow.h"

namespace vesk::pageUninstall {

// Public and static, so the same message is reachable without a page instance.
const QString UninstallPage::UNAVAILABLE_TEXT
    = QStringLiteral("Uninstalling Pictoriva is not available in this version of the installer.");

namespace {
const QMargins page_margins(VeskSizes::PADDING_2, VeskSizes::PADDING_2, VeskSizes::PADDING_2,
                            VeskSizes::PADDING_2);
}

// The layout holds, from top to bottom, the icon, the title, the message panel and a row with a
// single Exit button.
UninstallPage::UninstallPage(MainWindow *mainwindow_, VeskLinker *linker_)
    : VContainer(page_margins, VeskSizes::PADDING_2), mainwindow(mainwindow_), linker(linker_)
{
    title_label
        = new VeskLabel(QStringLiteral("Uninstall"), VeskStyles::LABEL_SIZE_2, VeskColor::SHADE_3);
    uninstall_icon = new Icon(VeskIcons::TRASH, linker, VeskColor::SHADE_2);
    uninstall_icon->setFixedSize(140, 140);
    status_panel = new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1, page_margins,
                                     VeskColor::SHADE_2, 1);
    // The panel starts with the unavailable message, and set_status replaces it.
    status_panel->setText(UNAVAILABLE_TEXT);
    exit_button = new ActionButton(QStringLiteral("Exit"), linker, VeskStyles::ACTION_BUTTON);
    exit_button->set_icon(VeskIcons::CANCEL, VeskColor::SHADE_3);
    button_container = new HContainer(QMargins(), VeskSizes::PADDING_0);
    button_container->layout()->addWidget(exit_button, 0);

    layout()->addWidget(uninstall_icon, 0, Qt::AlignCenter);
    layout()->addWidget(title_label, 0, Qt::AlignCenter);
    layout()->addWidget(status_panel, 0);
    layout()->addWidget(button_container, 0, Qt::AlignHCenter | Qt::AlignBottom);

    // This is the only button; it ends the application.
    connect(exit_button, &QPushButton::clicked, this, &UninstallPage::exit_button_clicked);
}

// Overwrites the panel text, including the starting message.
void UninstallPage::set_status(const QString &status)
{
    status_panel->setText(status);
}

// exit_button also serves as the finish button. This only makes it visible, and its click still
// ends the application.
void UninstallPage::show_finish_button()
{
    exit_button->show();
}

void UninstallPage::exit_button_clicked()
{
    mainwindow->exit_application();
}

} // namespace vesk::pageUninstall
