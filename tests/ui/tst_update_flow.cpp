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

namespace {

// The window with its update page's engine on a platform that stops nothing; the flow starts
// when the window brings the update flow to the front.
struct Flow
{
    Flow() { page->updater->set_platform(platform); }

    void start()
    {
        window.show();
        window.navigate(WindowFlow::update);
    }
    bool ended_on(QWidget *end_page)
    {
        return QTest::qWaitFor([&] { return manager->current_widget() == end_page; }, 30000);
    }

    MainWindow window {nullptr};
    pages::update::UpdatePageManager *manager = part_of<pages::update::UpdatePageManager>(window);
    pages::update::UpdatePage *page = manager->update_page;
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
        QCOMPARE(flow.page->progress_label->text(), QStringLiteral("Status:"));
        flow.start();
        QVERIFY(flow.ended_on(flow.manager->finish_page));
        QCOMPARE(flow.manager->finish_page->status_panel->text(),
                 QStringLiteral("Pictoriva Updated Successfully!"));
        QCOMPARE(flow.page->progress_label->text(),
                 QStringLiteral("Pictoriva Updated Successfully."));
        // The last download's statistics stay through the extractions that follow it.
        QVERIFY2(flow.page->statistics_label->text().endsWith(QStringLiteral(" MB/s")),
                 qPrintable(flow.page->statistics_label->text()));
        QVERIFY(!flow.page->animation->isVisible());
        QCOMPARE(flow.platform->stopped_programs,
                 std::vector<std::string> {
                     (VeskPath::APP_DEFAULT_INSTALL_DIR + "/Pictoriva/qilm").toStdString()});
        QVERIFY(QFileInfo(VeskPath::APP_DEFAULT_INSTALL_DIR + "/Pictoriva/payload.bin").exists());
        QCOMPARE(
            test::exec_until_exit([&flow] { flow.manager->finish_page->decline_button->click(); }),
            0);
    }

    void up_to_date_installation_says_so_and_still_launches()
    {
        test::write_previous_installation("2.0.1", "m2", "b3");
        Flow flow;
        flow.start();
        QVERIFY(flow.ended_on(flow.manager->finish_page));
        QCOMPARE(flow.manager->finish_page->status_panel->text(),
                 QStringLiteral("Pictoriva is already up-to-date!"));
        QCOMPARE(sandbox->server.hits(test::InstallSandbox::APPLICATION_ZIP), 0);
        QCOMPARE(
            test::exec_until_exit([&flow] { flow.manager->finish_page->accept_button->click(); }),
            0);
    }

    void failed_download_shows_its_line_then_the_error_page()
    {
        sandbox->server.script(test::InstallSandbox::MODELS_ZIP, {test::Reply::status(404)});
        Flow flow;
        flow.start();
        QVERIFY(flow.ended_on(flow.manager->error_page));
        // The update page still holds the line the run ended with.
        QCOMPARE(flow.page->progress_label->text(),
                 QStringLiteral("Error downloading Pictoriva Models."));
        auto *error = flow.manager->error_page;
        QCOMPARE(error->title_label->text(), QStringLiteral("Update Failed"));
        QVERIFY2(error->status_panel->text().startsWith(
                     QStringLiteral("Unable to download Pictoriva Models, please check")),
                 qPrintable(error->status_panel->text()));
        QCOMPARE(test::exec_until_exit([error] { error->accept_button->click(); }), 0);
        QCOMPARE(test::exec_until_exit([error] { error->decline_button->click(); }), 0);
    }

    // Retry on the error page shows the update page again, which runs the update again: here
    // through the proxy typed (a port where nothing listens, which the message names), then,
    // with the field empty, directly to the finish page.
    void retry_runs_the_update_again_through_the_proxy_in_the_field()
    {
        sandbox->server.script(test::InstallSandbox::MODELS_ZIP, {test::Reply::status(404)});
        Flow flow;
        flow.start();
        QVERIFY(flow.ended_on(flow.manager->error_page));
        auto *error = flow.manager->error_page;
        QTemporaryDir empty;
        test::HttpsTestServer gone {empty.path().toStdString()};
        const QString down = QStringLiteral("http://127.0.0.1:%1").arg(gone.port());
        gone.stop();
        error->proxy_field->setText(down);
        error->retry_button->click();
        QCOMPARE(flow.manager->current_widget(), static_cast<QWidget *>(flow.page));
        QVERIFY(flow.ended_on(flow.manager->error_page));
        QVERIFY2(error->status_panel->text().contains(QStringLiteral("The proxy ") + down
                                                      + QStringLiteral(" cannot be reached")),
                 qPrintable(error->status_panel->text()));
        error->proxy_field->clear();
        error->retry_button->click();
        QVERIFY(flow.ended_on(flow.manager->finish_page));
        QVERIFY(QFileInfo(VeskPath::APP_DEFAULT_INSTALL_DIR + "/Pictoriva/payload.bin").exists());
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
        QTRY_VERIFY_WITH_TIMEOUT(flow.page->progressbar->value() > 0, 30000);
        VeskEngineThread *running = flow.page->updater->get_current_thread();
        QVERIFY(running);
        flow.window.hide();
        flow.window.show();
        QVERIFY(flow.page->isVisible());
        QCOMPARE(flow.page->updater->get_current_thread(), running);
        QVERIFY(flow.ended_on(flow.manager->finish_page));
        QCOMPARE(sandbox->server.hits("/versions.yaml"), 1);
    }

    void home_page_update_card_starts_the_run()
    {
        Flow flow;
        flow.window.navigate(WindowFlow::home);
        flow.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&flow.window));
        part_of<pages::HomePage>(flow.window)->update_button->click();
        QCOMPARE(flow.window.current_flow(), WindowFlow::update);
        QVERIFY(flow.page->isVisible());
        QVERIFY(flow.ended_on(flow.manager->finish_page));
    }

private:
    std::unique_ptr<test::InstallSandbox> sandbox;
};

QTEST_MAIN(TestUpdateFlow)
#include "tst_update_flow.moc"
