// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/uninstall/uninstall_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/engine/flows/uninstaller.h"
#include "vesk/ui/pages/exit.h"

namespace vesk::pages::uninstall {

namespace {
const QMargins page_margins(VeskSizes::PADDING_2, VeskSizes::PADDING_2, VeskSizes::PADDING_2,
                            VeskSizes::PADDING_2);
}

UninstallPage::UninstallPage(VeskReporter *reporter)
    : VContainer(page_margins, VeskSizes::PADDING_1), uninstaller(new Uninstaller(reporter, this))
{
    uninstall_label = new VeskLabel(QStringLiteral("The universe will bring us back together"),
                                    VeskStyles::LABEL_SIZE_1, VeskColor::SHADE_3);
    status_label
        = new VeskLabel(QStringLiteral("Status:"), VeskStyles::LABEL_SIZE_0, VeskColor::SHADE_3);
    progress_panel = new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1, page_margins,
                                       VeskColor::SHADE_2, 1);
    progress_panel->setText(QStringLiteral("Ready to uninstall Pictoriva."));
    uninstall_button
        = new ActionButton(QStringLiteral("Uninstall"), VeskStyles::ACTION_BUTTON_BLUE);
    uninstall_button->set_icon(VeskIcons::APPLY, VeskColor::WHITE);
    cancel_button = new ActionButton(QStringLiteral("Cancel"), VeskStyles::ACTION_BUTTON);
    cancel_button->set_icon(VeskIcons::CANCEL, VeskColor::SHADE_3);
    finished_button = new ActionButton(QStringLiteral("Finish"), VeskStyles::ACTION_BUTTON_BLUE);
    finished_button->set_icon(VeskIcons::APPLY, VeskColor::WHITE);
    finished_button->hide();
    button_container = new HContainer(QMargins(), VeskSizes::PADDING_0);
    button_container->layout()->addWidget(cancel_button, 0);
    button_container->layout()->addWidget(uninstall_button, 0);
    button_container->layout()->addWidget(finished_button, 0);

    layout()->addWidget(uninstall_label, 1, Qt::AlignCenter);
    layout()->addWidget(status_label, 0, Qt::AlignLeft);
    layout()->addWidget(progress_panel, 0);
    layout()->addWidget(button_container, 1, Qt::AlignHCenter | Qt::AlignBottom);

    connect(uninstall_button, &QPushButton::clicked, this, &UninstallPage::uninstall);
    connect(finished_button, &QPushButton::clicked, this, &UninstallPage::finish);
    connect(cancel_button, &QPushButton::clicked, this, &UninstallPage::finish);
}

UninstallPage::~UninstallPage()
{
    if (uninstaller->get_current_thread())
        uninstaller->cancel_uninstall_worker();
}

void UninstallPage::uninstall()
{
    // A press while the run is active starts nothing (the engine refuses a second run too).
    if (uninstaller->get_current_thread())
        return;
    uninstaller->start_uninstall_worker();
}

void UninstallPage::finish()
{
    if (uninstaller->get_current_thread())
        uninstaller->cancel_uninstall_worker();
    exit_application();
}

void UninstallPage::set_status(const QString &status)
{
    progress_panel->setText(status);
}

void UninstallPage::show_finish_button()
{
    uninstall_button->hide();
    cancel_button->hide();
    finished_button->show();
}

} // namespace vesk::pages::uninstall
