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
    // Zero or negative counts, from before the run announces its steps or after retry resets them,
    // would divide by zero, so the bar stays at 0 until set_total_steps gives a real count.
    if (install_steps <= 0)
        return 0;
    // Each term is truncated on its own: 2 steps + 50 % of 6 gives 33 + 8.
    const double per_step = 100.0 / install_steps;
    return static_cast<int>(completed_steps * per_step)
        + static_cast<int>(static_cast<double>(step_progress) / install_steps);
}

// The Installer gets this page as its Qt parent, so Qt deletes it after the destructor body below
// has stopped its thread; its reports go to reporter, not to the page.
InstallPage::InstallPage(VeskReporter *reporter, std::shared_ptr<const Configuration> configuration)
    : VContainer(page_margins(), VeskSizes::PADDING_1)
    , installer_(new Installer(configuration, reporter, this))
    , folder_dialog_([](QWidget *parent, const QString &caption, const QString &directory,
                        QFileDialog::Options options) {
        return QFileDialog::getExistingDirectory(parent, caption, directory, options);
    })
{
    // The three make_ steps must come first: set_object_names, lay_out and connect_controls
    // dereference the widget pointers they assign, which hold nothing before.
    make_path_row(configuration->paths.default_install_dir, configuration->icons);
    make_progress_rows();
    make_buttons(configuration->icons);
    set_object_names({{input_container_, "input_container"},
                      {install_location_label_, "install_location_label"},
                      {task_progress_label_, "task_progress_label"},
                      {statistics_label_, "statistics_label"},
                      {task_progressbar_, "task_progressbar"},
                      {total_progressbar_, "total_progressbar"},
                      {install_button_, "install_button"},
                      {cancel_button_, "cancel_button"},
                      {browse_button_, "browse_button"},
                      {animation_, "animation"}});
    lay_out();
    connect_controls();
}

// install_dir is only the first value shown; browse later replaces it with the directory the
// installer reports.
void InstallPage::make_path_row(const QString &install_dir, const Configuration::Icons &icons)
{
    input_container_ = new HContainer(QMargins(0, 0, 0, 0), VeskSizes::PADDING_0);
    path_label_container_
        = new HRoundedRectContainer(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_0,
                                    QMargins(VeskSizes::PADDING_0, VeskSizes::PADDING_0,
                                             VeskSizes::PADDING_0, VeskSizes::PADDING_0),
                                    0, VeskColor::SHADE_2, 1);
    path_label_ = body_label(tr("Installation Path:"));
    install_location_label_ = body_label(install_dir);
    install_location_label_->setMinimumHeight(30);
    // The field's name becomes the value's accessible description, so a screen reader says what
    // the path is.
    install_location_label_->label->setAccessibleDescription(path_label_->text());
    browse_button_ = new ActionButton(tr("Browse"), VeskStyles::ACTION_BUTTON);
    browse_button_->set_icon(icons.search, VeskColor::SHADE_3);
    browse_button_->setAccessibleDescription(tr("Choose the installation path."));
}

void InstallPage::make_progress_rows()
{
    status_container_ = new HContainer(QMargins(0, 0, 0, 0), VeskSizes::PADDING_0);
    task_progress_label_ = body_label(tr("Current:"));
    mark_status_line(task_progress_label_->label);
    // Starts empty; update_statistics_status fills it and retry empties it again for the next run.
    statistics_label_ = body_label(QString());
    task_progressbar_ = new VeskHProgressBar;
    task_progressbar_->setFixedHeight(40);
    task_progressbar_->setAccessibleName(tr("Current step"));
    total_progress_label_ = body_label(tr("Total:"));
    total_progressbar_ = new VeskHProgressBar;
    total_progressbar_->setFixedHeight(40);
    total_progressbar_->setAccessibleName(tr("Whole installation"));
    animation_ = new VeskSpinner(22, 4, 2, 270, 8, VeskColor::SHADE_0, VeskColor::SHADE_2,
                                 VeskColor::SHADE_3);
    animation_->setAccessibleName(tr("Working"));
    // Hidden until the engine's report reaches show_spinner; hide_spinner hides it again.
    animation_->hide();
}

// Install carries a description naming the product; Cancel has none of its own.
void InstallPage::make_buttons(const Configuration::Icons &icons)
{
    button_container_ = new HContainer(QMargins(0, 0, 0, 0), VeskSizes::PADDING_0);
    install_button_ = new ActionButton(tr("Install"), VeskStyles::ACTION_BUTTON_BLUE);
    install_button_->set_icon(icons.apply, VeskColor::WHITE);
    install_button_->setAccessibleDescription(
        tr("Install %1 into the installation path.").arg(VeskText::APP_NAME));
    cancel_button_ = new ActionButton(tr("Cancel"), VeskStyles::ACTION_BUTTON);
    cancel_button_->set_icon(icons.cancel, VeskColor::SHADE_3);
}

void InstallPage::lay_out()
{
    path_label_container_->layout()->addWidget(install_location_label_, 0, Qt::AlignCenter);
    // Browse sits beside the path box it changes.
    input_container_->layout()->addWidget(path_label_container_, 1);
    input_container_->layout()->addWidget(browse_button_, 0);
    button_container_->layout()->addWidget(cancel_button_, 0);
    button_container_->layout()->addWidget(install_button_, 0);
    status_container_->layout()->addWidget(task_progress_label_, 0, Qt::AlignVCenter);
    status_container_->layout()->addWidget(animation_, 0, Qt::AlignVCenter);
    // Stretch 1 with right alignment pushes the figures to the right edge, after the status text
    // and the spinner.
    status_container_->layout()->addWidget(statistics_label_, 1, Qt::AlignRight | Qt::AlignVCenter);

    // Labels carry stretch 1 and bottom alignment while the path row and bars carry 0, so spare
    // height gathers above each label and each label stays against the control below it.
    layout()->addWidget(path_label_, 1, Qt::AlignLeft | Qt::AlignBottom);
    layout()->addWidget(input_container_, 0);
    layout()->addWidget(status_container_, 1, Qt::AlignBottom);
    layout()->addWidget(task_progressbar_, 0);
    layout()->addWidget(total_progress_label_, 1, Qt::AlignLeft | Qt::AlignBottom);
    layout()->addWidget(total_progressbar_, 0);
    layout()->addWidget(button_container_, 1, Qt::AlignHCenter | Qt::AlignBottom);
}

void InstallPage::connect_controls()
{
    connect(install_button_, &QPushButton::clicked, this, &InstallPage::install);
    connect(cancel_button_, &QPushButton::clicked, this, &InstallPage::cancel);
    connect(browse_button_, &QPushButton::clicked, this, &InstallPage::browse);
    // Top to bottom, then left to right in the button row.
    setTabOrder(browse_button_, cancel_button_);
    setTabOrder(cancel_button_, install_button_);
    // Cancel is the page's escape button; it stops a run before exiting.
    set_escape_buttons(this, {cancel_button_});
}

InstallPage::~InstallPage()
{
    // The engine thread must not outlive the page whose engine it runs.
    if (installer_->get_current_thread())
        installer_->cancel_install_worker();
}

void InstallPage::showEvent(QShowEvent *event)
{
    // Each showing starts with empty bars, including the showing the page manager causes just
    // before retry, so a new run never starts from the old run's values.
    VContainer::showEvent(event);
    task_progressbar_->clear_bar();
    total_progressbar_->clear_bar();
    // Install while it is still there; once install has hidden it, Cancel.
    focus_first_available({install_button_, cancel_button_});
}

void InstallPage::install()
{
    // The run starts before the controls change; Install is hidden rather than disabled, so it
    // cannot start a second run.
    installer_->start_install_worker();
    // Read before hiding: once the button is hidden it loses the focus, and the check below could
    // no longer tell it had it.
    const bool had_focus = install_button_->hasFocus();
    install_button_->hide();
    // The path cannot change under a running engine.
    browse_button_->setEnabled(false);
    // The focus does not fall to nothing with the button: Cancel is what is left to press.
    if (had_focus || !focusWidget() || !focusWidget()->isVisible())
        focus_first_available({cancel_button_});
}

// Example: a run that failed after 4 of 6 steps would, without this reset, start the new overall
// bar at 4 × 16.67 = 66. The bars themselves are cleared by showEvent when the manager shows the
// page.
void InstallPage::retry()
{
    total_bar_current_step_ = 0;
    total_steps_ = 0;
    statistics_label_->setText(QString());
    install();
}

void InstallPage::cancel()
{
    // Stops at the next chunk or archive member; the thread is never killed from outside.
    if (installer_->get_current_thread())
        installer_->cancel_install_worker();
    // The application ends whether or not a run was active.
    exit_application();
}

void InstallPage::browse()
{
    // ShowDirsOnly lists only folders; an empty start directory leaves the first folder shown to
    // the dialog.
    const QString folder = folder_dialog_(this, tr("Select Folder"), QString(),
                                          QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    // An empty answer means the dialog was dismissed; the installer's directory and the label stay
    // as they were.
    if (folder.isEmpty())
        return;
    installer_->set_app_install_dir(folder);
    // The dialog gives "/" on every system; the page shows what the installation will use.
    install_location_label_->setText(installer_->install_directory());
}

void InstallPage::set_folder_dialog(FolderDialog dialog)
{
    folder_dialog_ = std::move(dialog);
}

void InstallPage::update_task_progressbar(int progress)
{
    task_progressbar_->update_bar(progress);
}

void InstallPage::set_total_steps(int steps)
{
    // Only stored; the overall bar uses it at the next update_total_progressbar.
    total_steps_ = steps;
}

// progress is the current step's percent; with 2 of 4 steps done at 40 % the bar shows 2 × 25 + 40
// / 4 = 60.
void InstallPage::update_total_progressbar(int progress)
{
    total_progressbar_->update_bar(
        total_progress_value(total_bar_current_step_, progress, total_steps_));
}

void InstallPage::update_task_status(const QString &status)
{
    task_progress_label_->setText(status);
    // Kept so that status_message returns the same line the label shows.
    current_status_message_ = status;
}

void InstallPage::update_statistics_status(const QString &stats)
{
    statistics_label_->setText(stats);
}

void InstallPage::clear_task_progressbar()
{
    task_progressbar_->clear_bar();
}

void InstallPage::clear_total_progressbar()
{
    total_progressbar_->clear_bar();
}

// Called as each step ends; the overall bar's base moves up one step at its next update, not here.
void InstallPage::increase_total_step_counter()
{
    total_bar_current_step_ += 1;
}

void InstallPage::show_spinner()
{
    animation_->show();
}

void InstallPage::hide_spinner()
{
    animation_->hide();
}

} // namespace vesk::pages::install
