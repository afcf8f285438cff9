// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/uiElementsBase/animation.h"
#include "vesk/uiElementsBase/buttons.h"
#include "vesk/uiElementsBase/containers.h"
#include "vesk/uiElementsBase/icons.h"
#include "vesk/uiElementsBase/labels.h"
#include "vesk/uiElementsBase/progressbar.h"

namespace vesk {
class MainWindow;
class VeskLinker;
} // namespace vesk

namespace vesk::pageUpdate {

// This version of the installer cannot update an installation: the page says so and offers
// Exit. It keeps the status line, statistics line, bar and spinner that the linker reaches.
class UpdatePage : public VContainer
{
    Q_OBJECT
public:
    UpdatePage(MainWindow *mainwindow, VeskLinker *linker);

    void set_update_status(const QString &status);
    void set_statistics_status(const QString &stats);
    void show_spinner();
    void hide_spinner();
    void exit_button_clicked();

    static const QString UNAVAILABLE_TEXT;

    MainWindow *mainwindow;
    VeskLinker *linker;
    VeskLabel *title_label;
    Icon *update_icon;
    VeskTextPanel *status_panel;
    VeskLabel *statistics_label;
    VeskHProgressBar *progressbar;
    VeskSpinner *animation;
    ActionButton *exit_button;
    HContainer *button_container;
};

} // namespace vesk::pageUpdate
