// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/config/config.h"
#include "vesk/ui/kit/containers.h"

#include <memory>

namespace vesk {
class VeskReporter;
}

namespace vesk::pages::install {

class LicensePage;
class InstallPage;
class FinishPage;
class ErrorPage;

// The install flow: licence, install, then finish or error. It only moves forward.
class InstallPageManager : public SContainer
{
    Q_OBJECT
public:
    enum class Page { license, install, finish, error };
    Q_ENUM(Page)

    // reporter: what the flow's engine reports to (the window's linker); configuration: the
    // engine's and the pages'.
    InstallPageManager(VeskReporter *reporter, std::shared_ptr<const Configuration> configuration);

    void show_license_page();
    void show_install_page();
    void show_finish_page();
    void show_error_page(const QString &error_message);
    Page current_page() const;

    LicensePage *license_page() const { return license_page_; }
    // Owns the flow's engine; the linker forwards the engine's reports to it.
    InstallPage *install_page() const { return install_page_; }
    FinishPage *finish_page() const { return finish_page_; }
    ErrorPage *error_page() const { return error_page_; }

private:
    std::shared_ptr<const Configuration> configuration_;
    LicensePage *license_page_;
    InstallPage *install_page_;
    FinishPage *finish_page_;
    ErrorPage *error_page_;
};

} // namespace vesk::pages::install
