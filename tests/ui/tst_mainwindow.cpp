// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "install_sandbox.h"
#include "vesk/config/config.h"
#include "vesk/ui/kit/separators.h"
#include "vesk/ui/pages/home/home_page.h"
#include "vesk/ui/pages/install/error_page.h"
#include "vesk/ui/pages/install/install_page.h"
#include "vesk/ui/pages/install/license_page.h"
#include "vesk/ui/pages/install/page_manager.h"
#include "vesk/ui/pages/uninstall/page_manager.h"
#include "vesk/ui/pages/uninstall/uninstall_page.h"
#include "vesk/ui/pages/update/page_manager.h"
#include "vesk/ui/pages/update/update_page.h"
#include "vesk/ui/window/main_window.h"
#include "vesk/ui/window/page_viewport.h"
#include "vesk/ui/window/side_bar.h"
#include "vesk/ui/window/title_bar.h"

#include <QApplication>
#include <QScrollBar>
#include <QtTest>

using namespace vesk;
using test::part_of;

// Each test function builds its own MainWindow. This file's main gives the QApplication the
// arguments uninstall and update, so a window here starts on the update flow unless the test
// navigates away.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Created before any test function builds a window and kept in a member for all of them.
        sandbox
            = std::make_unique<test::InstallSandbox>(QStringLiteral(PICTORIVA_SOURCE_VESK_HOME));
    }

    // Each row pairs an argument list with the expected start flow; the first entry is the program
    // name and is never read as a flow word. Only exact lowercase words count, and update wins
    // over uninstall in either order. Other arguments such as /quiet are ignored, and an empty
    // list falls back to home.
    void command_line_chooses_the_start_flow_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("flow");
        // Flows are stored as int, so the column is a plain int and the comparison below casts the
        // result the same way.
        const int home = int(WindowFlow::home);
        const int update = int(WindowFlow::update);
        const int uninstall = int(WindowFlow::uninstall);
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
        // The process arguments are uninstall then update, as in the row where uninstall comes
        // first, so the window starts on update.
        MainWindow window(nullptr, current_configuration());
        QCOMPARE(window.current_flow(), WindowFlow::update);
        // Without showing the window: a shown update page starts its run.
        QVERIFY(part_of<pages::update::UpdatePageManager>(window)->isVisibleTo(&window));
        // isVisibleTo is checked against the unshown window: the update manager is the part set
        // visible, and the home page is not.
        QVERIFY(!part_of<pages::HomePage>(window)->isVisibleTo(&window));
    }

    void geometry_is_fixed()
    {
        MainWindow window(nullptr, current_configuration());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), QSize(1200, 685));
        QCOMPARE(window.minimumSize(), QSize(1200, 685));
        QCOMPARE(window.maximumSize(), QSize(1200, 685));
        SideBar *sidebar = part_of<SideBar>(window);
        // The banner fills the whole 342 × 685 column at the top left. The 1-pixel side separator
        // follows at x 342, which is why the flow column starts at 343.
        QCOMPARE(sidebar->size(), QSize(342, 685));
        QCOMPARE(sidebar->image->size(), QSize(342, 685));
        QCOMPARE(sidebar->geometry().topLeft(), QPoint(0, 0));
        auto *title_separator = part_of<HSeparator>(window, QStringLiteral("title_separator"));
        QCOMPARE(part_of<VSeparator>(window, QStringLiteral("side_separator"))->width(), 1);
        QCOMPARE(title_separator->height(), 1);
        QCOMPARE(part_of<QWidget>(window, QStringLiteral("flow_column"))->geometry().left(), 343);
        // A grab of the rendered window checks separator colours. x 342 is the side separator's
        // column, and x 343 + 100 lies inside the flow column at the title separator's row, mapped
        // into window coordinates.
        const QImage pixels = window.grab().toImage();
        QCOMPARE(pixels.pixelColor(342, 400), QColor(VeskColor::SHADE_3));
        QCOMPARE(pixels.pixelColor(343 + 100, title_separator->mapTo(&window, QPoint(0, 0)).y()),
                 QColor(VeskColor::SHADE_3));
        QCOMPARE(window.windowTitle(), QStringLiteral("Pictoriva - Application Manager"));
        TitleBar *titlebar = part_of<TitleBar>(window);
        QCOMPARE(titlebar->title->text(), QStringLiteral("Pictoriva"));
        QCOMPARE(titlebar->subtitle->text(), QStringLiteral("Application Manager - 1.7.0"));
        // Both title lines centred in the strip.
        const int strip_centre = titlebar->width() / 2;
        // Up to 1 pixel of difference is allowed, for integer centring of each label.
        for (VeskLabel *line : {titlebar->title, titlebar->subtitle})
            QVERIFY(qAbs(line->geometry().center().x() - strip_centre) <= 1);
    }

    // The designed size wherever it fits; on a smaller screen the window takes the room there
    // is, and the banner gives way first: it narrows while the pages keep their designed width,
    // and goes where less than a quarter of the designed height would be left of it.
    void window_size_for_the_screen_data()
    {
        // Each row gives the screen room, the expected window size and the expected banner width.
        // The rows agree with the banner scaling with height, 342 × 649 / 685 giving 324 and 342 ×
        // 617 / 685 giving 308, and capped by what is left beside the other 858 pixels, as in 1093
        // − 858 = 235.
        QTest::addColumn<QSize>("room");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("side_bar");
        QTest::newRow("1600 x 900") << QSize(1600, 900) << QSize(1200, 685) << 342;
        QTest::newRow("exactly the designed size") << QSize(1200, 685) << QSize(1200, 685) << 342;
        QTest::newRow("1366 x 768 at 100 %, taskbar and frame")
            << QSize(1350, 649) << QSize(1200, 649) << 324;
        QTest::newRow("1366 x 768 at 125 %") << QSize(1093, 551) << QSize(1093, 551) << 235;
        QTest::newRow("1920 x 1080 at 150 %") << QSize(1280, 617) << QSize(1200, 617) << 308;
        QTest::newRow("1920 x 1080 at 200 %") << QSize(960, 469) << QSize(960, 469) << 0;
        // At 858 plus the minimum, the banner keeps exactly the minimum width. One pixel less
        // removes it entirely instead of narrowing it further.
        QTest::newRow("banner just wide enough")
            << QSize(858 + MainWindow::MIN_SIDE_BAR_WIDTH, 685)
            << QSize(858 + MainWindow::MIN_SIDE_BAR_WIDTH, 685) << MainWindow::MIN_SIDE_BAR_WIDTH;
        QTest::newRow("banner one pixel short")
            << QSize(857 + MainWindow::MIN_SIDE_BAR_WIDTH, 685)
            << QSize(857 + MainWindow::MIN_SIDE_BAR_WIDTH, 685) << 0;
        // An empty QSize falls back to the designed size and banner.
        QTest::newRow("no screen") << QSize() << QSize(1200, 685) << 342;
    }
    void window_size_for_the_screen()
    {
        QFETCH(QSize, room);
        QFETCH(QSize, window);
        QFETCH(int, side_bar);
        QCOMPARE(window_size_for_room(room), window);
        // The banner width is derived from the chosen window size, not from the room.
        QCOMPARE(side_bar_width_for(window), side_bar);
    }

    // In a window smaller than a page needs, that page scrolls and each of its buttons can be
    // brought into sight; a page that fits does not scroll, however tall the others are.
    void small_window_scrolls_only_the_page_that_needs_it()
    {
        MainWindow window(nullptr, current_configuration());
        window.navigate(WindowFlow::home);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A width of 700 is below the 858 the pages and separator take, so the banner and side
        // separator are hidden. QTRY waits because the resize reaches the shown window
        // asynchronously.
        window.apply_size(QSize(700, 420));
        auto *viewport = part_of<PageViewport>(window);
        QTRY_COMPARE(window.size(), QSize(700, 420));
        QVERIFY(!part_of<SideBar>(window)->isVisible());
        QVERIFY(!part_of<VSeparator>(window, QStringLiteral("side_separator"))->isVisible());
        // The home page is stretched to the viewport's size, so there is no vertical scroll range.
        QTRY_COMPARE(viewport->widget()->size(), viewport->viewport()->size());
        QCOMPARE(viewport->verticalScrollBar()->maximum(), 0);

        window.navigate(WindowFlow::install);
        auto *install = part_of<pages::install::InstallPageManager>(window);
        // The long message wraps in the narrow window and makes the error page taller than the
        // viewport.
        install->show_error_page(
            QStringLiteral("A message long enough to wrap onto more lines than "
                           "this narrow window leaves room for, so that the "
                           "page is taller than the window."));
        QTRY_VERIFY(viewport->verticalScrollBar()->maximum() > 0);
        QVERIFY(viewport->widget()->height() > viewport->viewport()->height());
        // Width still matches the viewport, so only vertical scrolling is ever needed.
        QCOMPARE(viewport->widget()->width(), viewport->viewport()->width());
        QWidget *exit = test::widget_of<ActionButton>(install->error_page(), "exit_button");
        // After scrolling to the Exit button, its rectangle in viewport coordinates must lie
        // wholly within the visible area.
        viewport->ensureWidgetVisible(exit);
        const QRect shown(QPoint(0, 0), viewport->viewport()->size());
        QTRY_VERIFY(
            shown.contains(QRect(exit->mapTo(viewport->viewport(), QPoint(0, 0)), exit->size())));

        // Returning home brings the scroll range back to 0: the error page's height does not stay
        // with the viewport.
        window.navigate(WindowFlow::home);
        QTRY_COMPARE(viewport->verticalScrollBar()->maximum(), 0);
        QCOMPARE(viewport->widget()->size(), viewport->viewport()->size());
    }

    // A banner column of another shape shows the banner's middle part, not the banner squeezed;
    // at the designed size it shows the picture itself.
    void banner_keeps_its_shape()
    {
        MainWindow window(nullptr, current_configuration());
        SideBar *sidebar = part_of<SideBar>(window);
        // At the designed size the label shows the loaded image itself, as the matching cacheKey
        // shows.
        QCOMPARE(sidebar->image->pixmap().cacheKey(), sidebar->image->image.cacheKey());
        // The size 235 × 551 is the banner of the 1366 × 768 at 125 % row.
        sidebar->set_banner_size(QSize(235, 551));
        const QSize shown = sidebar->image->pixmap().size();
        // The shown pixmap keeps the source image's full height and is cut to the column's ratio,
        // within 0.005 of 235 / 551, instead of being scaled to fit.
        QCOMPARE(shown.height(), sidebar->image->image.height());
        QVERIFY(qAbs(double(shown.width()) / shown.height() - 235.0 / 551.0) < 0.005);
        QCOMPARE(sidebar->image->size(), QSize(235, 551));
    }

    void home_cards_share_the_width_and_lead_to_their_flows()
    {
        MainWindow window(nullptr, current_configuration());
        window.navigate(WindowFlow::home);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *home = part_of<pages::HomePage>(window);
        const auto card = [home](const char *name) {
            return test::widget_of<VRoundedRectContainer>(home, name);
        };
        const auto button = [home](const char *name) {
            return test::widget_of<ActionButton>(home, name);
        };
        // Requiring more than 200 pixels keeps the equal-width checks from passing with three
        // collapsed cards.
        const int width = card("install_card")->width();
        QVERIFY(width > 200);
        QCOMPARE(card("update_card")->width(), width);
        QCOMPARE(card("uninstall_card")->width(), width);
        for (const char *name : {"install_button", "update_button", "uninstall_button"})
            QVERIFY(button(name)->isVisible() && button(name)->isEnabled());
        QCOMPARE(test::widget_of<Icon>(home, "install_icon")->size(), QSize(60, 60));

        // Each click switches current_flow, whichever flow was current before.
        button("uninstall_button")->click();
        QCOMPARE(window.current_flow(), WindowFlow::uninstall);
        button("update_button")->click();
        QCOMPARE(window.current_flow(), WindowFlow::update);
        // Install opens the flow on its licence page.
        button("install_button")->click();
        QCOMPARE(window.current_flow(), WindowFlow::install);
        auto *install = part_of<pages::install::InstallPageManager>(window);
        QCOMPARE(install->current_page(), pages::install::InstallPageManager::Page::license);
    }

    void uninstall_flow_opens_ready_and_cancel_exits()
    {
        MainWindow window(nullptr, current_configuration());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window starts on the update flow of the process arguments and is moved to uninstall
        // after being shown.
        window.navigate(WindowFlow::uninstall);
        QCOMPARE(window.current_flow(), WindowFlow::uninstall);
        auto *page = part_of<pages::uninstall::UninstallPageManager>(window)->uninstall_page();
        const auto button = [page](const char *name) {
            return test::widget_of<ActionButton>(page, name);
        };
        QVERIFY(page->isVisible());
        // Before any run the panel shows the ready text and offers Uninstall and Cancel, with
        // Finish hidden.
        QCOMPARE(test::widget_of<VeskTextPanel>(page, "progress_panel")->text(),
                 QStringLiteral("Ready to uninstall Pictoriva."));
        QVERIFY(button("uninstall_button")->isVisible() && button("cancel_button")->isVisible());
        QVERIFY(!button("finished_button")->isVisible());
        // exec_until_exit performs the click and returns the application's exit code. Cancel must
        // end the application with code 0.
        QCOMPARE(test::exec_until_exit([&] { button("cancel_button")->click(); }), 0);
    }

    // The keyboard on the install page: the focus starts on Install, Tab goes Browse, Cancel,
    // Install in reading order, and when Install goes with the start of the run the focus goes
    // to Cancel, not to nothing; Escape is Cancel.
    void install_page_keyboard_order_and_focus()
    {
        MainWindow window(nullptr, current_configuration());
        window.navigate(WindowFlow::home); // not the update flow of this process's arguments
        window.show();
        // Keyboard focus is only given within the active window, so the window is activated and
        // awaited before any focus check.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *home = part_of<pages::HomePage>(window);
        // On home, the focus starts on the install card's button.
        QTRY_COMPARE(QApplication::focusWidget(),
                     test::widget_of<ActionButton>(home, "install_button"));
        auto *manager = part_of<pages::install::InstallPageManager>(window);
        window.navigate(WindowFlow::install);
        manager->show_install_page();
        auto *page = manager->install_page();
        auto *install = test::widget_of<ActionButton>(page, "install_button");
        auto *cancel = test::widget_of<ActionButton>(page, "cancel_button");
        QTRY_COMPARE(QApplication::focusWidget(), install);
        // Tab from Install visits Browse, then Cancel, then wraps back to Install.
        QWidget *expected[]
            = {test::widget_of<ActionButton>(page, "browse_button"), cancel, install};
        for (QWidget *next : expected) {
            // Each Tab is sent to whichever widget holds the focus now, so a wrong step in the
            // order fails at that step.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), next);
        }
        // Return on Install starts the run, which hides the Install button. The focus must then
        // land on Cancel.
        QTest::keyClick(install, Qt::Key_Return);
        QTRY_VERIFY(install->isHidden());
        QCOMPARE(QApplication::focusWidget(), cancel);
        // Escape cancels the run and ends the application.
        QCOMPARE(test::exec_until_exit([cancel] { QTest::keyClick(cancel, Qt::Key_Escape); }), 0);
    }

private:
    std::unique_ptr<test::InstallSandbox> sandbox;
};

// A custom main replaces QTEST_MAIN so the QApplication is built with a set argument list. QTest
// still receives the real argc and argv for its own options.
int main(int argc, char **argv)
{
    // The window reads the application's own argument list.
    std::vector<char *> arguments {argv[0], const_cast<char *>("uninstall"),
                                   const_cast<char *>("update")};
    // QApplication keeps the count and the argument array by reference, so both live in main for
    // as long as app does.
    int count = int(arguments.size());
    QApplication app(count, arguments.data());
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
