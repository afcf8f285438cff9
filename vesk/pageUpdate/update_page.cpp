// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/pageUpdate/update_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/mainwindow.h"

namespace vesk::pageUpdate {

// Shown in the status panel from construction on; set_update_status replaces it with whatever text
// a caller passes.
const QString UpdatePage::UNAVAILABLE_TEXT
    = QStringLiteral("Updating Pictoriva is not available in this version of the installer.");

namespace {
// The same margins serve both the page itself and the inside of the status panel, so the panel's
// text keeps the same distance from its border as the page keeps from its edge.
const QMargins page_margins(VeskSizes::PADDING_2, VeskSizes::PADDING_2, VeskSizes::PADDING_2,
                            VeskSizes::PADDING_2);
}

// Builds every child widget and adds it to the base container's layout in one fixed order;
// afterwards callers only change text or visibility through the setters below.
UpdatePage::UpdatePage(MainWindow *mainwindow_, VeskLinker *linker_)
    : VContainer(page_margins, VeskSizes::PADDING_2), mainwindow(mainwindow_), linker(linker_)
{
    title_label
        = new VeskLabel(QStringLiteral("Update"), VeskStyles::LABEL_SIZE_2, VeskColor::SHADE_3);
    update_icon = new Icon(VeskIcons::UPDATE, linker, VeskColor::SHADE_2);
    update_icon->setFixedSize(140, 140);
    status_panel = new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1, page_margins,
                                     VeskColor::SHADE_2, 1);
    status_panel->setText(UNAVAILABLE_TEXT);
    statistics_label = new VeskLabel(QString(), VeskStyles::LABEL_SIZE_0, VeskColor::SHADE_3);
    // The statistics line, progress bar and spinner start hidden, so at first the page shows only
    // the icon, the title, the unavailability text and the Exit button.
    statistics_label->hide();
    progressbar = new VeskHProgressBar;
    progressbar->setFixedHeight(40);
    progressbar->hide();
    animation = new VeskSpinner(22, 4, 2, 270, 8, VeskColor::SHADE_0, VeskColor::SHADE_2,
                                VeskColor::SHADE_3);
    animation->hide();
    exit_button = new ActionButton(QStringLiteral("Exit"), linker, VeskStyles::ACTION_BUTTON);
    exit_button->set_icon(VeskIcons::CANCEL, VeskColor::SHADE_3);
    button_container = new HContainer(QMargins(), VeskSizes::PADDING_0);
    button_container->layout()->addWidget(exit_button, 0);

    // The order of these calls is the top-to-bottom order on screen; the button row is pinned to
    // the bottom and centred horizontally.
    layout()->addWidget(update_icon, 0, Qt::AlignCenter);
    layout()->addWidget(title_label, 0, Qt::AlignCenter);
    layout()->addWidget(status_panel, 0);
    layout()->addWidget(statistics_label, 0, Qt::AlignRight);
    layout()->addWidget(animation, 0, Qt::AlignCenter);
    layout()->addWidget(progressbar, 0);
    layout()->addWidget(button_container, 0, Qt::AlignHCenter | Qt::AlignBottom);

    // A click on Exit reaches the main window's exit_application through exit_button_clicked.
    connect(exit_button, &QPushButton::clicked, this, &UpdatePage::exit_button_clicked);
}

void UpdatePage::set_update_status(const QString &status)
{
    status_panel->setText(status);
}

void UpdatePage::set_statistics_status(const QString &stats)
{
    statistics_label->setText(stats);
}

// Only visibility changes here; the spinner's size, speed and colours were fixed in the
// constructor.
void UpdatePage::show_spinner()
{
    animation->show();
}

void UpdatePage::hide_spinner()
{
    animation->hide();
}

void UpdatePage::exit_button_clicked()
{
    mainwindow->exit_application();
}

} // namespace vesk::pageUpdate
