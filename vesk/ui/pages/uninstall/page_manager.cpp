// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/uninstall/page_manager.h"

#include "vesk/ui/pages/uninstall/uninstall_page.h"

namespace vesk::pages::uninstall {

// The configuration is moved straight into the page, which builds its Uninstaller from it; the
// manager keeps no copy of its own.
UninstallPageManager::UninstallPageManager(VeskReporter *reporter,
                                           std::shared_ptr<const Configuration> configuration)
    : uninstall_page_(new UninstallPage(reporter, std::move(configuration)))
{
    layout()->addWidget(uninstall_page_);
    // The flow has a single page, so it is both the first page and the last.
    show_uninstall_page();
}

void UninstallPageManager::show_uninstall_page()
{
    show_widget(uninstall_page_);
}

} // namespace vesk::pages::uninstall
