// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/window/linker.h"

#include "vesk/engine/flows/installer.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/ui/kit/progress_bar.h"
#include "vesk/ui/pages/install/install_page.h"
#include "vesk/ui/pages/install/page_manager.h"
#include "vesk/ui/pages/uninstall/page_manager.h"
#include "vesk/ui/pages/uninstall/uninstall_page.h"
#include "vesk/ui/pages/update/page_manager.h"
#include "vesk/ui/pages/update/update_page.h"
#include "vesk/ui/window/translations.h"

namespace vesk {

using Bar = VeskProgressCoalescer::Bar;

// The coalescer calls back into show_progress with the flow and bar whose update is due. The
// lambda captures this, which is safe only because the coalescer is a member and cannot outlive
// the linker.
VeskLinker::VeskLinker(QObject *parent)
    : QObject(parent)
    , progress_updates_([this](EngineFlow flow, Bar bar) { show_progress(flow, bar); })
{ }

void VeskLinker::report_to(pages::install::InstallPageManager *install,
                           pages::update::UpdatePageManager *update,
                           pages::uninstall::UninstallPageManager *uninstall)
{
    install_ = install;
    update_ = update;
    uninstall_ = uninstall;
}

void VeskLinker::status(EngineFlow flow, const QString &message)
{
    switch (flow) {
    case EngineFlow::install:
        // Status messages are passed through translate_engine_text before any page sees them.
        install_->install_page()->update_task_status(translate_engine_text(message));
        break;
    case EngineFlow::update:
        update_->update_page()->set_update_status(translate_engine_text(message));
        break;
    case EngineFlow::uninstall:
        uninstall_->uninstall_page()->set_status(translate_engine_text(message));
        break;
    }
}

void VeskLinker::statistics(EngineFlow flow, const QString &statistics)
{
    // The uninstall page has no statistics line, so its reports are dropped here.
    if (flow == EngineFlow::install)
        install_->install_page()->update_statistics_status(statistics);
    else if (flow == EngineFlow::update)
        update_->update_page()->set_statistics_status(statistics);
}

void VeskLinker::task_progress_changed(EngineFlow flow)
{
    // The report carries no value; it only marks the bar as pending. show_progress later reads the
    // engine's value as it is at that moment.
    progress_updates_.changed(flow, Bar::task);
}

void VeskLinker::total_progress_changed(EngineFlow flow)
{
    progress_updates_.changed(flow, Bar::total);
}

void VeskLinker::show_progress(EngineFlow flow, Bar bar)
{
    if (flow == EngineFlow::install) {
        pages::install::InstallPage *page = install_->install_page();
        // Both install bars read the same installer value; bar alone decides which of the two it
        // goes to.
        const int progress = page->installer()->get_progress();
        if (bar == Bar::task)
            page->update_task_progressbar(progress);
        else
            page->update_total_progressbar(progress);
    } else if (flow == EngineFlow::update && bar == Bar::task) {
        // The update page has a single bar, so a pending total-bar update for this flow is
        // dropped.
        pages::update::UpdatePage *page = update_->update_page();
        page->update_progressbar(page->updater()->get_progress());
    }
}

void VeskLinker::steps_announced(EngineFlow flow, int steps)
{
    // Only the install page counts steps.
    if (flow == EngineFlow::install)
        install_->install_page()->set_total_steps(steps);
}

void VeskLinker::step_completed(EngineFlow flow)
{
    // The overall bar counts completed steps: what it has pending belongs to the step before.
    progress_updates_.flush(flow);
    // The pending value has already been drawn, so the counter moves on only after the finished
    // step's progress is shown.
    if (flow == EngineFlow::install)
        install_->install_page()->increase_total_step_counter();
}

void VeskLinker::clear_task_bar(EngineFlow flow)
{
    // Flushing first draws the pending value now, so it cannot arrive after the clear and fill the
    // cleared bar again.
    progress_updates_.flush(flow);
    if (flow == EngineFlow::install)
        install_->install_page()->clear_task_progressbar();
    else if (flow == EngineFlow::update)
        update_->update_page()->clear_progressbar();
}

void VeskLinker::clear_total_bar(EngineFlow flow)
{
    // The same order as for the task bar: pending progress is drawn first, then the bar is
    // cleared.
    progress_updates_.flush(flow);
    if (flow == EngineFlow::install)
        install_->install_page()->clear_total_progressbar();
}

void VeskLinker::show_spinner(EngineFlow flow)
{
    // The uninstall page has no spinner, so the report is dropped.
    if (flow == EngineFlow::install)
        install_->install_page()->show_spinner();
    else if (flow == EngineFlow::update)
        update_->update_page()->show_spinner();
}

void VeskLinker::hide_spinner(EngineFlow flow)
{
    if (flow == EngineFlow::install)
        install_->install_page()->hide_spinner();
    else if (flow == EngineFlow::update)
        update_->update_page()->hide_spinner();
}

void VeskLinker::run_ended(EngineFlow flow, const RunResult &result)
{
    // The bars show their final value before the flow moves to its end page.
    progress_updates_.flush(flow);
    switch (flow) {
    case EngineFlow::install:
        // The install finish page takes no message, so only a failure's message is shown.
        if (result.succeeded())
            install_->show_finish_page();
        else
            install_->show_error_page(translate_engine_text(result.message));
        break;
    case EngineFlow::update:
        // A success message is passed on, so the finish page can say whether the product was
        // updated or was already up to date.
        if (result.succeeded())
            update_->show_finish_page(translate_engine_text(result.message));
        else
            update_->show_error_page(translate_engine_text(result.message));
        break;
    case EngineFlow::uninstall:
        // The result is ignored for uninstall: the finish button appears however the run ended.
        uninstall_->uninstall_page()->show_finish_button();
        break;
    }
}

} // namespace vesk
