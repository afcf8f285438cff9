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
    // Both end pages build their panels from this one call, so their panels look the same.
    // proxy_field_style copies the panel's background and border colours.
    return new VeskTextPanel(VeskColor::SHADE_1, VeskSizes::BORDER_RADIUS_1, page_margins(),
                             VeskColor::SHADE_2, 1);
}

// Exit on the left, the blue button on the right.
HContainer *button_row(ActionButton *decline, ActionButton *accept)
{
    // The row has no margins and each button has stretch 0, so the buttons keep their natural
    // size. The order of the two addWidget calls decides which button is on the left.
    auto *row = new HContainer(QMargins(), VeskSizes::PADDING_0);
    row->layout()->addWidget(decline, 0);
    row->layout()->addWidget(accept, 0);
    return row;
}

ActionButton *exit_button(const Configuration::Icons &icons)
{
    // A free function has no tr(), so the text is translated under an explicit context. Both pages
    // then share one translation of Exit.
    auto *button = new ActionButton(QCoreApplication::translate("vesk::pages::EndPages", "Exit"),
                                    VeskStyles::ACTION_BUTTON);
    button->setObjectName(QStringLiteral("exit_button"));
    button->set_icon(icons.cancel, VeskColor::SHADE_3);
    return button;
}

ActionButton *blue_button(const QString &text, const Configuration::Icons &icons)
{
    auto *button = new ActionButton(text, VeskStyles::ACTION_BUTTON_BLUE);
    button->set_icon(icons.apply, VeskColor::WHITE);
    return button;
}

// The field in the colours of the text panels.
QString proxy_field_style()
{
    // The first arg call fills %1 to %3. Each later arg call fills the lowest marker still left:
    // %4 the radius, %5 the padding, %6 the size and %7 its unit, which is written straight after
    // the size with no space between. %2 is used twice, so the focus border has the text's colour.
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

ProxySetting proxy_for_retry(const QString &field, const ProxySetting &command_line_proxy)
{
    const QString proxy = field.trimmed();
    if (!proxy.isEmpty())
        return ProxySetting::given_proxy(proxy);
    // With an empty field, a command line of none gives no_proxy(), and any other mode gives a
    // default ProxySetting. A proxy given on the command line is not carried over here; set_proxy
    // has already put its URL into the field.
    return command_line_proxy.mode == ProxySetting::Mode::none ? ProxySetting::no_proxy()
                                                               : ProxySetting {};
}

FlowFinishPage::FlowFinishPage(const QString &text, std::function<void()> launch_product,
                               const Configuration &configuration)
    : VContainer(page_margins(), VeskSizes::PADDING_2), launch_product_(std::move(launch_product))
{
    status_panel_ = text_panel();
    status_panel_->setObjectName(QStringLiteral("status_panel"));
    mark_status_line(status_panel_->text_panel);
    status_panel_->setText(text);
    success_icon_ = new Icon(configuration.icons.apply, VeskColor::BLUE_1);
    success_icon_->setFixedSize(140, 140);
    success_icon_->setAccessibleName(tr("Success"));
    launch_button_ = blue_button(tr("Launch"), configuration.icons);
    launch_button_->setObjectName(QStringLiteral("launch_button"));
    launch_button_->setAccessibleDescription(
        tr("Start %1 and close this window.").arg(VeskText::APP_NAME));
    exit_button_ = exit_button(configuration.icons);
    // Exit goes on the left and Launch on the right, in the order the row adds them.
    button_container_ = button_row(exit_button_, launch_button_);

    layout()->addWidget(success_icon_, 0, Qt::AlignCenter);
    layout()->addWidget(status_panel_, 0);
    layout()->addWidget(button_container_, 0, Qt::AlignHCenter | Qt::AlignBottom);

    connect(launch_button_, &QPushButton::clicked, this, &FlowFinishPage::launch_button_clicked);
    connect(exit_button_, &QPushButton::clicked, this, &FlowFinishPage::exit_button_clicked);
    set_escape_buttons(this, {exit_button_});
}

void FlowFinishPage::showEvent(QShowEvent *event)
{
    VContainer::showEvent(event);
    // This runs on every show, not only the first, so Launch takes the focus again each time the
    // page comes back.
    focus_first_available({launch_button_});
}

void FlowFinishPage::set_text(const QString &text)
{
    status_panel_->setText(text);
}

void FlowFinishPage::launch_button_clicked()
{
    // An empty launch_product is skipped, but the application still exits. The product is started
    // before exit_application is called.
    if (launch_product_)
        launch_product_();
    exit_application();
}

void FlowFinishPage::exit_button_clicked()
{
    exit_application();
}

FlowErrorPage::FlowErrorPage(const QString &title, const Configuration &configuration)
    : VContainer(page_margins(), VeskSizes::PADDING_2)
    , command_line_proxy_(configuration.server.proxy)
{
    title_label_ = new VeskLabel(title, VeskStyles::LABEL_SIZE_2, VeskColor::SHADE_3);
    title_label_->setObjectName(QStringLiteral("title_label"));
    error_icon_ = new Icon(configuration.icons.error, VeskColor::RED_1);
    error_icon_->setFixedSize(140, 140);
    error_icon_->setAccessibleName(tr("Error"));
    status_panel_ = text_panel();
    status_panel_->setObjectName(QStringLiteral("status_panel"));
    mark_status_line(status_panel_->text_panel);
    proxy_label_ = body_label(tr("Proxy:"));
    proxy_field_ = new QLineEdit;
    proxy_field_->setObjectName(QStringLiteral("proxy_field"));
    proxy_field_->setStyleSheet(proxy_field_style());
    proxy_field_->setAccessibleName(tr("Proxy"));
    retry_button_ = new ActionButton(tr("Retry"), VeskStyles::ACTION_BUTTON);
    retry_button_->setObjectName(QStringLiteral("retry_button"));
    retry_button_->set_icon(configuration.icons.update, VeskColor::SHADE_3);
    retry_button_->setAccessibleDescription(tr("Try again through the proxy in the field."));
    proxy_container_ = new HContainer(QMargins(), VeskSizes::PADDING_0);
    proxy_container_->layout()->addWidget(proxy_label_, 0, Qt::AlignVCenter);
    // Stretch 1 lets the field take the row's spare width, while the label and Retry keep their
    // natural size.
    proxy_container_->layout()->addWidget(proxy_field_, 1);
    proxy_container_->layout()->addWidget(retry_button_, 0);
    apply_button_ = blue_button(tr("Apply"), configuration.icons);
    apply_button_->setObjectName(QStringLiteral("apply_button"));
    exit_button_ = exit_button(configuration.icons);
    button_container_ = button_row(exit_button_, apply_button_);

    layout()->addWidget(error_icon_, 0, Qt::AlignCenter);
    layout()->addWidget(title_label_, 0, Qt::AlignCenter);
    layout()->addWidget(status_panel_, 0);
    layout()->addWidget(proxy_container_, 0);
    layout()->addWidget(button_container_, 0, Qt::AlignHCenter | Qt::AlignBottom);

    // Apply is connected to the same slot as Exit, so both buttons end the application.
    connect(apply_button_, &QPushButton::clicked, this, &FlowErrorPage::exit_button_clicked);
    connect(exit_button_, &QPushButton::clicked, this, &FlowErrorPage::exit_button_clicked);
    // The raw field text is sent as typed; proxy_for_retry does the trimming. Retry and Return in
    // the field share this one lambda.
    const auto retry = [this] {
        emit retry_requested(proxy_field_->text());
    };
    connect(retry_button_, &QPushButton::clicked, this, retry);
    connect(proxy_field_, &QLineEdit::returnPressed, this, retry);
    set_escape_buttons(this, {exit_button_});
    // Top to bottom: the proxy row, then the button row.
    setTabOrder(proxy_field_, retry_button_);
    setTabOrder(retry_button_, exit_button_);
    setTabOrder(exit_button_, apply_button_);
    // The field first shows the proxy given on the command line, or stays empty with a placeholder
    // that names what an empty field means.
    set_proxy(command_line_proxy_);
}

void FlowErrorPage::set_proxy(const ProxySetting &proxy)
{
    // Only a given proxy puts text in the field. Any other mode clears it, so the placeholder
    // shows. Example: a command line of none shows "no proxy", which matches proxy_for_retry
    // turning an empty field into no_proxy().
    proxy_field_->setText(proxy.mode == ProxySetting::Mode::given ? proxy.url : QString());
    // Empty, the field means what the command line chose.
    const QString empty_means = command_line_proxy_.mode == ProxySetting::Mode::none
        ? tr("no proxy")
        : tr("your system's proxy settings");
    proxy_field_->setPlaceholderText(empty_means);
    proxy_field_->setAccessibleDescription(
        tr("The proxy to try again through, such as http://proxy.example.com:8080. Empty: %1.")
            .arg(empty_means));
}

void FlowErrorPage::showEvent(QShowEvent *event)
{
    VContainer::showEvent(event);
    // Exit takes the focus, not Retry, so pressing Return on arrival does not start another run.
    focus_first_available({exit_button_});
}

void FlowErrorPage::exit_button_clicked()
{
    exit_application();
}

void FlowErrorPage::set_error_text(const QString &text)
{
    status_panel_->setText(text);
}

} // namespace vesk::pages
