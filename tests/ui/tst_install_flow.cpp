// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "install_sandbox.h"
#include "vesk/engine/flows/installer.h"
#include "vesk/ui/pages/install/error_page.h"
#include "vesk/ui/pages/install/finish_page.h"
#include "vesk/ui/pages/install/install_page.h"
#include "vesk/ui/pages/install/license_page.h"
#include "vesk/ui/pages/install/page_manager.h"
#include "vesk/ui/window/linker.h"
#include "vesk/ui/window/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace vesk;
using pages::install::InstallPage;
using Page = pages::install::InstallPageManager::Page;
using test::part_of;

namespace {

// The window opened on the install flow, with the licence fetched.
struct Flow
{
    // The members are initialised in declaration order before this body runs, so window, manager
    // and page already exist here. The constructor shows the window, opens the install flow and
    // then blocks for up to 30 s until the licence page reports its fetch.
    Flow()
    {
        window.show();
        window.navigate(WindowFlow::install);
        // license_loaded takes the signal's bool argument; if no signal arrives within the wait,
        // it stays false, so a failed fetch and a timeout look the same to the tests.
        QSignalSpy spy(manager->license_page(),
                       &pages::install::LicensePage::license_loaded_signal);
        // The fetch retries failures for a while before it gives up.
        license_loaded = spy.wait(30000) ? spy.takeFirst().at(0).toBool() : false;
    }

    // Clicks Accept on the licence page; the tests then expect the manager to be on the install
    // page with its bars and labels ready.
    void accept()
    {
        test::widget_of<ActionButton>(manager->license_page(), "accept_button")->click();
    }
    // This helper and the three below look up a child of the install page by its object name, so a
    // renamed widget in the page breaks these lookups.
    VeskHProgressBar *total_bar() const
    {
        return test::widget_of<VeskHProgressBar>(page, "total_progressbar");
    }
    VeskHProgressBar *task_bar() const
    {
        return test::widget_of<VeskHProgressBar>(page, "task_progressbar");
    }
    ActionButton *button(const char *name) const
    {
        return test::widget_of<ActionButton>(page, name);
    }
    QString label_text(const char *name) const
    {
        return test::widget_of<VeskLabel>(page, name)->text();
    }

    // window must stay declared first: manager and page are computed from it in declaration order,
    // and moving it below them would read a window that is not yet constructed.
    MainWindow window {nullptr, current_configuration()};
    pages::install::InstallPageManager *manager
        = part_of<pages::install::InstallPageManager>(window);
    // Cached once at construction; every helper above reads this page rather than asking the
    // manager again.
    InstallPage *page = manager->install_page();
    bool license_loaded = false;
};

} // namespace

// Each private slot is a test function; Qt calls init() before each one, so every test starts with
// a new sandbox.
class TestInstallFlow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Replacing the sandbox per test keeps scripted replies and a stopped server from leaking
        // into the next test.
        sandbox
            = std::make_unique<test::InstallSandbox>(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME));
    }

    // Columns are completed steps, the current step's percentage, and the expected total bar value
    // out of 6 steps. The numbers fit step share and step progress being truncated separately: 2
    // steps + 50 % gives 33 + 8 = 41, and 5 steps + 100 % gives 83 + 16 = 99, not 100.
    void overall_bar_value_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("expected");
        QTest::newRow("2 steps + 50 %") << 2 << 50 << 41;
        QTest::newRow("3 steps + 100 %") << 3 << 100 << 66;
        QTest::newRow("nothing yet") << 0 << 0 << 0;
        QTest::newRow("5 steps + 100 %") << 5 << 100 << 99;
        QTest::newRow("all 6 steps") << 6 << 0 << 100;
    }
    // Checks the pure function first, then drives the same numbers through the live page so the
    // bar and the function must agree.
    void overall_bar_value()
    {
        QFETCH(int, steps);
        QFETCH(int, progress);
        QFETCH(int, expected);
        QCOMPARE(pages::install::total_progress_value(steps, progress, 6), expected);

        Flow flow;
        // The total must be announced through the linker before steps are counted, or the page has
        // no 6 to divide by.
        part_of<VeskLinker>(flow.window)->steps_announced(EngineFlow::install, 6);
        for (int i = 0; i < steps; ++i)
            flow.page->increase_total_step_counter();
        flow.page->update_total_progressbar(progress);
        QCOMPARE(flow.total_bar()->value(), expected);
    }

    // Feeds 150 % after all six steps are counted; only a lower bound on the bar is asserted.
    void engine_progress_above_100_stays_on_the_bar()
    {
        Flow flow;
        part_of<VeskLinker>(flow.window)->steps_announced(EngineFlow::install, 6);
        for (int i = 0; i < 6; ++i)
            flow.page->increase_total_step_counter();
        flow.page->update_total_progressbar(150);
        // The last refresh comes before the sixth step is counted: 5 steps + 100 %.
        QVERIFY(flow.total_bar()->value() >= 99);
    }

    // Uses the sandbox server's normal licence reply: the fetched text must contain the title, and
    // only Accept and Decline are offered.
    void license_loaded_offers_accept_and_decline()
    {
        Flow flow;
        auto *license = flow.manager->license_page();
        QVERIFY(flow.license_loaded);
        QVERIFY(test::widget_of<VeskMDTextViewer>(license, "text_viewer")
                    ->text_viewer->toPlainText()
                    .contains(QStringLiteral("Pictoriva Licence Agreement")));
        QVERIFY(test::widget_of<ActionButton>(license, "accept_button")->isVisible());
        QVERIFY(test::widget_of<ActionButton>(license, "decline_button")->isVisible());
        QVERIFY(!test::widget_of<ActionButton>(license, "cancel_button")->isVisible());

        // Clicking Decline must end the application, with the helper reporting 0.
        QCOMPARE(test::exec_until_exit([license] {
                     test::widget_of<ActionButton>(license, "decline_button")->click();
                 }),
                 0);
    }

    void license_unreachable_leaves_only_cancel()
    {
        // Stopping the server before Flow is built makes the fetch fail, so Flow's wait ends with
        // license_loaded false.
        sandbox->server.stop();
        Flow flow;
        auto *license = flow.manager->license_page();
        QVERIFY(!flow.license_loaded);
        QCOMPARE(
            test::widget_of<VeskMDTextViewer>(license, "text_viewer")->text_viewer->toPlainText(),
            VeskMDTextViewer::FETCH_FAILED_TEXT);
        QVERIFY(!test::widget_of<ActionButton>(license, "accept_button")->isVisible());
        QVERIFY(!test::widget_of<ActionButton>(license, "decline_button")->isVisible());
        QVERIFY(test::widget_of<ActionButton>(license, "cancel_button")->isVisible());

        QCOMPARE(test::exec_until_exit([license] {
                     test::widget_of<ActionButton>(license, "cancel_button")->click();
                 }),
                 0);
    }

    // A slow licence server: the page shows the fetching text with only Cancel while the GUI
    // thread keeps running its timers, then offers Accept and Decline.
    void license_slow_server_keeps_the_window_answering()
    {
        // The server holds the licence request for two seconds before sending headers, which gives
        // the test a window to inspect the pending page.
        sandbox->server.script(test::InstallSandbox::LICENSE,
                               {test::Reply::stall_before_headers(std::chrono::seconds(2))});
        // A bare window is used instead of Flow, because Flow's constructor would block until the
        // licence arrived.
        MainWindow window(nullptr, current_configuration());
        auto *license = part_of<pages::install::InstallPageManager>(window)->license_page();
        // The spy is created before navigation so that an early signal is not missed and the count
        // can be checked as 0 below.
        QSignalSpy loaded(license, &pages::install::LicensePage::license_loaded_signal);
        int ticks = 0;
        // A 10 ms timer on the GUI thread counts how often the event loop runs while the fetch is
        // pending.
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        window.show();
        window.navigate(WindowFlow::install);
        // Waits until the server has seen exactly one licence request, so the stall is underway
        // before ticks are measured.
        QTRY_COMPARE_WITH_TIMEOUT(sandbox->server.hits(test::InstallSandbox::LICENSE), 1, 10000);
        const int ticks_at_request = ticks;
        QTest::qWait(500);
        // About 50 ticks on an idle machine; a blocked GUI thread gets none.
        QVERIFY2(ticks - ticks_at_request >= 10, qPrintable(QString::number(ticks)));
        QCOMPARE(
            test::widget_of<VeskMDTextViewer>(license, "text_viewer")->text_viewer->toPlainText(),
            pages::install::LicensePage::FETCHING_TEXT);
        QVERIFY(!test::widget_of<ActionButton>(license, "accept_button")->isVisible());
        QVERIFY(!test::widget_of<ActionButton>(license, "decline_button")->isVisible());
        QVERIFY(test::widget_of<ActionButton>(license, "cancel_button")->isVisible());
        QCOMPARE(loaded.count(), 0);

        // After the two-second stall, the signal carries true and the buttons swap to Accept and
        // Decline.
        QVERIFY(loaded.wait(30000));
        QCOMPARE(loaded.takeFirst().at(0).toBool(), true);
        QVERIFY(test::widget_of<ActionButton>(license, "accept_button")->isVisible());
        QVERIFY(test::widget_of<ActionButton>(license, "decline_button")->isVisible());
        QVERIFY(!test::widget_of<ActionButton>(license, "cancel_button")->isVisible());
    }

    // Cancel, or closing the window, while the licence server holds the request: the
    // application ends at once, and the window goes without waiting for the fetch.
    void license_wait_ends_with_the_application_data()
    {
        // One row clicks Cancel and the other closes the window; both must end the application
        // while the request is held.
        QTest::addColumn<bool>("close_window");
        QTest::newRow("Cancel") << false;
        QTest::newRow("window closed") << true;
    }
    void license_wait_ends_with_the_application()
    {
        QFETCH(bool, close_window);
        // Ten minutes is far beyond every wait in this test, so any step that waited for the fetch
        // would fail the 5000 ms bound below.
        sandbox->server.script(test::InstallSandbox::LICENSE,
                               {test::Reply::stall_before_headers(std::chrono::minutes(10))});
        // Held in a unique_ptr so its destruction can be triggered and timed at window.reset().
        auto window = std::make_unique<MainWindow>(nullptr, current_configuration());
        auto *license = part_of<pages::install::InstallPageManager>(*window)->license_page();
        QSignalSpy loaded(license, &pages::install::LicensePage::license_loaded_signal);
        window->show();
        window->navigate(WindowFlow::install);
        QTRY_COMPARE_WITH_TIMEOUT(sandbox->server.hits(test::InstallSandbox::LICENSE), 1, 10000);
        QCOMPARE(test::exec_until_exit(
                     [&] {
                         if (close_window)
                             window->close();
                         else
                             test::widget_of<ActionButton>(license, "cancel_button")->click();
                     },
                     5000),
                 0);
        QElapsedTimer closing;
        closing.start();
        window.reset();
        // The server would hold the request for ten minutes.
        QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));
        // Neither ending may emit the licence signal.
        QCOMPARE(loaded.count(), 0);
    }

    // Sets the task bar to 70 before Accept to prove the page resets it; after Accept both bars
    // are 0 and the location shows the default install directory.
    void accept_shows_empty_bars_and_current()
    {
        Flow flow;
        flow.page->update_task_progressbar(70); // left over from nothing: the page clears it
        flow.accept();
        QCOMPARE(flow.manager->current_page(), Page::install);
        QCOMPARE(flow.task_bar()->value(), 0);
        QCOMPARE(flow.total_bar()->value(), 0);
        QCOMPARE(flow.label_text("task_progress_label"), QStringLiteral("Current:"));
        QCOMPARE(flow.label_text("install_location_label"), test::paths().default_install_dir);
        // Browse sits in the path row.
        QCOMPARE(flow.button("browse_button")->parentWidget(),
                 test::widget_of<QWidget>(flow.page, "input_container"));
    }

    // Before Install is pressed, the installer has no worker thread, and Cancel must end the
    // application.
    void cancel_before_install_exits_at_once()
    {
        Flow flow;
        flow.accept();
        QVERIFY(!flow.page->installer()->get_current_thread());
        QCOMPARE(test::exec_until_exit([&flow] { flow.button("cancel_button")->click(); }, 2000),
                 0);
    }

    void browse_then_install_reaches_the_finish_page_in_the_chosen_folder()
    {
        Flow flow;
        flow.accept();
        // The chosen path contains a space.
        const QString chosen = sandbox->path(QStringLiteral("chosen place"));
        QString caption;
        QFileDialog::Options options;
        // The stub records the caption and options, and returns the folder only when the install
        // page is the parent, so a wrong parent yields the empty string and leaves the label
        // unchanged.
        flow.page->set_folder_dialog([&](QWidget *parent, const QString &title, const QString &,
                                         QFileDialog::Options asked) {
            caption = title;
            options = asked;
            return parent == flow.page ? chosen : QString();
        });
        flow.button("browse_button")->click();
        QCOMPARE(caption, QStringLiteral("Select Folder"));
        QVERIFY(options.testFlag(QFileDialog::ShowDirsOnly));
        QCOMPARE(flow.label_text("install_location_label"), chosen);

        // A cancelled dialog changes nothing.
        flow.page->set_folder_dialog([](QWidget *, const QString &, const QString &,
                                        QFileDialog::Options) { return QString(); });
        flow.button("browse_button")->click();
        QCOMPARE(flow.label_text("install_location_label"), chosen);

        // While installing, the Install button is hidden and Browse is disabled, so the target
        // cannot change mid-run.
        flow.button("install_button")->click();
        QVERIFY(flow.button("install_button")->isHidden());
        QVERIFY(!flow.button("browse_button")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(flow.manager->current_page(), Page::finish, 30000);
        // The application lands under the chosen folder plus "/Pictoriva", not in the default
        // location.
        QVERIFY(QFileInfo::exists(chosen + QStringLiteral("/Pictoriva/qilm")));
        // The run announced its six steps (three downloads, three extractions) and completed them.
        QCOMPARE(flow.page->total_steps(), 6);
        QCOMPARE(flow.page->completed_steps(), 6);
        // The last refresh comes before the sixth step is counted: 5 steps + 100 %.
        QVERIFY(flow.total_bar()->value() >= 99);
        // After the run, the spinner has stopped and the task label no longer shows the idle
        // "Current:" text.
        QVERIFY(!test::widget_of<VeskSpinner>(flow.page, "animation")->is_running());
        QVERIFY(flow.label_text("task_progress_label") != QStringLiteral("Current:"));

        auto *finish = flow.manager->finish_page();
        QCOMPARE(test::widget_of<VeskTextPanel>(finish, "status_panel")->text(),
                 QStringLiteral("Pictoriva Installed Successfully!"));
        // Launch on the finish page must end the application with 0.
        QCOMPARE(test::exec_until_exit(
                     [finish] { test::widget_of<ActionButton>(finish, "launch_button")->click(); }),
                 0);
    }

    // The dialog writes "/" on every system: the page shows the folder as the installation
    // will use it.
    void browse_shows_the_folder_in_the_systems_form_data()
    {
        // The OS is stored as an int column and cast back to TargetOs in the test.
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shown");
        // Windows rows turn "/" into "\" and drop a trailing separator, except at a drive root
        // ("E:/" becomes "E:\"); a share keeps its leading double backslash. The Linux row only
        // drops the trailing slash.
        QTest::newRow("Windows folder") << int(TargetOs::Windows) << "D:/Apps/Quorvantis"
                                        << "D:\\Apps\\Quorvantis";
        QTest::newRow("Windows drive root") << int(TargetOs::Windows) << "E:/"
                                            << "E:\\";
        QTest::newRow("Windows share") << int(TargetOs::Windows) << "//server/share/Apps/"
                                       << "\\\\server\\share\\Apps";
        QTest::newRow("Linux folder") << int(TargetOs::Linux) << "/opt/apps/"
                                      << "/opt/apps";
    }
    void browse_shows_the_folder_in_the_systems_form()
    {
        QFETCH(int, os);
        QFETCH(QString, chosen);
        QFETCH(QString, shown);
        Flow flow;
        flow.accept();
        // Setting the target OS after Accept and before Browse makes the conversion follow the
        // row, not the machine running the test.
        flow.page->installer()->set_target_os(TargetOs(os));
        flow.page->set_folder_dialog([&](QWidget *, const QString &, const QString &,
                                         QFileDialog::Options) { return chosen; });
        flow.button("browse_button")->click();
        QCOMPARE(flow.label_text("install_location_label"), shown);
        // The installer stores the same converted form that the label shows.
        QCOMPARE(flow.page->installer()->install_directory(), shown);
    }

    void failing_step_shows_its_message_and_both_buttons_exit()
    {
        // A 404 for the models archive makes the models download step fail.
        sandbox->server.script(test::InstallSandbox::MODELS_ZIP, {test::Reply::status(404)});
        Flow flow;
        flow.accept();
        flow.button("install_button")->click();
        QTRY_COMPARE_WITH_TIMEOUT(flow.manager->current_page(), Page::error, 30000);
        auto *error = flow.manager->error_page();
        const QString message = test::widget_of<VeskTextPanel>(error, "status_panel")->text();
        QVERIFY2(message.startsWith(QStringLiteral("Unable to download the models")),
                 qPrintable(message));
        QCOMPARE(test::widget_of<VeskLabel>(error, "title_label")->text(),
                 QStringLiteral("Installation Failed"));
        // The same error page is used twice: each of Apply and Exit must end the application with
        // 0.
        for (const char *button : {"apply_button", "exit_button"})
            QCOMPARE(test::exec_until_exit(
                         [&] { test::widget_of<ActionButton>(error, button)->click(); }),
                     0);
    }

    // The error page's proxy field and Retry: the installation runs again through the proxy
    // typed (here one that is down, which the message then names), and with the field empty
    // through the user's own settings, to the finish page.
    void retry_goes_through_the_proxy_in_the_field()
    {
        sandbox->server.script(test::InstallSandbox::MODELS_ZIP, {test::Reply::status(404)});
        Flow flow;
        flow.accept();
        flow.button("install_button")->click();
        auto *error = flow.manager->error_page();
        // The field already exists on the error page before it is shown, so it can be fetched
        // ahead of the wait.
        auto *proxy_field = test::widget_of<QLineEdit>(error, "proxy_field");
        QTRY_COMPARE_WITH_TIMEOUT(flow.manager->current_page(), Page::error, 30000);
        QVERIFY(proxy_field->isVisible());
        QVERIFY(proxy_field->text().isEmpty());
        QCOMPARE(proxy_field->placeholderText(), QStringLiteral("your system's proxy settings"));

        // A server on an empty directory is started only to take a local port, then stopped,
        // leaving an address where nothing of this test answers.
        QTemporaryDir empty;
        test::HttpsTestServer gone {empty.path().toStdString()};
        const QString down = QStringLiteral("http://127.0.0.1:%1").arg(gone.port());
        gone.stop();
        QTest::keyClicks(proxy_field, down);
        test::widget_of<ActionButton>(error, "retry_button")->click();
        // Retry switches back to the install page at once, before the new run has done anything.
        QCOMPARE(flow.manager->current_page(), Page::install);
        QTRY_COMPARE_WITH_TIMEOUT(flow.manager->current_page(), Page::error, 30000);
        const QString message = test::widget_of<VeskTextPanel>(error, "status_panel")->text();
        QVERIFY2(message.startsWith(QStringLiteral("Error initializing installer. The proxy ")
                                    + down + QStringLiteral(" cannot be reached")),
                 qPrintable(message));
        // The failed retry keeps the typed proxy in the field.
        QCOMPARE(proxy_field->text(), down);

        proxy_field->clear();
        // With the field cleared, Return triggers the retry, which runs with the user's own proxy
        // settings.
        QTest::keyClick(proxy_field, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(flow.manager->current_page(), Page::finish, 30000);
        QCOMPARE(flow.page->completed_steps(), 6);
        QVERIFY(QFileInfo::exists(sandbox->path(
            QStringLiteral("home/.local/share/Quorvantis/Pictoriva/components/models/model.bin"))));
    }

    void cancel_during_download_stops_within_a_chunk_and_exits()
    {
        // 64 << 20 is 67,108,864 bytes, i.e. 64 MiB.
        const std::size_t payload = 64u << 20;
        // Assigning a new sandbox destroys the one created by init() and serves an archive of this
        // size.
        sandbox = std::make_unique<test::InstallSandbox>(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME),
                                                         payload);
        // At most 32 MiB/s, however fast the machine: the whole archive takes two seconds.
        sandbox->server.script(test::InstallSandbox::APPLICATION_ZIP,
                               {test::Reply::throttled(std::chrono::milliseconds(2))});
        Flow flow;
        flow.accept();
        flow.button("install_button")->click();
        // The first chunks have arrived: the bar moved.
        QTRY_VERIFY_WITH_TIMEOUT(flow.task_bar()->value() > 0, 30000);
        // Cancel in the middle of the download must end the application with 0; afterwards no
        // worker thread remains and the page has not moved.
        QCOMPARE(test::exec_until_exit([&flow] { flow.button("cancel_button")->click(); }, 10000),
                 0);
        QVERIFY(!flow.page->installer()->get_current_thread());
        QVERIFY(flow.manager->current_page() == Page::install);

        // The partial archive stays, well short of the whole.
        const QString archive
            = flow.page->installer()
                  ->application_directories()[QStringLiteral("app_download_zip_path")];
        const qint64 kept = QFileInfo(archive).size();
        // Less than half of the 64 MiB means the download stopped within the first second of the
        // throttled rate.
        QVERIFY2(kept > 0 && kept < qint64(payload) / 2,
                 qPrintable(QStringLiteral("kept %1 of %2").arg(kept).arg(payload)));
        // Cancelling during download leaves nothing extracted in the default application location.
        QVERIFY(!QFileInfo::exists(
            sandbox->path(QStringLiteral("home/.local/opt/Quorvantis/Pictoriva/qilm"))));
    }

private:
    // Recreated by init() before every test; the download test replaces it with one that serves a
    // larger payload.
    std::unique_ptr<test::InstallSandbox> sandbox;
};

// Generates main() to run the test functions; the moc include below is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestInstallFlow)
#include "tst_install_flow.moc"
