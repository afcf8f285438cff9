// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/update/update_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/ui/kit/accessibility.h"
#include "vesk/ui/pages/page_parts.h"

namespace vesk::pages::update {

UpdatePage::UpdatePage(VeskReporter *reporter)
    : VContainer(page_margins(), VeskSizes::PADDING_1), updater(new Updater(reporter, this))
{
    update_icon = new Icon(VeskIcons::UPDATE, VeskColor::SHADE_2);
    update_icon->setFixedSize(140, 140);
    update_icon->setAccessibleName(tr("Update"));
    status_container = new HContainer(QMargins(0, 0, 0, 0), VeskSizes::PADDING_1);
    progress_label = body_label(tr("Status:"));
    mark_status_line(progress_label->label);
    statistics_label = body_label(QString());
    animation = new VeskSpinner(22, 4, 2, 270, 8, VeskColor::SHADE_0, VeskColor::SHADE_2,
                                VeskColor::SHADE_3);
    animation->setAccessibleName(tr("Working"));
    animation->hide();
    warning_panel = new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1,
                                      page_margins(), VeskColor::SHADE_2, 1);
    warning_panel->setText(
        tr("Updating Application, do not close this window until the update is complete."));
    progressbar = new VeskHProgressBar;
    progressbar->setFixedHeight(40);
    progressbar->setAccessibleName(tr("Update progress"));
    // Nothing on this page can be pressed: the bar takes the focus, so that a screen reader
    // starts at what matters and the keyboard has a place on the page.
    progressbar->setFocusPolicy(Qt::TabFocus);

    status_container->layout()->addWidget(progress_label, 0, Qt::AlignVCenter);
    status_container->layout()->addWidget(animation, 0, Qt::AlignVCenter);
    status_container->layout()->addWidget(statistics_label, 1, Qt::AlignRight | Qt::AlignVCenter);

    layout()->addWidget(update_icon, 0, Qt::AlignHCenter);
    layout()->addWidget(status_container, 1, Qt::AlignBottom);
    layout()->addWidget(progressbar, 1, Qt::AlignTop);
    layout()->addWidget(warning_panel, 0);
}

void UpdatePage::showEvent(QShowEvent *event)
{
    VContainer::showEvent(event);
    progressbar->clear_bar();
    focus_first_available({progressbar});
    launch_update();
}

void UpdatePage::launch_update()
{
    // The window hidden and shown again mid-run shows the page again: one run at a time.
    if (updater->get_current_thread())
        return;
    updater->start_update_worker();
}

void UpdatePage::set_update_status(const QString &status)
{
    progress_label->setText(status);
}

void UpdatePage::set_statistics_status(const QString &stats)
{
    statistics_label->setText(stats);
}

void UpdatePage::show_spinner()
{
    animation->show();
}

void UpdatePage::hide_spinner()
{
    animation->hide();
}

} // namespace vesk::pages::update
