// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/end_pages.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/kit/accessibility.h"
#include "vesk/ui/pages/exit.h"
#include "vesk/ui/pages/page_parts.h"

#include <QCoreApplication>
#include <QShowEvent>

namespace vesk::pages {

namespace {

VeskTextPanel *text_panel()
{
    return new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1, page_margins(),
                             VeskColor::SHADE_2, 1);
}

// Exit on the left, the blue button on the right.
HContainer *button_row(ActionButton *decline, ActionButton *accept)
{
    auto *row = new HContainer(QMargins(), VeskSizes::PADDING_0);
    row->layout()->addWidget(decline, 0);
    row->layout()->addWidget(accept, 0);
    return row;
}

ActionButton *exit_button()
{
    auto *button = new ActionButton(QCoreApplication::translate("vesk::pages::EndPages", "Exit"),
                                    VeskStyles::ACTION_BUTTON);
    button->set_icon(VeskIcons::CANCEL, VeskColor::SHADE_3);
    return button;
}

ActionButton *blue_button(const QString &text)
{
    auto *button = new ActionButton(text, VeskStyles::ACTION_BUTTON_BLUE);
    button->set_icon(VeskIcons::APPLY, VeskColor::WHITE);
    return button;
}

// The field in the colours of the text panels.
QString proxy_field_style()
{
    return QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3; "
                          "border-radius: %4px; padding: %5px; font-size: %6%7; }"
                          "QLineEdit:focus { border: 2px solid %2; }")
        .arg(VeskColor::SHADE_1, VeskColor::SHADE_3, VeskColor::SHADE_2)
        .arg(VeskSizes::BORDER_RADIUS_0)
        .arg(VeskSizes::PADDING_0)
        .arg(VeskFont::LABEL_SIZE_0)
        .arg(VeskFont::UNIT);
}

} // namespace

ProxySetting proxy_for_retry(const QString &field)
{
    const QString proxy = field.trimmed();
    if (!proxy.isEmpty())
        return ProxySetting::given_proxy(proxy);
    return VeskServer::PROXY.mode == ProxySetting::Mode::none ? ProxySetting::no_proxy()
                                                              : ProxySetting {};
}

FlowFinishPage::FlowFinishPage(const QString &text, std::function<void()> launch_product)
    : VContainer(page_margins(), VeskSizes::PADDING_2), launch_product_(std::move(launch_product))
{
    status_panel = text_panel();
    mark_status_line(status_panel->text_panel);
    status_panel->setText(text);
    success_icon = new Icon(VeskIcons::APPLY, VeskColor::BLUE_1);
    success_icon->setFixedSize(140, 140);
    success_icon->setAccessibleName(tr("Success"));
    accept_button = blue_button(tr("Launch"));
    accept_button->setAccessibleDescription(
        tr("Start %1 and close this window.").arg(VeskText::APP_NAME));
    decline_button = exit_button();
    button_container = button_row(decline_button, accept_button);

    layout()->addWidget(success_icon, 0, Qt::AlignCenter);
    layout()->addWidget(status_panel, 0);
    layout()->addWidget(button_container, 0, Qt::AlignHCenter | Qt::AlignBottom);

    connect(accept_button, &QPushButton::clicked, this, &FlowFinishPage::launch_button_clicked);
    connect(decline_button, &QPushButton::clicked, this, &FlowFinishPage::exit_button_clicked);
    set_escape_buttons(this, {decline_button});
}

void FlowFinishPage::showEvent(QShowEvent *event)
{
    VContainer::showEvent(event);
    focus_first_available({accept_button});
}

void FlowFinishPage::launch_button_clicked()
{
    if (launch_product_)
        launch_product_();
    exit_application();
}

void FlowFinishPage::exit_button_clicked()
{
    exit_application();
}

FlowErrorPage::FlowErrorPage(const QString &title)
    : VContainer(page_margins(), VeskSizes::PADDING_2)
{
    title_label = new VeskLabel(title, VeskStyles::LABEL_SIZE_2, VeskColor::SHADE_3);
    error_icon = new Icon(VeskIcons::ERROR, VeskColor::RED_1);
    error_icon->setFixedSize(140, 140);
    error_icon->setAccessibleName(tr("Error"));
    status_panel = text_panel();
    mark_status_line(status_panel->text_panel);
    proxy_label = body_label(tr("Proxy:"));
    proxy_field = new QLineEdit;
    proxy_field->setStyleSheet(proxy_field_style());
    proxy_field->setAccessibleName(tr("Proxy"));
    retry_button = new ActionButton(tr("Retry"), VeskStyles::ACTION_BUTTON);
    retry_button->set_icon(VeskIcons::UPDATE, VeskColor::SHADE_3);
    retry_button->setAccessibleDescription(tr("Try again through the proxy in the field."));
    proxy_container = new HContainer(QMargins(), VeskSizes::PADDING_0);
    proxy_container->layout()->addWidget(proxy_label, 0, Qt::AlignVCenter);
    proxy_container->layout()->addWidget(proxy_field, 1);
    proxy_container->layout()->addWidget(retry_button, 0);
    accept_button = blue_button(tr("Apply"));
    decline_button = exit_button();
    button_container = button_row(decline_button, accept_button);

    layout()->addWidget(error_icon, 0, Qt::AlignCenter);
    layout()->addWidget(title_label, 0, Qt::AlignCenter);
    layout()->addWidget(status_panel, 0);
    layout()->addWidget(proxy_container, 0);
    layout()->addWidget(button_container, 0, Qt::AlignHCenter | Qt::AlignBottom);

    connect(accept_button, &QPushButton::clicked, this, &FlowErrorPage::exit_button_clicked);
    connect(decline_button, &QPushButton::clicked, this, &FlowErrorPage::exit_button_clicked);
    const auto retry = [this] {
        emit retry_requested(proxy_field->text());
    };
    connect(retry_button, &QPushButton::clicked, this, retry);
    connect(proxy_field, &QLineEdit::returnPressed, this, retry);
    set_escape_buttons(this, {decline_button});
    // Top to bottom: the proxy row, then the button row.
    setTabOrder(proxy_field, retry_button);
    setTabOrder(retry_button, decline_button);
    setTabOrder(decline_button, accept_button);
    set_proxy(VeskServer::PROXY);
}

void FlowErrorPage::set_proxy(const ProxySetting &proxy)
{
    proxy_field->setText(proxy.mode == ProxySetting::Mode::given ? proxy.url : QString());
    // Empty, the field means what the command line chose.
    const QString empty_means = VeskServer::PROXY.mode == ProxySetting::Mode::none
        ? tr("no proxy")
        : tr("your system's proxy settings");
    proxy_field->setPlaceholderText(empty_means);
    proxy_field->setAccessibleDescription(
        tr("The proxy to try again through, such as http://proxy.example.com:8080. Empty: %1.")
            .arg(empty_means));
}

void FlowErrorPage::showEvent(QShowEvent *event)
{
    VContainer::showEvent(event);
    focus_first_available({decline_button});
}

void FlowErrorPage::exit_button_clicked()
{
    exit_application();
}

void FlowErrorPage::set_error_text(const QString &text)
{
    status_panel->setText(text);
}

} // namespace vesk::pages
