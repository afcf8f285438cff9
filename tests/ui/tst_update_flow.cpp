// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The update flow in the real window, offscreen, against the HTTPS test server: an installation
// of earlier versions in the sandbox is brought up to the published ones.

#include "update_sandbox.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/ui/pages/home/home_page.h"
#include "vesk/ui/pages/update/error_page.h"
#include "vesk/ui/pages/update/finish_page.h"
#include "vesk/ui/pages/update/page_manager.h"
#include "vesk/ui/pages/update/update_page.h"
#include "vesk/ui/window/main_window.h"

#include <QApplication>
#include <QtTest>

using namespace vesk;
using test::part_of;
using Page = pages::update::UpdatePageManager::Page;

namespace {

// The window with its update page's engine on a platform that stops nothing; the flow starts
// when the window brings the update flow to the front.
struct Flow
{
    Flow() { page->updater()->set_platform(platform); }

    // As the word "update" starts it: on the update page from the first show, so the home page,
    // which checks the installation when it shows, asks the server nothing.
    void start()
    {
        window.navigate(WindowFlow::update);
        window.show();
    }
    bool ended_on(Page end_page)
    {
        return QTest::qWaitFor([&] { return manager->current_page() == end_page; }, 30000);
    }
    QString label_text(const char *name) const
    {
        return test::widget_of<VeskLabel>(page, name)->text();
    }
    QString panel_text(QWidget *end_page) const
    {
        return test::widget_of<VeskTextPanel>(end_page, "status_panel")->text();
    }

    MainWindow window {nullptr, current_configuration()};
    pages::update::UpdatePageManager *manager = part_of<pages::update::UpdatePageManager>(window);
    pages::update::UpdatePage *page = manager->update_page();
    std::shared_ptr<test::RecordingHostPlatform> platform
        = std::make_shared<test::RecordingHostPlatform>();
};

} // namespace

class TestUpdateFlow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        sandbox
            = std::make_unique<test::InstallSandbox>(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME));
        test::write_previous_installation("1.0.0", "m1", "b1");
    }

    void update_ends_on_the_finish_page_and_keeps_the_last_statistics()
    {
        Flow flow;
        QCOMPARE(flow.label_text("progress_label"), QStringLiteral("Status:"));
        flow.start();
        QVERIFY(flow.ended_on(Page::finish));
        QCOMPARE(flow.panel_text(flow.manager->finish_page()),
                 QStringLiteral("Pictoriva Updated Successfully!"));
        QCOMPARE(flow.label_text("progress_label"),
                 QStringLiteral("Pictoriva Updated Successfully."));
        // The last download's statistics stay through the extractions that follow it.
        QVERIFY2(flow.label_text("statistics_label").endsWith(QStringLiteral(" MB/s")),
                 qPrintable(flow.label_text("statistics_label")));
        QVERIFY(!test::widget_of<VeskSpinner>(flow.page, "animation")->isVisible());
        QCOMPARE(flow.platform->stopped_programs,
                 std::vector<std::string> {
                     (test::paths().default_install_dir + "/Pictoriva/qilm").toStdString()});
        QVERIFY(QFileInfo(test::paths().default_install_dir + "/Pictoriva/payload.bin").exists());
        QCOMPARE(
            test::exec_until_exit([&flow] {
                test::widget_of<ActionButton>(flow.manager->finish_page(), "exit_button")->click();
            }),
            0);
    }

    void up_to_date_installation_says_so_and_still_launches()
    {
        test::write_previous_installation("2.0.1", "m2", "b3");
        Flow flow;
        flow.start();
        QVERIFY(flow.ended_on(Page::finish));
        QCOMPARE(flow.panel_text(flow.manager->finish_page()),
                 QStringLiteral("Pictoriva is already up-to-date!"));
        QCOMPARE(sandbox->server.hits(test::InstallSandbox::APPLICATION_ZIP), 0);
        QCOMPARE(test::exec_until_exit([&flow] {
                     test::widget_of<ActionButton>(flow.manager->finish_page(), "launch_button")
                         ->click();
                 }),
                 0);
    }

    void failed_download_shows_its_line_then_the_error_page()
    {
        sandbox->server.script(test::InstallSandbox::MODELS_ZIP, {test::Reply::status(404)});
        Flow flow;
        flow.start();
        QVERIFY(flow.ended_on(Page::error));
        // The update page still holds the line the run ended with.
        QCOMPARE(flow.label_text("progress_label"),
                 QStringLiteral("Error downloading Pictoriva Models."));
        auto *error = flow.manager->error_page();
        QCOMPARE(test::widget_of<VeskLabel>(error, "title_label")->text(),
                 QStringLiteral("Update Failed"));
        QVERIFY2(flow.panel_text(error).startsWith(
                     QStringLiteral("Unable to download Pictoriva Models, please check")),
                 qPrintable(flow.panel_text(error)));
        for (const char *button : {"apply_button", "exit_button"})
            QCOMPARE(test::exec_until_exit(
                         [&] { test::widget_of<ActionButton>(error, button)->click(); }),
                     0);
    }

    // Retry on the error page shows the update page again, which runs the update again: here
    // through the proxy typed (a port where nothing listens, which the message names), then,
    // with the field empty, directly to the finish page.
    void retry_runs_the_update_again_through_the_proxy_in_the_field()
    {
        sandbox->server.script(test::InstallSandbox::MODELS_ZIP, {test::Reply::status(404)});
        Flow flow;
        flow.start();
        QVERIFY(flow.ended_on(Page::error));
        auto *error = flow.manager->error_page();
        QTemporaryDir empty;
        test::HttpsTestServer gone {empty.path().toStdString()};
        const QString down = QStringLiteral("http://127.0.0.1:%1").arg(gone.port());
        gone.stop();
        auto *proxy_field = test::widget_of<QLineEdit>(error, "proxy_field");
        auto *retry_button = test::widget_of<ActionButton>(error, "retry_button");
        proxy_field->setText(down);
        retry_button->click();
        QCOMPARE(flow.manager->current_page(), Page::update);
        QVERIFY(flow.ended_on(Page::error));
        QVERIFY2(flow.panel_text(error).contains(QStringLiteral("The proxy ") + down
                                                 + QStringLiteral(" cannot be reached")),
                 qPrintable(flow.panel_text(error)));
        proxy_field->clear();
        retry_button->click();
        QVERIFY(flow.ended_on(Page::finish));
        QVERIFY(QFileInfo(test::paths().default_install_dir + "/Pictoriva/payload.bin").exists());
    }

    void showing_the_page_again_starts_no_second_run()
    {
        // About two seconds of download: the window is hidden and shown meanwhile.
        sandbox = std::make_unique<test::InstallSandbox>(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME),
                                                         64u << 20);
        test::write_previous_installation("1.0.0", "m1", "b1");
        sandbox->server.script(test::InstallSandbox::APPLICATION_ZIP,
                               {test::Reply::throttled(std::chrono::milliseconds(2))});
        Flow flow;
        flow.start();
        QTRY_VERIFY_WITH_TIMEOUT(
            test::widget_of<VeskHProgressBar>(flow.page, "progressbar")->value() > 0, 30000);
        VeskEngineThread *running = flow.page->updater()->get_current_thread();
        QVERIFY(running);
        flow.window.hide();
        flow.window.show();
        QVERIFY(flow.page->isVisible());
        QCOMPARE(flow.page->updater()->get_current_thread(), running);
        QVERIFY(flow.ended_on(Page::finish));
        QCOMPARE(sandbox->server.hits("/versions.yaml"), 1);
    }

    void home_page_update_card_starts_the_run()
    {
        Flow flow;
        flow.window.navigate(WindowFlow::home);
        flow.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&flow.window));
        test::widget_of<ActionButton>(part_of<pages::HomePage>(flow.window), "update_button")
            ->click();
        QCOMPARE(flow.window.current_flow(), WindowFlow::update);
        QVERIFY(flow.page->isVisible());
        QVERIFY(flow.ended_on(Page::finish));
    }

private:
    std::unique_ptr<test::InstallSandbox> sandbox;
};

QTEST_MAIN(TestUpdateFlow)
#include "tst_update_flow.moc"
