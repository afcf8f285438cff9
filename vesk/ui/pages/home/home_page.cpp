// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/home/home_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/window/main_window.h"

namespace vesk {

namespace {

const QMargins page_margins(VeskSizes::PADDING_2, VeskSizes::PADDING_2, VeskSizes::PADDING_2,
                            VeskSizes::PADDING_2);

VRoundedRectContainer *make_card()
{
    return new VRoundedRectContainer(VeskColor::SHADE_0, VeskSizes::BORDER_RADIUS_1, page_margins,
                                     VeskSizes::PADDING_2, VeskColor::SHADE_2, 1);
}

Icon *make_icon(const QString &path, VeskLinker *linker)
{
    auto *icon = new Icon(path, linker, VeskColor::SHADE_2);
    icon->setFixedSize(60, 60);
    return icon;
}

void fill_card(VRoundedRectContainer *card, Icon *icon, ActionButton *button)
{
    card->layout()->addWidget(icon, 0, Qt::AlignCenter);
    card->layout()->addWidget(button, 1);
}

} // namespace

HomePage::HomePage(MainWindow *mainwindow_, VeskLinker *linker_)
    : HContainer(page_margins, VeskSizes::PADDING_2), mainwindow(mainwindow_), linker(linker_)
{
    install_card = make_card();
    install_icon = make_icon(VeskIcons::INSTALL, linker);
    install_button = new ActionButton(QStringLiteral("Install"), linker, VeskStyles::ACTION_BUTTON);
    update_card = make_card();
    update_icon = make_icon(VeskIcons::UPDATE, linker);
    update_button = new ActionButton(QStringLiteral("Update"), linker, VeskStyles::ACTION_BUTTON);
    uninstall_card = make_card();
    uninstall_icon = make_icon(VeskIcons::TRASH, linker);
    uninstall_button
        = new ActionButton(QStringLiteral("Uninstall"), linker, VeskStyles::ACTION_BUTTON);

    fill_card(install_card, install_icon, install_button);
    fill_card(update_card, update_icon, update_button);
    fill_card(uninstall_card, uninstall_icon, uninstall_button);
    for (auto *card : {install_card, update_card, uninstall_card})
        layout()->addWidget(card, 1, Qt::AlignVCenter);

    connect(install_button, &QPushButton::clicked, this, &HomePage::install_button_click);
    connect(update_button, &QPushButton::clicked, this, &HomePage::update_button_click);
    connect(uninstall_button, &QPushButton::clicked, this, &HomePage::uninstall_button_click);
}

void HomePage::install_button_click()
{
    mainwindow->show_install_page();
}

void HomePage::update_button_click()
{
    mainwindow->show_update_page();
}

void HomePage::uninstall_button_click()
{
    mainwindow->show_uninstall_page();
}

} // namespace vesk
