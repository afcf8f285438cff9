// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/update/page_manager.h"

#include "vesk/engine/flows/updater.h"
#include "vesk/ui/pages/update/error_page.h"
#include "vesk/ui/pages/update/finish_page.h"
#include "vesk/ui/pages/update/update_page.h"

namespace vesk::pages::update {

UpdatePageManager::UpdatePageManager(VeskReporter *reporter)
    : update_page(new UpdatePage(reporter))
    , finish_page(
          new FinishPage([updater = update_page->updater] { updater->launch_application(); }))
    , error_page(new ErrorPage)
{
    layout()->addWidget(update_page);
    layout()->addWidget(finish_page);
    layout()->addWidget(error_page);
    // Retry shows the update page again, which starts a new run, through the proxy of the error
    // page.
    connect(error_page, &ErrorPage::retry_requested, this, [this](const QString &proxy) {
        update_page->updater->set_proxy(proxy_for_retry(proxy));
        show_update_page();
    });
    show_update_page();
}

void UpdatePageManager::show_update_page()
{
    show_widget(0);
}

void UpdatePageManager::show_finish_page(const QString &success_message)
{
    show_widget(1);
    finish_page->set_success_text(success_message);
}

void UpdatePageManager::show_error_page(const QString &error_message)
{
    error_page->set_proxy(update_page->updater->configuration().server.proxy);
    error_page->set_error_text(error_message);
    show_widget(2);
}

} // namespace vesk::pages::update
