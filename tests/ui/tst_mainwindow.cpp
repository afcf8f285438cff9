// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "install_sandbox.h"
#include "vesk/config/config.h"
#include "vesk/ui/pages/home/home_page.h"
#include "vesk/ui/pages/install/license_page.h"
#include "vesk/ui/pages/install/page_manager.h"
#include "vesk/ui/pages/uninstall/page_manager.h"
#include "vesk/ui/pages/uninstall/uninstall_page.h"
#include "vesk/ui/pages/update/page_manager.h"
#include "vesk/ui/pages/update/update_page.h"
#include "vesk/ui/window/main_window.h"
#include "vesk/ui/window/side_bar.h"
#include "vesk/ui/window/title_bar.h"

#include <QApplication>
#include <QtTest>

using namespace vesk;

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        sandbox
            = std::make_unique<test::InstallSandbox>(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME));
    }

    void command_line_chooses_the_start_flow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("flow");
        const int home = int(StartFlow::Home);
        const int update = int(StartFlow::Update);
        const int uninstall = int(StartFlow::Uninstall);
        QTest::newRow("nothing") << QStringList {"installer"} << home;
        QTest::newRow("update") << QStringList {"installer", "update"} << update;
        QTest::newRow("uninstall") << QStringList {"installer", "uninstall"} << uninstall;
        QTest::newRow("both, update first")
            << QStringList {"installer", "update", "uninstall"} << update;
        QTest::newRow("both, uninstall first")
            << QStringList {"installer", "uninstall", "update"} << update;
        QTest::newRow("wrong case") << QStringList {"installer", "Update", "UNINSTALL"} << home;
        QTest::newRow("dashes") << QStringList {"installer", "--update"} << home;
        QTest::newRow("quiet only") << QStringList {"installer", "/quiet"} << home;
        QTest::newRow("quiet after uninstall")
            << QStringList {"installer", "uninstall", "/quiet"} << uninstall;
        QTest::newRow("program named update") << QStringList {"update"} << home;
        QTest::newRow("empty list") << QStringList {} << home;
    }
    void command_line_chooses_the_start_flow()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, flow);
        QCOMPARE(int(start_flow_for_arguments(arguments)), flow);
    }

    // This process was started with "uninstall update" (see main below).
    void window_follows_its_command_line()
    {
        MainWindow window(nullptr);
        QCOMPARE(window.current_page_index(), 2);
        QVERIFY(window.page_manager_container->current_widget() == window.update_page_container);
    }

    void geometry_is_fixed()
    {
        MainWindow window(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(1200, 685));
        QCOMPARE(window.minimumSize(), QSize(1200, 685));
        QCOMPARE(window.maximumSize(), QSize(1200, 685));
        QCOMPARE(window.sidebar->size(), QSize(342, 685));
        QCOMPARE(window.sidebar->image->size(), QSize(342, 685));
        QCOMPARE(window.sidebar->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(window.side_sep->width(), 1);
        QCOMPARE(window.title_sep->height(), 1);
        QCOMPARE(window.home_container->geometry().left(), 343);
        const QImage pixels = window.grab().toImage();
        QCOMPARE(pixels.pixelColor(342, 400), QColor(VeskColor::SHADE_3));
        QCOMPARE(pixels.pixelColor(343 + 100, window.title_sep->mapTo(&window, QPoint(0, 0)).y()),
                 QColor(VeskColor::SHADE_3));
        QCOMPARE(window.windowTitle(), QStringLiteral("Pictoriva - Application Manager"));
        QCOMPARE(window.titlebar->title->text(), QStringLiteral("Pictoriva"));
        QCOMPARE(window.titlebar->subtitle->text(), QStringLiteral("Application Manager - 1.7.0"));
        // Both title lines centred in the strip.
        const int strip_centre = window.titlebar->width() / 2;
        for (VeskLabel *line : {window.titlebar->title, window.titlebar->subtitle})
            QVERIFY(qAbs(line->geometry().center().x() - strip_centre) <= 1);
    }

    void home_cards_share_the_width_and_lead_to_their_flows()
    {
        MainWindow window(nullptr);
        window.show_home_page();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        HomePage *home = window.home_page_container;
        const int width = home->install_card->width();
        QVERIFY(width > 200);
        QCOMPARE(home->update_card->width(), width);
        QCOMPARE(home->uninstall_card->width(), width);
        for (QPushButton *button :
             {home->install_button, home->update_button, home->uninstall_button})
            QVERIFY(button->isVisible() && button->isEnabled());
        QCOMPARE(home->install_icon->size(), QSize(60, 60));

        home->uninstall_button->click();
        QCOMPARE(window.current_page_index(), 3);
        home->update_button->click();
        QCOMPARE(window.current_page_index(), 2);
        // Install opens the flow on its licence page.
        home->install_button->click();
        QCOMPARE(window.current_page_index(), 1);
        QVERIFY(window.install_page_container->current_widget()
                == window.install_page_container->license_page);
    }

    void uninstall_flow_opens_ready_and_cancel_exits()
    {
        MainWindow window(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.launch_uninstaller();
        QCOMPARE(window.current_page_index(), 3);
        auto *page = window.uninstall_page_container->uninstall_page;
        QVERIFY(page->isVisible());
        QCOMPARE(page->progress_panel->text(), QStringLiteral("Ready to uninstall Pictoriva."));
        QVERIFY(page->uninstall_button->isVisible() && page->cancel_button->isVisible());
        QVERIFY(!page->finished_button->isVisible());
        QCOMPARE(test::exec_until_exit([page] { page->cancel_button->click(); }), 0);
    }

private:
    std::unique_ptr<test::InstallSandbox> sandbox;
};

int main(int argc, char **argv)
{
    // The window reads the application's own argument list.
    std::vector<char *> arguments {argv[0], const_cast<char *>("uninstall"),
                                   const_cast<char *>("update")};
    int count = int(arguments.size());
    QApplication app(count, arguments.data());
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
