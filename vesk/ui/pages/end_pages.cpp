// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/end_pages.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/window/main_window.h"

namespace vesk {

namespace {

const QMargins page_margins(VeskSizes::PADDING_2, VeskSizes::PADDING_2, VeskSizes::PADDING_2,
                            VeskSizes::PADDING_2);

VeskTextPanel *text_panel()
{
    return new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1, page_margins,
                             VeskColor::SHADE_2, 1);
}

// Exit on the left, the blue button on the right.
HContainer *button_row(ActionButton *decline, ActionButton *accept)
{
    auto *row = new HContainer(QMargins(), VeskSizes::PADDING_0);
    row->layout()->addWidget(decline, 0);
    row->layout()->addWidget(accept, 0);
    return row;
}

ActionButton *exit_button(VeskLinker *linker)
{
    auto *button = new ActionButton(QStringLiteral("Exit"), linker, VeskStyles::ACTION_BUTTON);
    button->set_icon(VeskIcons::CANCEL, VeskColor::SHADE_3);
    return button;
}

ActionButton *blue_button(const QString &text, VeskLinker *linker)
{
    auto *button = new ActionButton(text, linker, VeskStyles::ACTION_BUTTON_BLUE);
    button->set_icon(VeskIcons::APPLY, VeskColor::WHITE);
    return button;
}

} // namespace

FlowFinishPage::FlowFinishPage(MainWindow *mainwindow_, VeskLinker *linker_, const QString &text)
    : VContainer(page_margins, VeskSizes::PADDING_2), mainwindow(mainwindow_), linker(linker_)
{
    status_panel = text_panel();
    status_panel->setText(text);
    success_icon = new Icon(VeskIcons::APPLY, linker, VeskColor::BLUE_1);
    success_icon->setFixedSize(140, 140);
    accept_button = blue_button(QStringLiteral("Launch"), linker);
    decline_button = exit_button(linker);
    button_container = button_row(decline_button, accept_button);

    layout()->addWidget(success_icon, 0, Qt::AlignCenter);
    layout()->addWidget(status_panel, 0);
    layout()->addWidget(button_container, 0, Qt::AlignHCenter | Qt::AlignBottom);

    connect(accept_button, &QPushButton::clicked, this, [this] { launch_button_clicked(); });
    connect(decline_button, &QPushButton::clicked, this, &FlowFinishPage::exit_button_clicked);
}

void FlowFinishPage::exit_button_clicked()
{
    mainwindow->exit_application();
}

FlowErrorPage::FlowErrorPage(MainWindow *mainwindow_, VeskLinker *linker_, const QString &title)
    : VContainer(page_margins, VeskSizes::PADDING_2), mainwindow(mainwindow_), linker(linker_)
{
    title_label = new VeskLabel(title, VeskStyles::LABEL_SIZE_2, VeskColor::SHADE_3);
    error_icon = new Icon(VeskIcons::ERROR, linker, VeskColor::RED_1);
    error_icon->setFixedSize(140, 140);
    status_panel = text_panel();
    accept_button = blue_button(QStringLiteral("Apply"), linker);
    decline_button = exit_button(linker);
    button_container = button_row(decline_button, accept_button);

    layout()->addWidget(error_icon, 0, Qt::AlignCenter);
    layout()->addWidget(title_label, 0, Qt::AlignCenter);
    layout()->addWidget(status_panel, 0);
    layout()->addWidget(button_container, 0, Qt::AlignHCenter | Qt::AlignBottom);

    connect(accept_button, &QPushButton::clicked, this, &FlowErrorPage::exit_button_clicked);
    connect(decline_button, &QPushButton::clicked, this, &FlowErrorPage::exit_button_clicked);
}

void FlowErrorPage::exit_button_clicked()
{
    mainwindow->exit_application();
}

void FlowErrorPage::set_error_text(const QString &text)
{
    status_panel->setText(text);
}

} // namespace vesk
