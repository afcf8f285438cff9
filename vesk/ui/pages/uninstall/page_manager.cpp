// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/uninstall/page_manager.h"

#include "vesk/ui/pages/uninstall/uninstall_page.h"

namespace vesk::pages::uninstall {

UninstallPageManager::UninstallPageManager(VeskReporter *reporter)
    : uninstall_page_(new UninstallPage(reporter))
{
    layout()->addWidget(uninstall_page_);
    show_uninstall_page();
}

void UninstallPageManager::show_uninstall_page()
{
    show_widget(uninstall_page_);
}

} // namespace vesk::pages::uninstall
