// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/uninstall/uninstall_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/engine/flows/uninstaller.h"
#include "vesk/ui/kit/accessibility.h"

#include "vesk/ui/pages/exit.h"
#include "vesk/ui/pages/page_parts.h"
#include <QShowEvent>

namespace vesk::pages::uninstall {

UninstallPage::UninstallPage(VeskReporter *reporter)
    : VContainer(page_margins(), VeskSizes::PADDING_1), uninstaller(new Uninstaller(reporter, this))
{
    uninstall_label = new VeskLabel(tr("The universe will bring us back together"),
                                    VeskStyles::LABEL_SIZE_1, VeskColor::SHADE_3);
    status_label = new VeskLabel(tr("Status:"), VeskStyles::LABEL_SIZE_0, VeskColor::SHADE_3);
    progress_panel = new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1,
                                       page_margins(), VeskColor::SHADE_2, 1);
    mark_status_line(progress_panel->text_panel);
    progress_panel->setText(tr("Ready to uninstall %1.").arg(VeskText::APP_NAME));
    uninstall_button = new ActionButton(tr("Uninstall"), VeskStyles::ACTION_BUTTON_BLUE);
    uninstall_button->set_icon(VeskIcons::APPLY, VeskColor::WHITE);
    uninstall_button->setAccessibleDescription(
        tr("Remove %1 from this computer.").arg(VeskText::APP_NAME));
    cancel_button = new ActionButton(tr("Cancel"), VeskStyles::ACTION_BUTTON);
    cancel_button->set_icon(VeskIcons::CANCEL, VeskColor::SHADE_3);
    finished_button = new ActionButton(tr("Finish"), VeskStyles::ACTION_BUTTON_BLUE);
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
    setTabOrder(cancel_button, uninstall_button);
    setTabOrder(uninstall_button, finished_button);
    set_escape_buttons(this, {cancel_button});
}

void UninstallPage::showEvent(QShowEvent *event)
{
    VContainer::showEvent(event);
    focus_first_available({uninstall_button, finished_button});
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
    if (isVisible())
        focus_first_available({finished_button});
}

} // namespace vesk::pages::uninstall
