// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/config/config.h"
#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/labels.h"
#include "vesk/ui/kit/progress_bar.h"
#include "vesk/ui/kit/spinner.h"

#include <QFileDialog>

#include <functional>
#include <memory>

namespace vesk {
class Installer;
class VeskReporter;
} // namespace vesk

namespace vesk::pages::install {

// The overall bar's value: the whole installation counts as install_steps equal steps, of which
// completed_steps are done and the current one is at step_progress percent; 0 while the number
// of steps is not known.
int total_progress_value(int completed_steps, int step_progress, int install_steps);

// The install location, the two progress bars and Install / Cancel. Owns the Installer.
class InstallPage : public VContainer
{
    Q_OBJECT
public:
    // reporter: what the engine reports to (the window's linker); configuration: the engine's.
    InstallPage(VeskReporter *reporter, std::shared_ptr<const Configuration> configuration);
    ~InstallPage() override;

    void install();
    void cancel();
    void browse();
    // After a failed run (the error page's Retry): the installation again from its start, with
    // the bars and the step count of a new run.
    void retry();

    void update_task_progressbar(int progress);
    // The number of steps the run announced for the overall bar.
    void set_total_steps(int steps);
    void update_total_progressbar(int progress);
    void update_task_status(const QString &status);
    void update_statistics_status(const QString &stats);
    void clear_task_progressbar();
    void clear_total_progressbar();
    void increase_total_step_counter();
    void show_spinner();
    void hide_spinner();

    // The modal folder chooser (parent, caption, start directory, options) → chosen path or
    // empty; QFileDialog::getExistingDirectory unless replaced (tests).
    using FolderDialog
        = std::function<QString(QWidget *parent, const QString &caption, const QString &directory,
                                QFileDialog::Options options)>;
    void set_folder_dialog(FolderDialog dialog);

    // The page's engine.
    Installer *installer() const { return installer_; }
    // The steps the run announced for the overall bar, and how many of them are done.
    int total_steps() const { return total_steps_; }
    int completed_steps() const { return total_bar_current_step_; }
    // The engine's last status line, as the page shows it.
    QString status_message() const { return current_status_message_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The path row, the status line with both bars, and Cancel / Install.
    void make_path_row(const QString &install_dir, const Configuration::Icons &icons);
    void make_progress_rows();
    void make_buttons(const Configuration::Icons &icons);
    void lay_out();
    void connect_controls();

    Installer *installer_;
    FolderDialog folder_dialog_;
    int total_bar_current_step_ = 0;
    int total_steps_ = 0; // announced by the run
    QString current_status_message_;
    HContainer *button_container_;
    HContainer *input_container_;
    HRoundedRectContainer *path_label_container_;
    HContainer *status_container_;
    VeskLabel *path_label_;
    VeskLabel *install_location_label_;
    VeskLabel *task_progress_label_;
    VeskLabel *statistics_label_;
    VeskHProgressBar *task_progressbar_;
    VeskLabel *total_progress_label_;
    VeskHProgressBar *total_progressbar_;
    ActionButton *install_button_;
    ActionButton *cancel_button_;
    ActionButton *browse_button_;
    VeskSpinner *animation_;
};

} // namespace vesk::pages::install
