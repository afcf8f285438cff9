// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/window/linker.h"

#include "vesk/engine/flows/installer.h"
#include "vesk/engine/flows/uninstaller.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/ui/kit/progress_bar.h"
#include "vesk/ui/pages/install/install_page.h"
#include "vesk/ui/pages/install/page_manager.h"
#include "vesk/ui/pages/uninstall/page_manager.h"
#include "vesk/ui/pages/uninstall/uninstall_page.h"
#include "vesk/ui/pages/update/page_manager.h"
#include "vesk/ui/pages/update/update_page.h"
#include "vesk/ui/window/main_window.h"

namespace vesk {

// Pages are looked up through the window on every call: the linker outlives no page and
// caches none.
namespace {

pageInstall::InstallPage *install_page(MainWindow *window)
{
    return window->install_page_container->install_page;
}

pageUpdate::UpdatePage *update_page(MainWindow *window)
{
    return window->update_page_container->update_page;
}

pageUninstall::UninstallPage *uninstall_page(MainWindow *window)
{
    return window->uninstall_page_container->uninstall_page;
}

} // namespace

VeskLinker::VeskLinker(MainWindow *mainwindow_)
    : mainwindow(mainwindow_)
    , progress_updates(
          [this](EngineFlow flow, VeskProgressCoalescer::Bar bar) { show_progress(flow, bar); })
{ }

TitleBar *VeskLinker::titlebar() const
{
    return mainwindow->titlebar;
}

SideBar *VeskLinker::sidebar() const
{
    return mainwindow->sidebar;
}

Installer *VeskLinker::installer() const
{
    return install_page(mainwindow)->installer;
}

Updater *VeskLinker::updater() const
{
    return update_page(mainwindow)->updater;
}

Uninstaller *VeskLinker::uninstaller() const
{
    return uninstall_page(mainwindow)->uninstaller;
}

void VeskLinker::status(EngineFlow flow, const QString &message)
{
    switch (flow) {
    case EngineFlow::install:
        set_install_status_message(message);
        break;
    case EngineFlow::update:
        set_update_status_message(message);
        break;
    case EngineFlow::uninstall:
        set_uninstall_status_message(message);
        break;
    }
}

void VeskLinker::statistics(EngineFlow flow, const QString &statistics)
{
    if (flow == EngineFlow::install)
        set_install_statistics_status(statistics);
    else if (flow == EngineFlow::update)
        set_update_statistics_status(statistics);
}

void VeskLinker::task_progress_changed(EngineFlow flow)
{
    progress_updates.changed(flow, VeskProgressCoalescer::Bar::task);
}

void VeskLinker::total_progress_changed(EngineFlow flow)
{
    progress_updates.changed(flow, VeskProgressCoalescer::Bar::total);
}

void VeskLinker::show_progress(EngineFlow flow, VeskProgressCoalescer::Bar bar)
{
    const bool task = bar == VeskProgressCoalescer::Bar::task;
    if (flow == EngineFlow::install) {
        if (task)
            update_install_task_progressbar();
        else
            update_install_total_progressbar();
    } else if (flow == EngineFlow::update && task) {
        update_update_progressbar();
    }
}

void VeskLinker::step_completed(EngineFlow flow)
{
    // The overall bar counts completed steps: what it has pending belongs to the step before.
    progress_updates.flush(flow);
    if (flow == EngineFlow::install)
        increase_install_total_step_counter();
}

void VeskLinker::clear_task_bar(EngineFlow flow)
{
    progress_updates.flush(flow);
    if (flow == EngineFlow::install)
        clear_install_task_progressbar();
    else if (flow == EngineFlow::update)
        clear_update_progressbar();
}

void VeskLinker::clear_total_bar(EngineFlow flow)
{
    progress_updates.flush(flow);
    if (flow == EngineFlow::install)
        clear_install_total_progressbar();
}

void VeskLinker::show_spinner(EngineFlow flow)
{
    if (flow == EngineFlow::install)
        show_install_page_spinner();
    else if (flow == EngineFlow::update)
        show_update_page_spinner();
}

void VeskLinker::hide_spinner(EngineFlow flow)
{
    if (flow == EngineFlow::install)
        hide_install_page_spinner();
    else if (flow == EngineFlow::update)
        hide_update_page_spinner();
}

void VeskLinker::run_finished(EngineFlow flow, const QString &message)
{
    progress_updates.flush(flow);
    switch (flow) {
    case EngineFlow::install:
        show_install_finish_page();
        break;
    case EngineFlow::update:
        show_update_finish_page(message);
        break;
    case EngineFlow::uninstall:
        show_finish_button_on_uninstall_page();
        break;
    }
}

void VeskLinker::run_failed(EngineFlow flow, const QString &message)
{
    progress_updates.flush(flow);
    if (flow == EngineFlow::install)
        show_install_error_page(message);
    else if (flow == EngineFlow::update)
        show_update_error_page(message);
    else
        show_finish_button_on_uninstall_page();
}

void VeskLinker::set_window_occupied_cursor()
{
    mainwindow->setCursor(Qt::BusyCursor);
}

void VeskLinker::set_window_arrow_cursor()
{
    mainwindow->setCursor(Qt::ArrowCursor);
}

void VeskLinker::show_install_page()
{
    mainwindow->show_install_page();
}

void VeskLinker::enable_home_page()
{
    mainwindow->home_container->setEnabled(true);
}

void VeskLinker::disable_home_page()
{
    mainwindow->home_container->setEnabled(false);
}

void VeskLinker::set_install_status_message(const QString &message)
{
    install_page(mainwindow)->update_task_status(message);
}

void VeskLinker::set_uninstall_status_message(const QString &message)
{
    uninstall_page(mainwindow)->set_status(message);
}

void VeskLinker::set_update_status_message(const QString &message)
{
    update_page(mainwindow)->set_update_status(message);
}

void VeskLinker::set_update_statistics_status(const QString &stats)
{
    update_page(mainwindow)->set_statistics_status(stats);
}

void VeskLinker::update_install_task_progressbar()
{
    install_page(mainwindow)->update_task_progressbar(installer()->get_progress());
}

void VeskLinker::set_install_statistics_status(const QString &stats)
{
    install_page(mainwindow)->update_statistics_status(stats);
}

void VeskLinker::update_install_total_progressbar()
{
    install_page(mainwindow)->update_total_progressbar(installer()->get_progress());
}

void VeskLinker::update_update_progressbar()
{
    update_page(mainwindow)->progressbar->update_bar(updater()->get_progress());
}

void VeskLinker::clear_install_task_progressbar()
{
    install_page(mainwindow)->clear_task_progressbar();
}

void VeskLinker::clear_install_total_progressbar()
{
    install_page(mainwindow)->clear_total_progressbar();
}

void VeskLinker::clear_update_progressbar()
{
    update_page(mainwindow)->progressbar->clear_bar();
}

void VeskLinker::show_install_finish_page()
{
    mainwindow->install_page_container->show_finish_page();
}

void VeskLinker::show_update_finish_page(const QString &success_message)
{
    mainwindow->update_page_container->show_finish_page(success_message);
}

void VeskLinker::show_update_error_page(const QString &error_message)
{
    mainwindow->update_page_container->show_error_page(error_message);
}

void VeskLinker::show_update_page_spinner()
{
    update_page(mainwindow)->show_spinner();
}

void VeskLinker::hide_update_page_spinner()
{
    update_page(mainwindow)->hide_spinner();
}

void VeskLinker::show_install_error_page(const QString &error_message)
{
    mainwindow->install_page_container->show_error_page(error_message);
}

void VeskLinker::increase_install_total_step_counter()
{
    install_page(mainwindow)->increase_total_step_counter();
}

void VeskLinker::show_install_page_spinner()
{
    install_page(mainwindow)->show_spinner();
}

void VeskLinker::hide_install_page_spinner()
{
    install_page(mainwindow)->hide_spinner();
}

void VeskLinker::show_finish_button_on_uninstall_page()
{
    uninstall_page(mainwindow)->show_finish_button();
}

} // namespace vesk
