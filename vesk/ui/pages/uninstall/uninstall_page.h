// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/config/config.h"
#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/labels.h"

#include <memory>

namespace vesk {
class Uninstaller;
class VeskReporter;
} // namespace vesk

namespace vesk::pages::uninstall {

// Asks for confirmation, shows the run's status lines in its panel and then only Finish,
// however the run ended: ready (Cancel, Uninstall), running (the same buttons; Uninstall starts
// nothing more), finished (Finish alone, the last status line in the panel).
class UninstallPage : public VContainer
{
    Q_OBJECT
public:
    // reporter: what the engine reports to (the window's linker); configuration: the engine's.
    UninstallPage(VeskReporter *reporter, std::shared_ptr<const Configuration> configuration);
    // The engine thread must not outlive the page whose engine it runs.
    ~UninstallPage() override;

    void uninstall();
    // Ends the application; during a run only once the run has ended (it cannot stop halfway).
    void finish();
    void set_status(const QString &status);
    void show_finish_button();

    // The page's engine.
    Uninstaller *uninstaller() const { return uninstaller_; }

protected:
    // Uninstall (or, once the run has ended, Finish) has the focus; Escape is Cancel.
    void showEvent(QShowEvent *event) override;

private:
    Uninstaller *uninstaller_;
    VeskLabel *uninstall_label_;
    VeskLabel *status_label_;
    VeskTextPanel *progress_panel_;
    ActionButton *uninstall_button_;
    ActionButton *cancel_button_;
    ActionButton *finished_button_;
    HContainer *button_container_;
};

} // namespace vesk::pages::uninstall
