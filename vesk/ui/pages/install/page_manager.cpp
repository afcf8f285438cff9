// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/install/page_manager.h"

#include "vesk/engine/flows/installer.h"
#include "vesk/ui/pages/install/error_page.h"
#include "vesk/ui/pages/install/finish_page.h"
#include "vesk/ui/pages/install/install_page.h"
#include "vesk/ui/pages/install/license_page.h"

namespace vesk::pages::install {

InstallPageManager::InstallPageManager(VeskReporter *reporter)
    : license_page(new LicensePage)
    , install_page(new InstallPage(reporter))
    , finish_page(new FinishPage(
          [installer = install_page->installer] { installer->launch_application(); }))
    , error_page(new ErrorPage)
{
    layout()->addWidget(license_page);
    layout()->addWidget(install_page);
    layout()->addWidget(finish_page);
    layout()->addWidget(error_page);
    connect(license_page, &LicensePage::accepted, this, &InstallPageManager::show_install_page);
    // Retry runs the installation again on its page, through the proxy of the error page.
    connect(error_page, &ErrorPage::retry_requested, this, [this](const QString &proxy) {
        install_page->installer->set_proxy(proxy_for_retry(proxy));
        show_install_page();
        install_page->retry();
    });
    show_license_page();
}

void InstallPageManager::show_license_page()
{
    show_widget(0);
}

void InstallPageManager::show_install_page()
{
    show_widget(1);
}

void InstallPageManager::show_finish_page()
{
    show_widget(2);
}

void InstallPageManager::show_error_page(const QString &error_message)
{
    error_page->set_proxy(install_page->installer->configuration().server.proxy);
    show_widget(3);
    error_page->set_error_text(error_message);
}

} // namespace vesk::pages::install
