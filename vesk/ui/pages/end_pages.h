// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The pages a flow ends on, alike in every flow: success (a blue tick, a text, Exit and Launch)
// and failure (a red icon, a title, the run's message, Exit and Apply). The flows' own page
// classes (pages::install::FinishPage, pages::update::ErrorPage, ...) add their texts and what
// Launch starts.

#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/icons.h"
#include "vesk/ui/kit/labels.h"

#include <functional>

namespace vesk::pages {

class FlowFinishPage : public VContainer
{
    Q_OBJECT
public:
    // launch_product: what Launch does before the application ends.
    FlowFinishPage(const QString &text, std::function<void()> launch_product);

    // Launch: the flow's engine starts the product, then the application ends.
    void launch_button_clicked();
    void exit_button_clicked();

    VeskTextPanel *status_panel;
    Icon *success_icon;
    ActionButton *accept_button;
    ActionButton *decline_button;
    HContainer *button_container;

protected:
    // Launch has the focus; Escape is Exit.
    void showEvent(QShowEvent *event) override;

private:
    std::function<void()> launch_product_;
};

class FlowErrorPage : public VContainer
{
    Q_OBJECT
public:
    explicit FlowErrorPage(const QString &title);

    // Connected to both buttons: after a failed run there is nothing to apply.
    void exit_button_clicked();
    void set_error_text(const QString &text);

    VeskLabel *title_label;
    Icon *error_icon;
    VeskTextPanel *status_panel;
    ActionButton *accept_button;
    ActionButton *decline_button;
    HContainer *button_container;

protected:
    // Exit has the focus and Escape presses it.
    void showEvent(QShowEvent *event) override;
};

} // namespace vesk::pages
