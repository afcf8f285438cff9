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

// Failure: the run's message; both buttons end the application.
class ErrorPage : public VContainer
{
    Q_OBJECT
public:
    ErrorPage(MainWindow *mainwindow, VeskLinker *linker);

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

} // namespace vesk::pageInstall
