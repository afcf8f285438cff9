// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/pageUpdate/page_manager.h"

#include "vesk/pageUpdate/update_page.h"

namespace vesk::pageUpdate {

// update_page is built in the initializer list from the members mainwindow and linker. This works
// because the header declares them before update_page, so they are already set. It is the stack's
// only widget, at index 0.
UpdatePageManager::UpdatePageManager(MainWindow *mainwindow_, VeskLinker *linker_)
    : mainwindow(mainwindow_), linker(linker_), update_page(new UpdatePage(mainwindow, linker))
{
    layout()->addWidget(update_page);
}

void UpdatePageManager::show_update_page()
{
    show_widget(0);
}

// Both results switch to page 0 and replace its status text with the message.
void UpdatePageManager::show_finish_page(const QString &success_message)
{
    show_widget(0);
    update_page->set_update_status(success_message);
}

void UpdatePageManager::show_error_page(const QString &error_message)
{
    show_widget(0);
    update_page->set_update_status(error_message);
}

} // namespace vesk::pageUpdate
