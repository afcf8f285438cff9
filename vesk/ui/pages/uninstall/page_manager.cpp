// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/uninstall/page_manager.h"

#include "vesk/ui/pages/uninstall/uninstall_page.h"

namespace vesk::pages::uninstall {

UninstallPageManager::UninstallPageManager(VeskReporter *reporter)
    : uninstall_page(new UninstallPage(reporter))
{
    layout()->addWidget(uninstall_page);
    show_uninstall_page();
}

void UninstallPageManager::show_uninstall_page()
{
    show_widget(0);
}

} // namespace vesk::pages::uninstall
