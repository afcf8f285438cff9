// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The pages a flow ends on, alike in every flow: success (a blue tick, a text, Exit and Launch)
// and failure (a red icon, a title, the run's message, a proxy to try again with, Retry, Exit
// and Apply). The flows' own page classes (pages::install::FinishPage, pages::update::ErrorPage,
// ...) add their texts and what Launch starts; their page managers run the flow again on Retry.

#include "vesk/config/config.h"
#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/icons.h"
#include "vesk/ui/kit/labels.h"

#include <QLineEdit>

#include <functional>

namespace vesk::pages {

// The proxy a retry uses for the error page's field: what the user typed; when it is empty, the
// user's own settings (none after /noproxy).
ProxySetting proxy_for_retry(const QString &field);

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
    // The proxy the failed run went through, shown in the field (a proxy given) or as its
    // placeholder (the user's settings, or none).
    void set_proxy(const ProxySetting &proxy);

    VeskLabel *title_label;
    Icon *error_icon;
    VeskTextPanel *status_panel;
    VeskLabel *proxy_label;
    QLineEdit *proxy_field;
    ActionButton *retry_button;
    HContainer *proxy_container;
    ActionButton *accept_button;
    ActionButton *decline_button;
    HContainer *button_container;

signals:
    // Retry (or Return in the field): run the flow again through the proxy in the field.
    void retry_requested(const QString &proxy);

protected:
    // Exit has the focus and Escape presses it.
    void showEvent(QShowEvent *event) override;
};

} // namespace vesk::pages
