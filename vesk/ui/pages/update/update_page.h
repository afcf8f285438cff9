// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/config/config.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/icons.h"
#include "vesk/ui/kit/labels.h"
#include "vesk/ui/kit/progress_bar.h"
#include "vesk/ui/kit/spinner.h"

#include <memory>

namespace vesk {
class Updater;
class VeskReporter;
} // namespace vesk

namespace vesk::pages::update {

// The running update: it starts as soon as the page is shown, and shows the status line, the
// transfer statistics, one bar for the current download or extraction and the spinner. There is
// nothing to press: an update cannot be cancelled. Owns the Updater.
class UpdatePage : public VContainer
{
    Q_OBJECT
public:
    // reporter: what the engine reports to (the window's linker); configuration: the engine's.
    UpdatePage(VeskReporter *reporter, std::shared_ptr<const Configuration> configuration);

    // Starts the run, unless one is already running (the page shown again meanwhile).
    void launch_update();
    void set_update_status(const QString &status);
    void set_statistics_status(const QString &stats);
    void show_spinner();
    void hide_spinner();
    // The bar of the current download or extraction.
    void update_progressbar(int progress);
    void clear_progressbar();

    // The page's engine.
    Updater *updater() const { return updater_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Updater *updater_;
    Icon *update_icon_;
    HContainer *status_container_;
    VeskLabel *progress_label_;
    VeskLabel *statistics_label_;
    VeskSpinner *animation_;
    VeskTextPanel *warning_panel_;
    VeskHProgressBar *progressbar_;
};

} // namespace vesk::pages::update
