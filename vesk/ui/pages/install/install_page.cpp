// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/install/install_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/engine/flows/installer.h"
#include "vesk/ui/kit/accessibility.h"
#include "vesk/ui/pages/exit.h"
#include "vesk/ui/pages/page_parts.h"

namespace vesk::pages::install {

int total_progress_value(int completed_steps, int step_progress, int install_steps)
{
    if (install_steps <= 0)
        return 0;
    // Each term is truncated on its own: 2 steps + 50 % of 6 gives 33 + 8.
    const double per_step = 100.0 / install_steps;
    return static_cast<int>(completed_steps * per_step)
        + static_cast<int>(static_cast<double>(step_progress) / install_steps);
}

InstallPage::FolderDialog InstallPage::folder_dialog
    = [](QWidget *parent, const QString &caption, const QString &directory,
         QFileDialog::Options options) {
          return QFileDialog::getExistingDirectory(parent, caption, directory, options);
      };

InstallPage::InstallPage(VeskReporter *reporter)
    : VContainer(page_margins(), VeskSizes::PADDING_1), installer(new Installer(reporter, this))
{
    button_container = new HContainer(QMargins(0, 0, 0, 0), VeskSizes::PADDING_0);
    input_container = new HContainer(QMargins(0, 0, 0, 0), VeskSizes::PADDING_0);
    path_label_container
        = new HRoundedRectContainer(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_0,
                                    QMargins(VeskSizes::PADDING_0, VeskSizes::PADDING_0,
                                             VeskSizes::PADDING_0, VeskSizes::PADDING_0),
                                    0, VeskColor::SHADE_2, 1);
    status_container = new HContainer(QMargins(0, 0, 0, 0), VeskSizes::PADDING_0);
    path_label = body_label(tr("Installation Path:"));
    install_location_label = body_label(VeskPath::APP_DEFAULT_INSTALL_DIR);
    install_location_label->setMinimumHeight(30);
    install_location_label->label->setAccessibleDescription(path_label->text());
    task_progress_label = body_label(tr("Current:"));
    mark_status_line(task_progress_label->label);
    statistics_label = body_label(QString());
    task_progressbar = new VeskHProgressBar;
    task_progressbar->setFixedHeight(40);
    task_progressbar->setAccessibleName(tr("Current step"));
    total_progress_label = body_label(tr("Total:"));
    total_progressbar = new VeskHProgressBar;
    total_progressbar->setFixedHeight(40);
    total_progressbar->setAccessibleName(tr("Whole installation"));
    install_button = new ActionButton(tr("Install"), VeskStyles::ACTION_BUTTON_BLUE);
    install_button->set_icon(VeskIcons::APPLY, VeskColor::WHITE);
    install_button->setAccessibleDescription(
        tr("Install %1 into the installation path.").arg(VeskText::APP_NAME));
    cancel_button = new ActionButton(tr("Cancel"), VeskStyles::ACTION_BUTTON);
    cancel_button->set_icon(VeskIcons::CANCEL, VeskColor::SHADE_3);
    browse_button = new ActionButton(tr("Browse"), VeskStyles::ACTION_BUTTON);
    browse_button->set_icon(VeskIcons::SEARCH, VeskColor::SHADE_3);
    browse_button->setAccessibleDescription(tr("Choose the installation path."));
    animation = new VeskSpinner(22, 4, 2, 270, 8, VeskColor::SHADE_0, VeskColor::SHADE_2,
                                VeskColor::SHADE_3);
    animation->setAccessibleName(tr("Working"));
    animation->hide();

    path_label_container->layout()->addWidget(install_location_label, 0, Qt::AlignCenter);
    // Browse sits beside the path box it changes.
    input_container->layout()->addWidget(path_label_container, 1);
    input_container->layout()->addWidget(browse_button, 0);
    button_container->layout()->addWidget(cancel_button, 0);
    button_container->layout()->addWidget(install_button, 0);
    status_container->layout()->addWidget(task_progress_label, 0, Qt::AlignVCenter);
    status_container->layout()->addWidget(animation, 0, Qt::AlignVCenter);
    status_container->layout()->addWidget(statistics_label, 1, Qt::AlignRight | Qt::AlignVCenter);

    layout()->addWidget(path_label, 1, Qt::AlignLeft | Qt::AlignBottom);
    layout()->addWidget(input_container, 0);
    layout()->addWidget(status_container, 1, Qt::AlignBottom);
    layout()->addWidget(task_progressbar, 0);
    layout()->addWidget(total_progress_label, 1, Qt::AlignLeft | Qt::AlignBottom);
    layout()->addWidget(total_progressbar, 0);
    layout()->addWidget(button_container, 1, Qt::AlignHCenter | Qt::AlignBottom);

    connect(install_button, &QPushButton::clicked, this, &InstallPage::install);
    connect(cancel_button, &QPushButton::clicked, this, &InstallPage::cancel);
    connect(browse_button, &QPushButton::clicked, this, &InstallPage::browse);
    // Top to bottom, then left to right in the button row.
    setTabOrder(browse_button, cancel_button);
    setTabOrder(cancel_button, install_button);
    set_escape_buttons(this, {cancel_button});
}

InstallPage::~InstallPage()
{
    // The engine thread must not outlive the page whose engine it runs.
    if (installer->get_current_thread())
        installer->cancel_install_worker();
}

void InstallPage::showEvent(QShowEvent *event)
{
    VContainer::showEvent(event);
    task_progressbar->clear_bar();
    total_progressbar->clear_bar();
    focus_first_available({install_button, cancel_button});
}

void InstallPage::install()
{
    installer->start_install_worker();
    const bool had_focus = install_button->hasFocus();
    install_button->hide();
    browse_button->setEnabled(false);
    // The focus does not fall to nothing with the button: Cancel is what is left to press.
    if (had_focus || !focusWidget() || !focusWidget()->isVisible())
        focus_first_available({cancel_button});
}

void InstallPage::retry()
{
    total_bar_current_step = 0;
    total_steps = 0;
    statistics_label->setText(QString());
    install();
}

void InstallPage::cancel()
{
    // Stops at the next chunk or archive member; the thread is never killed from outside.
    if (installer->get_current_thread())
        installer->cancel_install_worker();
    exit_application();
}

void InstallPage::browse()
{
    const QString folder = folder_dialog(this, tr("Select Folder"), QString(),
                                         QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    if (folder.isEmpty())
        return;
    installer->set_app_install_dir(folder);
    // The dialog gives "/" on every system; the page shows what the installation will use.
    install_location_label->setText(installer->install_directory());
}

void InstallPage::update_task_progressbar(int progress)
{
    task_progressbar->update_bar(progress);
}

void InstallPage::set_total_steps(int steps)
{
    total_steps = steps;
}

void InstallPage::update_total_progressbar(int progress)
{
    total_progressbar->update_bar(
        total_progress_value(total_bar_current_step, progress, total_steps));
}

void InstallPage::update_task_status(const QString &status)
{
    task_progress_label->setText(status);
    current_status_message = status;
}

void InstallPage::update_statistics_status(const QString &stats)
{
    statistics_label->setText(stats);
}

void InstallPage::clear_task_progressbar()
{
    task_progressbar->clear_bar();
}

void InstallPage::clear_total_progressbar()
{
    total_progressbar->clear_bar();
}

void InstallPage::increase_total_step_counter()
{
    total_bar_current_step += 1;
}

void InstallPage::show_spinner()
{
    animation->show();
}

void InstallPage::hide_spinner()
{
    animation->hide();
}

} // namespace vesk::pages::install
