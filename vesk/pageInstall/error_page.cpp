// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/pageInstall/error_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/mainwindow.h"

namespace vesk::pageInstall {

namespace {
// PADDING_2 on all four sides, used both as the page's own margins and as the inner margins of the
// status panel.
const QMargins page_margins(VeskSizes::PADDING_2, VeskSizes::PADDING_2, VeskSizes::PADDING_2,
                            VeskSizes::PADDING_2);
}

// mainwindow and linker are kept as given. mainwindow is dereferenced on every click, so it must
// outlive the page. The widgets are added to the layout from top to bottom: icon, title, message
// panel, then the button row held at the bottom centre.
ErrorPage::ErrorPage(MainWindow *mainwindow_, VeskLinker *linker_)
    : VContainer(page_margins, VeskSizes::PADDING_2), mainwindow(mainwindow_), linker(linker_)
{
    title_label = new VeskLabel(QStringLiteral("Installation Failed"), VeskStyles::LABEL_SIZE_2,
                                VeskColor::SHADE_3);
    // Drawn through linker, which the initializer list has already set.
    error_icon = new Icon(VeskIcons::ERROR, linker, VeskColor::RED_1);
    // A fixed 140 by 140, so the layout neither stretches nor shrinks the icon.
    error_icon->setFixedSize(140, 140);
    status_panel = new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1, page_margins,
                                     VeskColor::SHADE_2, 1);
    accept_button
        = new ActionButton(QStringLiteral("Apply"), linker, VeskStyles::ACTION_BUTTON_BLUE);
    accept_button->set_icon(VeskIcons::APPLY, VeskColor::WHITE);
    decline_button = new ActionButton(QStringLiteral("Exit"), linker, VeskStyles::ACTION_BUTTON);
    decline_button->set_icon(VeskIcons::CANCEL, VeskColor::SHADE_3);
    // Exit is added first, so it comes before Apply in the row.
    button_container = new HContainer(QMargins(), VeskSizes::PADDING_0);
    button_container->layout()->addWidget(decline_button, 0);
    button_container->layout()->addWidget(accept_button, 0);

    layout()->addWidget(error_icon, 0, Qt::AlignCenter);
    layout()->addWidget(title_label, 0, Qt::AlignCenter);
    layout()->addWidget(status_panel, 0);
    layout()->addWidget(button_container, 0, Qt::AlignHCenter | Qt::AlignBottom);

    // There is nothing to apply after a failed run: both buttons leave.
    connect(accept_button, &QPushButton::clicked, this, &ErrorPage::exit_button_clicked);
    connect(decline_button, &QPushButton::clicked, this, &ErrorPage::exit_button_clicked);
}

// Ends the application whichever of the two buttons was pressed.
void ErrorPage::exit_button_clicked()
{
    mainwindow->exit_application();
}

// The constructor sets no message. The panel shows only the text from the last call here, and each
// call replaces the one before.
void ErrorPage::set_error_text(const QString &text)
{
    status_panel->setText(text);
}

} // namespace vesk::pageInstall
