// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/uiElementsBase/buttons.h"
#include "vesk/uiElementsBase/containers.h"
#include "vesk/uiElementsBase/icons.h"
#include "vesk/uiElementsBase/labels.h"

namespace vesk {
class MainWindow;
class VeskLinker;
} // namespace vesk

namespace vesk::pageInstall {

// Success: Launch starts the installed product, both buttons end the application.
class FinishPage : public VContainer
{
    Q_OBJECT
public:
    FinishPage(MainWindow *mainwindow, VeskLinker *linker);

    void launch_button_clicked();
    void exit_button_clicked();

    MainWindow *mainwindow;
    VeskLinker *linker;
    VeskTextPanel *status_panel;
    Icon *success_icon;
    ActionButton *accept_button;
    ActionButton *decline_button;
    HContainer *button_container;
};

} // namespace vesk::pageInstall
