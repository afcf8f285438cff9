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
// user's own settings, or none when the command line said /noproxy.
ProxySetting proxy_for_retry(const QString &field, const ProxySetting &command_line_proxy);

class FlowFinishPage : public VContainer
{
    Q_OBJECT
public:
    // launch_product: what Launch does before the application ends.
    FlowFinishPage(const QString &text, std::function<void()> launch_product,
                   const Configuration &configuration);

    // Launch: the flow's engine starts the product, then the application ends.
    void launch_button_clicked();
    void exit_button_clicked();
    // The line in the panel (the run's message after an update).
    void set_text(const QString &text);

protected:
    // Launch has the focus; Escape is Exit.
    void showEvent(QShowEvent *event) override;

private:
    std::function<void()> launch_product_;
    VeskTextPanel *status_panel_;
    Icon *success_icon_;
    ActionButton *launch_button_;
    ActionButton *exit_button_;
    HContainer *button_container_;
};

class FlowErrorPage : public VContainer
{
    Q_OBJECT
public:
    FlowErrorPage(const QString &title, const Configuration &configuration);

    // Connected to both buttons: after a failed run there is nothing to apply.
    void exit_button_clicked();
    void set_error_text(const QString &text);
    // The proxy the failed run went through, shown in the field (a proxy given) or as its
    // placeholder (the user's settings, or none).
    void set_proxy(const ProxySetting &proxy);

signals:
    // Retry (or Return in the field): run the flow again through the proxy in the field.
    void retry_requested(const QString &proxy);

protected:
    // Exit has the focus and Escape presses it.
    void showEvent(QShowEvent *event) override;

private:
    ProxySetting command_line_proxy_;
    VeskLabel *title_label_;
    Icon *error_icon_;
    VeskTextPanel *status_panel_;
    VeskLabel *proxy_label_;
    QLineEdit *proxy_field_;
    ActionButton *retry_button_;
    HContainer *proxy_container_;
    ActionButton *apply_button_;
    ActionButton *exit_button_;
    HContainer *button_container_;
};

} // namespace vesk::pages
