// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/update/page_manager.h"

#include "vesk/engine/flows/updater.h"
#include "vesk/ui/pages/update/error_page.h"
#include "vesk/ui/pages/update/finish_page.h"
#include "vesk/ui/pages/update/update_page.h"

namespace vesk::pages::update {

// The finish page's Launch callback captures the updater pointer, not the update page, so
// update_page_ must already exist. The header declares configuration_, then update_page_, then
// finish_page_, and members are initialized in that order. That order also means configuration_ is
// moved into before it is read here.
UpdatePageManager::UpdatePageManager(VeskReporter *reporter,
                                     std::shared_ptr<const Configuration> configuration)
    : configuration_(std::move(configuration))
    , update_page_(new UpdatePage(reporter, configuration_))
    , finish_page_(new FinishPage(
          [updater = update_page_->updater()] { updater->launch_application(); }, *configuration_))
    , error_page_(new ErrorPage(*configuration_))
{
    layout()->addWidget(update_page_);
    layout()->addWidget(finish_page_);
    layout()->addWidget(error_page_);
    // Retry shows the update page again, which starts a new run, through the proxy of the error
    // page.
    connect(error_page_, &ErrorPage::retry_requested, this, [this](const QString &proxy) {
        // The updater gets its proxy before the page is shown again, because showing the update
        // page starts the new run. proxy_for_retry combines the proxy chosen on the error page
        // with the configured server proxy.
        update_page_->updater()->set_proxy(proxy_for_retry(proxy, configuration_->server.proxy));
        show_update_page();
    });
    // The flow opens on the update page. The first run starts from that page's showEvent once this
    // manager is actually shown.
    show_update_page();
}

void UpdatePageManager::show_update_page()
{
    show_widget(update_page_);
}

void UpdatePageManager::show_finish_page(const QString &success_message)
{
    show_widget(finish_page_);
    finish_page_->set_success_text(success_message);
}

void UpdatePageManager::show_error_page(const QString &error_message)
{
    // The proxy field starts from the proxy in the updater's current configuration, which may not
    // be the configured server proxy. The proxy is set first, then the text, and only then is the
    // page brought to the front.
    error_page_->set_proxy(update_page_->updater()->configuration().server.proxy);
    error_page_->set_error_text(error_message);
    show_widget(error_page_);
}

UpdatePageManager::Page UpdatePageManager::current_page() const
{
    const QWidget *page = current_widget();
    // Any other widget, or none, counts as the update page.
    if (page == finish_page_)
        return Page::finish;
    if (page == error_page_)
        return Page::error;
    return Page::update;
}

} // namespace vesk::pages::update
