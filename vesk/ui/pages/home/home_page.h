// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/icons.h"

namespace vesk {

class MainWindow;
class VeskLinker;

// Three equal cards side by side: Install, Update, Uninstall. Each button only brings its flow
// to the front.
class HomePage : public HContainer
{
    Q_OBJECT
public:
    HomePage(MainWindow *mainwindow, VeskLinker *linker);

    void install_button_click();
    void update_button_click();
    void uninstall_button_click();

    MainWindow *mainwindow;
    VeskLinker *linker;
    VRoundedRectContainer *install_card;
    Icon *install_icon;
    ActionButton *install_button;
    VRoundedRectContainer *update_card;
    Icon *update_icon;
    ActionButton *update_button;
    VRoundedRectContainer *uninstall_card;
    Icon *uninstall_icon;
    ActionButton *uninstall_button;
};

} // namespace vesk
