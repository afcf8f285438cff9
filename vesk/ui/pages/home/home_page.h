// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/config/config.h"
#include "vesk/engine/flows/health_check.h"
#include "vesk/engine/run/reporter.h"
#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/icons.h"
#include "vesk/ui/kit/labels.h"
#include "vesk/ui/kit/window_flow.h"

#include <memory>

namespace vesk {
class Updater;
}

namespace vesk::pages {

// Three equal cards side by side: Install, Update, Uninstall. Each button only asks for its
// flow to be brought to the front. Below the Update button the page says whether the
// installation is whole and current, as /quiet check does: the check runs on an engine thread of
// its own when the page is first shown and changes nothing.
class HomePage : public HContainer, private VeskReporter
{
    Q_OBJECT
public:
    explicit HomePage(std::shared_ptr<const Configuration> configuration);
    ~HomePage() override;

    // Starts the check of the installation (once; later calls do nothing).
    void check_installation();
    // Shows an answer of the check.
    void show_health(const InstallationHealth &health);
    // The line the page shows for an answer.
    static QString health_text(const InstallationHealth &health);

signals:
    void flow_chosen(WindowFlow flow);

protected:
    // Install has the focus whenever the page is shown.
    void showEvent(QShowEvent *event) override;

private:
    VRoundedRectContainer *install_card_;
    Icon *install_icon_;
    ActionButton *install_button_;
    VRoundedRectContainer *update_card_;
    Icon *update_icon_;
    ActionButton *update_button_;
    VRoundedRectContainer *uninstall_card_;
    Icon *uninstall_icon_;
    ActionButton *uninstall_button_;
    VeskLabel *health_label_;
    std::shared_ptr<const Configuration> configuration_;
    std::unique_ptr<Updater> checker_;

    // VeskReporter: only the end of the check is shown.
    void status(EngineFlow, const QString &) override { }
    void statistics(EngineFlow, const QString &) override { }
    void task_progress_changed(EngineFlow) override { }
    void total_progress_changed(EngineFlow) override { }
    void steps_announced(EngineFlow, int) override { }
    void step_completed(EngineFlow) override { }
    void clear_task_bar(EngineFlow) override { }
    void clear_total_bar(EngineFlow) override { }
    void show_spinner(EngineFlow) override { }
    void hide_spinner(EngineFlow) override { }
    void run_ended(EngineFlow, const RunResult &result) override;
};

} // namespace vesk::pages
