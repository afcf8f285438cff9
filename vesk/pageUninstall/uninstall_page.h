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

namespace vesk::pageUninstall {

// This version of the installer cannot uninstall: the page says so and offers Exit. It keeps
// the status line and finish button that the linker reaches.
class UninstallPage : public VContainer
{
    Q_OBJECT
public:
    UninstallPage(MainWindow *mainwindow, VeskLinker *linker);

    void set_status(const QString &status);
    void show_finish_button();
    void exit_button_clicked();

    static const QString UNAVAILABLE_TEXT;

    MainWindow *mainwindow;
    VeskLinker *linker;
    VeskLabel *title_label;
    Icon *uninstall_icon;
    VeskTextPanel *status_panel;
    ActionButton *exit_button;
    HContainer *button_container;
};

} // namespace vesk::pageUninstall
