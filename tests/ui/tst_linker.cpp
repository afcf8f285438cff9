// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// VeskLinker in the real window: every report of an engine run reaches the page of its flow,
// and every flow's engine reports to it.

#include "install_sandbox.h"
#include "vesk/engine/flows/installer.h"
#include "vesk/engine/flows/uninstaller.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/ui/pages/install/error_page.h"
#include "vesk/ui/pages/install/finish_page.h"
#include "vesk/ui/pages/install/install_page.h"
#include "vesk/ui/pages/install/page_manager.h"
#include "vesk/ui/pages/uninstall/page_manager.h"
#include "vesk/ui/pages/uninstall/uninstall_page.h"
#include "vesk/ui/pages/update/error_page.h"
#include "vesk/ui/pages/update/finish_page.h"
#include "vesk/ui/pages/update/page_manager.h"
#include "vesk/ui/pages/update/update_page.h"
#include "vesk/ui/window/linker.h"
#include "vesk/ui/window/main_window.h"

#include <QApplication>
#include <QtTest>

using namespace vesk;
using test::part_of;

namespace {

// The window on its install page, as after Accept on the licence page.
bool show_install_page(MainWindow &window)
{
    // The window is shown before the flow and page are switched, so the spinner visibility checks
    // later look at widgets inside a shown window. The install page is reached directly, without
    // the licence page's Accept.
    window.show();
    window.navigate(WindowFlow::install);
    part_of<pages::install::InstallPageManager>(window)->show_install_page();
    // If the window is not exposed in time this returns false, and the caller's QVERIFY fails
    // before any report is sent.
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace

// Each test function builds its own MainWindow from current_configuration(). It reaches the linker
// and the flow pages through part_of, and their widgets through widget_of by object name, so
// renaming a widget's object name breaks these lookups.
class TestLinker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Built once, before any test function constructs a window. It is held in a member so it
        // stays alive for every test function, with its path taken from the
        // PICTORIVA_SOURCE_VESK_HOME build definition.
        sandbox
            = std::make_unique<test::InstallSandbox>(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME));
    }

    // The linker is the one reporter of the window's engines.
    void every_flows_engine_reports_to_the_linker()
    {
        // The window is never shown here: only the wiring made at construction is checked.
        MainWindow window(nullptr, current_configuration());
        auto *linker = part_of<VeskLinker>(window);
        // Each engine's linker member is compared with the window's linker seen as a VeskReporter,
        // so the cast gives QCOMPARE two pointers of the same type.
        QCOMPARE(part_of<pages::install::InstallPageManager>(window)
                     ->install_page()
                     ->installer()
                     ->linker,
                 static_cast<VeskReporter *>(linker));
        QCOMPARE(
            part_of<pages::update::UpdatePageManager>(window)->update_page()->updater()->linker,
            static_cast<VeskReporter *>(linker));
        QCOMPARE(part_of<pages::uninstall::UninstallPageManager>(window)
                     ->uninstall_page()
                     ->uninstaller()
                     ->linker,
                 static_cast<VeskReporter *>(linker));
        window.navigate(WindowFlow::install);
        QCOMPARE(window.current_flow(), WindowFlow::install);
    }

    void install_reports_reach_the_install_pages()
    {
        MainWindow window(nullptr, current_configuration());
        QVERIFY(show_install_page(window));
        // Reports go through a VeskReporter reference, the interface the engines hold, rather than
        // through VeskLinker's own type.
        VeskReporter &reporter = *part_of<VeskLinker>(window);
        auto *manager = part_of<pages::install::InstallPageManager>(window);
        auto *page = manager->install_page();
        auto *task_bar = test::widget_of<VeskHProgressBar>(page, "task_progressbar");
        auto *total_bar = test::widget_of<VeskHProgressBar>(page, "total_progressbar");
        auto *spinner = test::widget_of<VeskSpinner>(page, "animation");
        // Every report carries this flow tag, and the linker picks the target page by it. The same
        // calls with EngineFlow::update would land on the update page instead.
        constexpr EngineFlow install = EngineFlow::install;

        // One status report updates both the task label text and the page's status_message().
        reporter.status(install, QStringLiteral("Downloading Pictoriva - 2.0.1"));
        QCOMPARE(test::widget_of<VeskLabel>(page, "task_progress_label")->text(),
                 QStringLiteral("Downloading Pictoriva - 2.0.1"));
        QCOMPARE(page->status_message(), QStringLiteral("Downloading Pictoriva - 2.0.1"));
        reporter.statistics(install, QStringLiteral("1.0 / 2.0 MB - 1.0 MB/s"));
        QCOMPARE(test::widget_of<VeskLabel>(page, "statistics_label")->text(),
                 QStringLiteral("1.0 / 2.0 MB - 1.0 MB/s"));

        // Six steps are announced before any progress, so the total bar has a step count. The
        // engine's progress is then 7 of 8, and the task bar reads 87 because 7 / 8 is 87.5 and
        // the shown value is not rounded up to 88.
        reporter.steps_announced(install, 6);
        page->installer()->set_progress(7, 8);
        reporter.task_progress_changed(install);
        QCOMPARE(task_bar->value(), 87);
        // Counting a step raises completed_steps() from 0 to 1. The total is reported after it, so
        // its expected value uses one completed step, the task's 87 and the six announced steps.
        reporter.step_completed(install);
        QCOMPARE(page->completed_steps(), 1);
        reporter.total_progress_changed(install);
        QCOMPARE(total_bar->value(), pages::install::total_progress_value(1, 87, 6));
        reporter.clear_task_bar(install);
        QCOMPARE(task_bar->value(), 0);
        reporter.clear_total_bar(install);
        QCOMPARE(total_bar->value(), 0);

        reporter.show_spinner(install);
        QVERIFY(spinner->isVisible());
        reporter.hide_spinner(install);
        QVERIFY(!spinner->isVisible());

        // A failed run switches the install manager to its error page and puts the failure's
        // message in that page's status_panel.
        reporter.run_ended(install,
                           RunResult::failure(QStringLiteral("Unable to download the models")));
        QCOMPARE(manager->current_page(), pages::install::InstallPageManager::Page::error);
        QCOMPARE(test::widget_of<VeskTextPanel>(manager->error_page(), "status_panel")->text(),
                 QStringLiteral("Unable to download the models"));
        // A later success moves on to the finish page even from the error page; its empty message
        // is not checked.
        reporter.run_ended(install, RunResult::success(QString()));
        QCOMPARE(manager->current_page(), pages::install::InstallPageManager::Page::finish);
    }

    void update_reports_reach_the_update_pages()
    {
        MainWindow window(nullptr, current_configuration());
        VeskReporter &reporter = *part_of<VeskLinker>(window);
        auto *manager = part_of<pages::update::UpdatePageManager>(window);
        auto *page = manager->update_page();
        auto *bar = test::widget_of<VeskHProgressBar>(page, "progressbar");
        auto *spinner = test::widget_of<VeskSpinner>(page, "animation");
        constexpr EngineFlow update = EngineFlow::update;

        reporter.status(update, QStringLiteral("Downloading Pictoriva - Models [m2]"));
        QCOMPARE(test::widget_of<VeskLabel>(page, "progress_label")->text(),
                 QStringLiteral("Downloading Pictoriva - Models [m2]"));
        reporter.statistics(update, QStringLiteral("3.0 / 4.0 MB - 1.5 MB/s"));
        QCOMPARE(test::widget_of<VeskLabel>(page, "statistics_label")->text(),
                 QStringLiteral("3.0 / 4.0 MB - 1.5 MB/s"));
        // Progress of 3 of 4 gives 75 on the update page's single bar.
        page->updater()->set_progress(3, 4);
        reporter.task_progress_changed(update);
        QCOMPARE(bar->value(), 75);
        // The update page has one bar: overall progress goes nowhere.
        reporter.total_progress_changed(update);
        reporter.step_completed(update);
        // Neither the step report nor the total-bar clear touches the one bar, so it still reads
        // the task's 75.
        reporter.clear_total_bar(update);
        QCOMPARE(bar->value(), 75);
        reporter.clear_task_bar(update);
        QCOMPARE(bar->value(), 0);
        // The window is not shown, so spinner state is read with isHidden, which follows explicit
        // show and hide. isVisible would stay false for every child of an unshown window.
        reporter.show_spinner(update);
        QVERIFY(!spinner->isHidden());
        reporter.hide_spinner(update);
        QVERIFY(spinner->isHidden());

        reporter.run_ended(update, RunResult::failure(QStringLiteral("Unable to update Registry")));
        QCOMPARE(manager->current_page(), pages::update::UpdatePageManager::Page::error);
        QCOMPARE(test::widget_of<VeskTextPanel>(manager->error_page(), "status_panel")->text(),
                 QStringLiteral("Unable to update Registry"));
        // A nothing-to-do result leads to the finish page, not the error page, and its message is
        // what the finish page's status_panel shows.
        reporter.run_ended(
            update, RunResult::nothing_to_do(QStringLiteral("Pictoriva is already up-to-date!")));
        QCOMPARE(manager->current_page(), pages::update::UpdatePageManager::Page::finish);
        QCOMPARE(test::widget_of<VeskTextPanel>(manager->finish_page(), "status_panel")->text(),
                 QStringLiteral("Pictoriva is already up-to-date!"));
    }

    // A burst of progress reports, then a step: the bars show the step's last value, the overall
    // one with the steps counted before it, also once the frame has passed.
    void pending_progress_is_shown_before_a_step_is_counted()
    {
        MainWindow window(nullptr, current_configuration());
        QVERIFY(show_install_page(window));
        VeskReporter &reporter = *part_of<VeskLinker>(window);
        auto *page = part_of<pages::install::InstallPageManager>(window)->install_page();
        auto *task_bar = test::widget_of<VeskHProgressBar>(page, "task_progressbar");
        auto *total_bar = test::widget_of<VeskHProgressBar>(page, "total_progressbar");
        constexpr EngineFlow install = EngineFlow::install;
        reporter.steps_announced(install, 6);
        // Eight progress changes, from 1/8 up to 8/8, each followed by both bar reports, are sent
        // with no event processing between them.
        for (int chunk = 1; chunk <= 8; ++chunk) {
            page->installer()->set_progress(chunk, 8);
            reporter.task_progress_changed(install);
            reporter.total_progress_changed(install);
        }
        // Counting the step first shows what was held. The task bar reads 100 for 8 of 8, and the
        // total uses 0 completed steps, the count before this step, although completed_steps() is
        // already 1.
        reporter.step_completed(install);
        QCOMPARE(page->completed_steps(), 1);
        QCOMPARE(task_bar->value(), 100);
        QCOMPARE(total_bar->value(), pages::install::total_progress_value(0, 100, 6));
        // The wait lets any update still pending from the burst fire. The total must not then be
        // recomputed with the step just counted.
        QTest::qWait(50);
        QCOMPARE(total_bar->value(), pages::install::total_progress_value(0, 100, 6));
    }

    void uninstall_reports_reach_the_uninstall_page()
    {
        // This window is not shown either, so button state below is read with isHidden.
        MainWindow window(nullptr, current_configuration());
        VeskReporter &reporter = *part_of<VeskLinker>(window);
        auto *page = part_of<pages::uninstall::UninstallPageManager>(window)->uninstall_page();
        auto *panel = test::widget_of<VeskTextPanel>(page, "progress_panel");
        auto *finish = test::widget_of<ActionButton>(page, "finished_button");
        auto *uninstall = test::widget_of<ActionButton>(page, "uninstall_button");
        auto *cancel = test::widget_of<ActionButton>(page, "cancel_button");
        reporter.status(EngineFlow::uninstall, QStringLiteral("Removing desktop shortcut"));
        QCOMPARE(panel->text(), QStringLiteral("Removing desktop shortcut"));
        QVERIFY(finish->isHidden());
        // Whatever the outcome, the run ends with Finish alone.
        for (const bool success : {true, false}) {
            // The buttons are reset to their before-run state on each pass. The second outcome is
            // then checked from the same start, not from what the first pass left.
            finish->hide();
            uninstall->show();
            cancel->show();
            reporter.run_ended(EngineFlow::uninstall,
                               success ? RunResult::success(QString())
                                       : RunResult::failure(QString()));
            QVERIFY(!finish->isHidden());
            QVERIFY(uninstall->isHidden());
            QVERIFY(cancel->isHidden());
        }
        // The ending reports, the failure included, leave the panel with the last status text
        // instead of their empty messages.
        QCOMPARE(panel->text(), QStringLiteral("Removing desktop shortcut"));
    }

private:
    std::unique_ptr<test::InstallSandbox> sandbox;
};

// With QApplication included, QTEST_MAIN builds a QApplication and runs the private slots in
// declaration order, initTestCase first.
QTEST_MAIN(TestLinker)
#include "tst_linker.moc"
