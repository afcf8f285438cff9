// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/icons.h"
#include "vesk/ui/kit/window_flow.h"

namespace vesk::pages {

// Three equal cards side by side: Install, Update, Uninstall. Each button only asks for its
// flow to be brought to the front.
class HomePage : public HContainer
{
    Q_OBJECT
public:
    HomePage();

    VRoundedRectContainer *install_card;
    Icon *install_icon;
    ActionButton *install_button;
    VRoundedRectContainer *update_card;
    Icon *update_icon;
    ActionButton *update_button;
    VRoundedRectContainer *uninstall_card;
    Icon *uninstall_icon;
    ActionButton *uninstall_button;

signals:
    void flow_chosen(WindowFlow flow);

protected:
    // Install has the focus whenever the page is shown.
    void showEvent(QShowEvent *event) override;
};

} // namespace vesk::pages
