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

// The Uninstaller gets this page as its Qt parent, so Qt deletes it after the destructor body has
// stopped its thread.
UninstallPage::UninstallPage(VeskReporter *reporter,
                             std::shared_ptr<const Configuration> configuration)
    : VContainer(page_margins(), VeskSizes::PADDING_1)
    , uninstaller_(new Uninstaller(configuration, reporter, this))
{
    const Configuration::Icons icons = configuration->icons;
    uninstall_label_ = new VeskLabel(tr("The universe will bring us back together"),
                                     VeskStyles::LABEL_SIZE_1, VeskColor::SHADE_3);
    status_label_ = new VeskLabel(tr("Status:"), VeskStyles::LABEL_SIZE_0, VeskColor::SHADE_3);
    progress_panel_ = new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1,
                                        page_margins(), VeskColor::SHADE_2, 1);
    mark_status_line(progress_panel_->text_panel);
    // The panel starts with the ready line; set_status replaces it with each status the engine
    // sends.
    progress_panel_->setText(tr("Ready to uninstall %1.").arg(VeskText::APP_NAME));
    uninstall_button_ = new ActionButton(tr("Uninstall"), VeskStyles::ACTION_BUTTON_BLUE);
    uninstall_button_->set_icon(icons.apply, VeskColor::WHITE);
    uninstall_button_->setAccessibleDescription(
        tr("Remove %1 from this computer.").arg(VeskText::APP_NAME));
    cancel_button_ = new ActionButton(tr("Cancel"), VeskStyles::ACTION_BUTTON);
    cancel_button_->set_icon(icons.cancel, VeskColor::SHADE_3);
    finished_button_ = new ActionButton(tr("Finish"), VeskStyles::ACTION_BUTTON_BLUE);
    finished_button_->set_icon(icons.apply, VeskColor::WHITE);
    // Finish stays hidden until show_finish_button swaps it in for the other two buttons.
    finished_button_->hide();
    set_object_names({{uninstall_label_, "uninstall_label"},
                      {status_label_, "status_label"},
                      {progress_panel_, "progress_panel"},
                      {uninstall_button_, "uninstall_button"},
                      {cancel_button_, "cancel_button"},
                      {finished_button_, "finished_button"}});
    button_container_ = new HContainer(QMargins(), VeskSizes::PADDING_0);
    button_container_->layout()->addWidget(cancel_button_, 0);
    button_container_->layout()->addWidget(uninstall_button_, 0);
    button_container_->layout()->addWidget(finished_button_, 0);

    layout()->addWidget(uninstall_label_, 1, Qt::AlignCenter);
    layout()->addWidget(status_label_, 0, Qt::AlignLeft);
    layout()->addWidget(progress_panel_, 0);
    layout()->addWidget(button_container_, 1, Qt::AlignHCenter | Qt::AlignBottom);

    connect(uninstall_button_, &QPushButton::clicked, this, &UninstallPage::uninstall);
    connect(finished_button_, &QPushButton::clicked, this, &UninstallPage::finish);
    // Cancel and Finish share finish, which stops any run before ending the application.
    connect(cancel_button_, &QPushButton::clicked, this, &UninstallPage::finish);
    setTabOrder(cancel_button_, uninstall_button_);
    setTabOrder(uninstall_button_, finished_button_);
    // Escape reaches Cancel; once show_finish_button has hidden Cancel, no escape button is left.
    set_escape_buttons(this, {cancel_button_});
}

void UninstallPage::showEvent(QShowEvent *event)
{
    VContainer::showEvent(event);
    // Uninstall before the run has ended, Finish once show_finish_button has hidden Uninstall.
    focus_first_available({uninstall_button_, finished_button_});
}

UninstallPage::~UninstallPage()
{
    // The engine thread is stopped before Qt deletes the Uninstaller with the page.
    if (uninstaller_->get_current_thread())
        uninstaller_->cancel_uninstall_worker();
}

void UninstallPage::uninstall()
{
    // A press while the run is active starts nothing (the engine refuses a second run too).
    if (uninstaller_->get_current_thread())
        return;
    uninstaller_->start_uninstall_worker();
}

void UninstallPage::finish()
{
    // Leaving mid-run stops the engine first; without a current thread the application simply
    // ends.
    if (uninstaller_->get_current_thread())
        uninstaller_->cancel_uninstall_worker();
    exit_application();
}

void UninstallPage::set_status(const QString &status)
{
    progress_panel_->setText(status);
}

void UninstallPage::show_finish_button()
{
    // Both are hidden, so the only way left is Finish, which ends the application.
    uninstall_button_->hide();
    cancel_button_->hide();
    finished_button_->show();
    // The focus moves only while the page is on screen; otherwise showEvent puts it on Finish when
    // the page is shown.
    if (isVisible())
        focus_first_available({finished_button_});
}

} // namespace vesk::pages::uninstall
