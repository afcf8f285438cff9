// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/install/page_manager.h"

#include "vesk/engine/flows/installer.h"
#include "vesk/ui/pages/install/error_page.h"
#include "vesk/ui/pages/install/finish_page.h"
#include "vesk/ui/pages/install/install_page.h"
#include "vesk/ui/pages/install/license_page.h"

namespace vesk::pages::install {

// configuration_ is declared first, so the pages can be built from it; the finish page comes after
// the install page, so its launcher can capture the page's Installer pointer, which the install
// page owns.
InstallPageManager::InstallPageManager(VeskReporter *reporter,
                                       std::shared_ptr<const Configuration> configuration)
    : configuration_(std::move(configuration))
    , license_page_(new LicensePage(*configuration_))
    , install_page_(new InstallPage(reporter, configuration_))
    , finish_page_(new FinishPage(
          [installer = install_page_->installer()] { installer->launch_application(); },
          *configuration_))
    , error_page_(new ErrorPage(*configuration_))
{
    // The order of adding sets no order of showing; show_license_page at the end picks the first
    // page.
    layout()->addWidget(license_page_);
    layout()->addWidget(install_page_);
    layout()->addWidget(finish_page_);
    layout()->addWidget(error_page_);
    connect(license_page_, &LicensePage::accepted, this, &InstallPageManager::show_install_page);
    // Retry runs the installation again on its page, through the proxy of the error page.
    connect(error_page_, &ErrorPage::retry_requested, this, [this](const QString &proxy) {
        // The proxy chosen on the error page, combined by proxy_for_retry with the configured one,
        // is set before the run starts again.
        install_page_->installer()->set_proxy(proxy_for_retry(proxy, configuration_->server.proxy));
        // The page is shown first, so its showEvent clears the bars before retry resets the step
        // counts and starts the run.
        show_install_page();
        install_page_->retry();
    });
    show_license_page();
}

void InstallPageManager::show_license_page()
{
    show_widget(license_page_);
}

void InstallPageManager::show_install_page()
{
    show_widget(install_page_);
}

void InstallPageManager::show_finish_page()
{
    show_widget(finish_page_);
}

void InstallPageManager::show_error_page(const QString &error_message)
{
    // The error page is given the proxy from the installer's configuration before it is shown; the
    // error text is set once it is current.
    error_page_->set_proxy(install_page_->installer()->configuration().server.proxy);
    show_widget(error_page_);
    error_page_->set_error_text(error_message);
}

InstallPageManager::Page InstallPageManager::current_page() const
{
    const QWidget *page = current_widget();
    if (page == install_page_)
        return Page::install;
    if (page == finish_page_)
        return Page::finish;
    if (page == error_page_)
        return Page::error;
    // Any widget other than the other three, including none, counts as the licence page.
    return Page::license;
}

} // namespace vesk::pages::install
