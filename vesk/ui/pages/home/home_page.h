// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/config/config.h"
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
    explicit HomePage(const Configuration &configuration);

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
};

} // namespace vesk::pages
