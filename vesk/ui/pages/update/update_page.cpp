// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/update/update_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/ui/kit/accessibility.h"
#include "vesk/ui/pages/page_parts.h"

namespace vesk::pages::update {

// The Updater is parented to this page, so the page owns it and it is deleted with the page. It is
// created in the initializer list, before any widget.
UpdatePage::UpdatePage(VeskReporter *reporter, std::shared_ptr<const Configuration> configuration)
    : VContainer(page_margins(), VeskSizes::PADDING_1)
    , updater_(new Updater(configuration, reporter, this))
{
    update_icon_ = new Icon(configuration->icons.update, VeskColor::SHADE_2);
    update_icon_->setFixedSize(140, 140);
    update_icon_->setAccessibleName(tr("Update"));
    status_container_ = new HContainer(QMargins(0, 0, 0, 0), VeskSizes::PADDING_1);
    progress_label_ = body_label(tr("Status:"));
    mark_status_line(progress_label_->label);
    statistics_label_ = body_label(QString());
    animation_ = new VeskSpinner(22, 4, 2, 270, 8, VeskColor::SHADE_0, VeskColor::SHADE_2,
                                 VeskColor::SHADE_3);
    animation_->setAccessibleName(tr("Working"));
    // The spinner stays hidden until the engine reports show_spinner through the linker.
    animation_->hide();
    warning_panel_ = new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1,
                                       page_margins(), VeskColor::SHADE_2, 1);
    warning_panel_->setText(
        tr("Updating Application, do not close this window until the update is complete."));
    progressbar_ = new VeskHProgressBar;
    progressbar_->setFixedHeight(40);
    progressbar_->setAccessibleName(tr("Update progress"));
    // Nothing on this page can be pressed: the bar takes the focus, so that a screen reader
    // starts at what matters and the keyboard has a place on the page.
    progressbar_->setFocusPolicy(Qt::TabFocus);
    set_object_names({{progress_label_, "progress_label"},
                      {statistics_label_, "statistics_label"},
                      {animation_, "animation"},
                      {progressbar_, "progressbar"}});

    // Only the statistics label stretches, aligned right. The status label and spinner keep their
    // natural width at the left, and the statistics take the rest of the row out to the right
    // edge.
    status_container_->layout()->addWidget(progress_label_, 0, Qt::AlignVCenter);
    status_container_->layout()->addWidget(animation_, 0, Qt::AlignVCenter);
    status_container_->layout()->addWidget(statistics_label_, 1, Qt::AlignRight | Qt::AlignVCenter);

    layout()->addWidget(update_icon_, 0, Qt::AlignHCenter);
    // The status row and the bar both stretch with weight 1, bottom- and top-aligned. Extra height
    // is shared between them, so they meet midway between the icon and the warning panel.
    layout()->addWidget(status_container_, 1, Qt::AlignBottom);
    layout()->addWidget(progressbar_, 1, Qt::AlignTop);
    layout()->addWidget(warning_panel_, 0);
}

void UpdatePage::showEvent(QShowEvent *event)
{
    // The base handler runs first. After it, the bar is emptied so a retried run does not start
    // from the last run's value. Then the focus moves to the bar, and only then does the run
    // start.
    VContainer::showEvent(event);
    progressbar_->clear_bar();
    focus_first_available({progressbar_});
    // Every show comes here, and this is how a retry from the error page starts its new run.
    launch_update();
}

void UpdatePage::launch_update()
{
    // The window hidden and shown again mid-run shows the page again: one run at a time.
    if (updater_->get_current_thread())
        return;
    updater_->start_update_worker();
}

void UpdatePage::set_update_status(const QString &status)
{
    // The linker has already passed the text through translate_engine_text.
    progress_label_->setText(status);
}

void UpdatePage::set_statistics_status(const QString &stats)
{
    // The linker passes statistics untranslated.
    statistics_label_->setText(stats);
}

void UpdatePage::update_progressbar(int progress)
{
    // The value is the updater's get_progress, read by the linker when a coalesced update is due.
    progressbar_->update_bar(progress);
}

void UpdatePage::clear_progressbar()
{
    progressbar_->clear_bar();
}

void UpdatePage::show_spinner()
{
    animation_->show();
}

void UpdatePage::hide_spinner()
{
    animation_->hide();
}

} // namespace vesk::pages::update
