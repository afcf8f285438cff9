// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The pages a flow ends on, alike in every flow: success (a blue tick, a text, Exit and Launch)
// and failure (a red icon, a title, the run's message, Exit and Apply). The flows' own page
// classes (pageInstall::FinishPage, pageUpdate::ErrorPage, ...) add their texts and Launch.

#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/icons.h"
#include "vesk/ui/kit/labels.h"

namespace vesk {

class MainWindow;
class VeskLinker;

class FlowFinishPage : public VContainer
{
    Q_OBJECT
public:
    FlowFinishPage(MainWindow *mainwindow, VeskLinker *linker, const QString &text);

    // Launch: the flow's engine starts the product, then the application ends.
    virtual void launch_button_clicked() = 0;
    void exit_button_clicked();

    MainWindow *mainwindow;
    VeskLinker *linker;
    VeskTextPanel *status_panel;
    Icon *success_icon;
    ActionButton *accept_button;
    ActionButton *decline_button;
    HContainer *button_container;
};

class FlowErrorPage : public VContainer
{
    Q_OBJECT
public:
    FlowErrorPage(MainWindow *mainwindow, VeskLinker *linker, const QString &title);

    // Connected to both buttons: after a failed run there is nothing to apply.
    void exit_button_clicked();
    void set_error_text(const QString &text);

    MainWindow *mainwindow;
    VeskLinker *linker;
    VeskLabel *title_label;
    Icon *error_icon;
    VeskTextPanel *status_panel;
    ActionButton *accept_button;
    ActionButton *decline_button;
    HContainer *button_container;
};

} // namespace vesk
