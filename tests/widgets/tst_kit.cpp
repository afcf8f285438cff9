// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "support/https_server.h"
#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/kit/accessibility.h"
#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/icons.h"
#include "vesk/ui/kit/labels.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>

using namespace vesk;

namespace {

// A black disc on transparent ground, like the kit's glyphs.
QPixmap glyph(int size = 32)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(4, 4, size - 8, size - 8);
    return pixmap;
}

// The viewer trusts the test servers' CA.
void trust_test_ca(VeskMDTextViewer &viewer)
{
    viewer.set_connection(QString::fromStdString(test::TestCertificates::get().ca_file), {});
}

// Starts a fetch and waits for its outcome; nullopt when none came.
std::optional<bool> fetch(VeskMDTextViewer &viewer, const QString &url)
{
    QSignalSpy finished(&viewer, &VeskMDTextViewer::load_finished_signal);
    viewer.load_md_url(url);
    if (!finished.wait(30000))
        return std::nullopt;
    return finished.takeFirst().at(0).toBool();
}

QStringList colour_declarations(const QString &style)
{
    QStringList found;
    for (const QString &piece : style.split(QLatin1Char(';')))
        if (piece.trimmed().startsWith(QLatin1String("color")))
            found << piece.trimmed();
    return found;
}

} // namespace

class TestKit : public QObject
{
    Q_OBJECT

private slots:
    void label_takes_its_own_colour_and_keeps_the_rest()
    {
        VeskLabel label(QStringLiteral("x"), VeskStyles::LABEL_SIZE_0, VeskColor::SHADE_3);
        const QString style = label.label->styleSheet();
        QCOMPARE(colour_declarations(style), QStringList {QStringLiteral("color: #B9A1D6")});
        QVERIFY(style.contains(QLatin1String("background-color: transparent")));
        QVERIFY(style.contains(QLatin1String("font-size: 11px")));
        QVERIFY(style.contains(QLatin1String("font-weight: 500")));

        label.update_color(VeskColor::RED_1);
        QCOMPARE(colour_declarations(label.label->styleSheet()),
                 QStringList {QStringLiteral("color: #cf0c30")});
        QVERIFY(label.label->styleSheet().contains(QLatin1String("background-color: transparent")));
    }

    void label_colour_reaches_the_pixels()
    {
        VeskLabel label(QStringLiteral("MMMM"), VeskStyles::LABEL_SIZE_3,
                        QStringLiteral("#00ff00"));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        const QImage image = label.label->grab().toImage();
        bool found_green = false;
        for (int y = 0; y < image.height() && !found_green; ++y)
            for (int x = 0; x < image.width() && !found_green; ++x) {
                const QColor c = image.pixelColor(x, y);
                found_green = c.green() > 200 && c.red() < 60 && c.blue() < 60;
            }
        QVERIFY(found_green);
    }

    void update_color_without_a_colour_declaration_adds_none()
    {
        VeskLabel label(QStringLiteral("x"), QStringLiteral("font-size: 11px;"));
        QVERIFY(colour_declarations(label.label->styleSheet()).isEmpty());
        label.update_color(VeskColor::WHITE);
        QVERIFY(colour_declarations(label.label->styleSheet()).isEmpty());
        QVERIFY(label.label->styleSheet().contains(QLatin1String("font-size: 11px")));
    }

    void button_title_case_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower") << "accept"
                               << "Accept";
        QTest::newRow("capitals keep only initials") << "INSTALL NOW"
                                                     << "Install Now";
        QTest::newRow("after apostrophe") << "don't"
                                          << "Don'T";
        QTest::newRow("after digit and dash") << "v2beta re-run"
                                              << "V2Beta Re-Run";
        QTest::newRow("empty") << ""
                               << "";
    }
    void button_title_case()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ActionButton(text).text(), expected);
        QCOMPARE(ActionButton(text, {}, false).text(), text);
    }

    // The gap before the text is part of the icon: the text, which screen readers read as the
    // button's name, stays the bare label.
    void button_icon_keeps_the_text_bare_and_is_one_text_line_tall()
    {
        ActionButton button(QStringLiteral("accept"));
        QVERIFY(!button.has_icon);
        button.set_icon(glyph());
        QVERIFY(button.has_icon);
        button.set_icon(glyph());
        QCOMPARE(button.text(), QStringLiteral("Accept"));
        button.resize(200, 60);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QFontMetrics metrics(button.font());
        const int line = metrics.height();
        QCOMPARE(button.iconSize(),
                 QSize(line + metrics.horizontalAdvance(QLatin1Char(' ')), line));
        // The glyph at the left of the icon, the gap after it empty.
        const QImage icon = button.icon().pixmap(button.iconSize()).toImage();
        QVERIFY(icon.pixelColor(line / 2, line / 2).alpha() > 0);
        QCOMPARE(icon.pixelColor(icon.width() - 1, line / 2).alpha(), 0);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&button);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Accept"));
    }

    // Return and Enter press the focused button as Space does; a modifier or a repeat does not.
    void button_answers_return_enter_and_space_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
        QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
    }
    void button_answers_return_enter_and_space()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, clicks);
        ActionButton button(QStringLiteral("go"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &QPushButton::clicked);
        QTest::keyClick(&button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (clicks > 0)
            QTRY_COMPARE(clicked.count(), clicks);
        QTest::qWait(300); // longer than animateClick's press
        QCOMPARE(clicked.count(), clicks);
    }

    // Escape presses the first of the page's buttons that is visible, from any widget inside.
    void escape_presses_the_first_visible_button()
    {
        VContainer page;
        auto *cancel = new ActionButton(QStringLiteral("cancel"));
        auto *decline = new ActionButton(QStringLiteral("decline"));
        auto *other = new ActionButton(QStringLiteral("other"));
        for (auto *button : {cancel, decline, other})
            page.layout()->addWidget(button);
        set_escape_buttons(&page, {cancel, decline});
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy cancelled(cancel, &QPushButton::clicked);
        QSignalSpy declined(decline, &QPushButton::clicked);
        other->setFocus();
        QTest::keyClick(other, Qt::Key_Escape);
        QTRY_COMPARE(cancelled.count(), 1);
        cancel->hide();
        QTest::keyClick(other, Qt::Key_Escape);
        QTRY_COMPARE(declined.count(), 1);
        QCOMPARE(cancelled.count(), 1);
    }

    // The licence viewer is read with the keyboard and shows where the focus is.
    void text_viewer_takes_the_focus_visibly_and_lets_it_go()
    {
        VContainer page;
        auto *viewer
            = new VeskMDTextViewer(QMargins(), 10, VeskColor::SHADE_0, VeskColor::SHADE_2, 1);
        auto *after = new ActionButton(QStringLiteral("after"));
        page.layout()->addWidget(viewer);
        page.layout()->addWidget(after);
        page.resize(300, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        after->setFocus();
        QTRY_VERIFY(after->hasFocus());
        QCOMPARE(viewer->current_border_color(), std::optional<QString>(VeskColor::SHADE_2));
        viewer->text_viewer->setFocus();
        QTRY_VERIFY(viewer->text_viewer->hasFocus());
        QCOMPARE(viewer->current_border_color(), std::optional<QString>(VeskColor::SHADE_3));
        QTest::keyClick(viewer->text_viewer, Qt::Key_Tab);
        QTRY_VERIFY(after->hasFocus());
        QCOMPARE(viewer->current_border_color(), std::optional<QString>(VeskColor::SHADE_2));
    }

    // A status line is a status bar to assistive technology, named by its text.
    void status_line_is_a_status_bar_named_by_its_text()
    {
        VeskLabel label(QStringLiteral("Current:"));
        mark_status_line(label.label);
        label.setText(QStringLiteral("Downloading"));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label.label);
        QCOMPARE(accessible->role(), QAccessible::StatusBar);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Downloading"));
        VeskLabel plain(QStringLiteral("Total:"));
        QCOMPARE(QAccessible::queryAccessibleInterface(plain.label)->role(),
                 QAccessible::StaticText);
    }

    void icon_tint_keeps_alpha()
    {
        Icon plain(glyph());
        QCOMPARE(plain.image.toImage().pixelColor(16, 16), QColor(Qt::black));

        Icon tinted(glyph(), QStringLiteral("#0073ad"));
        const QImage image = tinted.image.toImage();
        QCOMPARE(image.pixelColor(16, 16), QColor(QStringLiteral("#0073ad")));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.size(), QSize(32, 32));
    }

    void icon_without_size_stays_empty()
    {
        HContainer holder;
        auto *icon = new Icon(glyph(64));
        holder.layout()->addWidget(icon);
        holder.resize(300, 300);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        QCOMPARE(icon->size(), QSize(0, 0));

        icon->setFixedSize(40, 40);
        QTRY_COMPARE(icon->size(), QSize(40, 40));
    }

    void icon_missing_file_shows_nothing()
    {
        Icon icon(QStringLiteral("/nonexistent/picture.png"), VeskColor::WHITE);
        QVERIFY(icon.image.isNull());
    }

    void rounded_box_border_data()
    {
        QTest::addColumn<int>("thickness");
        QTest::addColumn<QString>("edge");
        QTest::newRow("thickness 0: no border, fill to the edge") << 0 << "#30273B";
        QTest::newRow("thickness 2: border inside the edge") << 2 << "#ff0000";
    }
    void rounded_box_border()
    {
        QFETCH(int, thickness);
        QFETCH(QString, edge);
        VRoundedRectContainer box(VeskColor::SHADE_1, 0, {}, 0, QStringLiteral("#ff0000"),
                                  thickness);
        box.resize(100, 60);
        const QImage image = box.grab().toImage();
        // Left edge, half-way down: the first column for the fill, the pen's column otherwise.
        QCOMPARE(image.pixelColor(qMax(thickness, 0), 30), QColor(edge));
        QCOMPARE(image.pixelColor(50, 30), QColor(VeskColor::SHADE_1));
    }

    void hover_with_only_an_enter_border_colour()
    {
        VRoundedRectContainer box(VeskColor::SHADE_1, 0, {}, 0, QStringLiteral("#ff0000"), 2,
                                  std::nullopt, QStringLiteral("#00ff00"));
        box.resize(100, 60);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&box, &enter);
        QCOMPARE(box.current_color(), VeskColor::SHADE_1);
        QCOMPARE(box.current_border_color(), std::optional<QString>(QStringLiteral("#00ff00")));
        QCOMPARE(box.grab().toImage().pixelColor(2, 30), QColor(QStringLiteral("#00ff00")));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&box, &leave);
        QCOMPARE(box.current_border_color(), std::optional<QString>(QStringLiteral("#ff0000")));
    }

    void hover_without_enter_colours_changes_nothing()
    {
        VRoundedRectContainer box(VeskColor::SHADE_1);
        box.set_color(VeskColor::SHADE_2);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&box, &enter);
        QCOMPARE(box.current_color(), VeskColor::SHADE_2);
        QVERIFY(!box.current_border_color());
    }

    void markdown_viewer_fetch()
    {
        QTemporaryDir root;
        {
            std::ofstream file(root.filePath(QStringLiteral("licence.md")).toStdString());
            file << "# Licence Terms\n\nYou may **use** it.\n";
        }
        test::HttpsTestServer server(root.path().toStdString());
        const QString url = QString::fromStdString(server.base_url()) + "/licence.md";

        VeskMDTextViewer viewer;
        trust_test_ca(viewer);
        QCOMPARE(fetch(viewer, url), std::optional<bool>(true));
        QCOMPARE(viewer.text_viewer->toPlainText(),
                 QStringLiteral("Licence Terms\nYou may use it."));

        server.script("/licence.md", {test::Reply::status(404)});
        QCOMPARE(fetch(viewer, url), std::optional<bool>(false));
        QCOMPARE(viewer.text_viewer->toPlainText(), VeskMDTextViewer::FETCH_FAILED_TEXT);

        // Retried statuses end as failures too, not as the error page's body.
        server.script("/licence.md",
                      {test::Reply::status(503), test::Reply::status(503), test::Reply::status(503),
                       test::Reply::status(503)});
        QCOMPARE(fetch(viewer, url), std::optional<bool>(false));
        QCOMPARE(viewer.text_viewer->toPlainText(), VeskMDTextViewer::FETCH_FAILED_TEXT);

        // A licence text over the limit, announced or endless, is refused with its reason.
        for (const test::Reply &reply :
             {test::Reply::body(std::string(1024 * 1024 + 1, 'x')), test::Reply::endless()}) {
            server.script("/licence.md", {reply});
            QCOMPARE(fetch(viewer, url), std::optional<bool>(false));
            QCOMPARE(viewer.text_viewer->toPlainText(), VeskMDTextViewer::FETCH_FAILED_TEXT);
        }
    }

    // Copies on mirrors: one that answers with an error or is not there at all passes to the
    // next; the failure text shows only when none has the file.
    void markdown_viewer_fetch_from_mirrors()
    {
        QTemporaryDir root;
        {
            std::ofstream file(root.filePath(QStringLiteral("licence.md")).toStdString());
            file << "Terms";
        }
        test::HttpsTestServer primary(root.path().toStdString());
        test::HttpsTestServer mirror(root.path().toStdString());
        const QString primary_url = QString::fromStdString(primary.base_url()) + "/licence.md";
        const QString mirror_url = QString::fromStdString(mirror.base_url()) + "/licence.md";
        QString nowhere; // a server that has gone: nothing listens on its port
        {
            test::HttpsTestServer gone(root.path().toStdString());
            nowhere = QString::fromStdString(gone.base_url()) + "/licence.md";
        }

        VeskMDTextViewer viewer;
        trust_test_ca(viewer);
        QSignalSpy finished(&viewer, &VeskMDTextViewer::load_finished_signal);
        primary.script("/licence.md", {test::Reply::status(404)});
        viewer.load_md_urls({primary_url, nowhere, mirror_url});
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QCOMPARE(viewer.text_viewer->toPlainText(), QStringLiteral("Terms"));
        QCOMPARE(primary.hits("/licence.md"), 1);
        QCOMPARE(mirror.hits("/licence.md"), 1);

        mirror.script("/licence.md", {test::Reply::status(404)});
        viewer.load_md_urls({nowhere, mirror_url});
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QCOMPARE(viewer.text_viewer->toPlainText(), VeskMDTextViewer::FETCH_FAILED_TEXT);
    }

    // The fetch waits on a thread of its own: against a server that accepted the request and
    // says nothing, the GUI thread's timers keep firing and the text shown before stays; a new
    // fetch abandons the waiting one, whose result never appears; a viewer destroyed while its
    // fetch waits goes at once.
    void markdown_viewer_waits_off_the_gui_thread()
    {
        QTemporaryDir root;
        {
            std::ofstream file(root.filePath(QStringLiteral("licence.md")).toStdString());
            file << "Terms";
        }
        test::HttpsTestServer server(root.path().toStdString());
        const QString url = QString::fromStdString(server.base_url()) + "/licence.md";
        const auto stall = test::Reply::stall_before_headers(std::chrono::minutes(10));

        auto viewer = std::make_unique<VeskMDTextViewer>();
        trust_test_ca(*viewer);
        QSignalSpy finished(viewer.get(), &VeskMDTextViewer::load_finished_signal);
        viewer->setText(QStringLiteral("Fetching"));
        server.script("/licence.md", {stall});
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        viewer->load_md_url(url);
        QVERIFY(viewer->is_loading());
        QTRY_COMPARE_WITH_TIMEOUT(server.hits("/licence.md"), 1, 10000);
        const int ticks_at_request = ticks;
        QTest::qWait(1000);
        // About 100 ticks on an idle machine; a blocked GUI thread gets none.
        QVERIFY2(ticks - ticks_at_request >= 20, qPrintable(QString::number(ticks)));
        QCOMPARE(viewer->text_viewer->toPlainText(), QStringLiteral("Fetching"));
        QCOMPARE(finished.count(), 0);

        viewer->load_md_url(url); // the script is used up: the file
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        QCOMPARE(viewer->text_viewer->toPlainText(), QStringLiteral("Terms"));
        QTest::qWait(200);
        QCOMPARE(finished.count(), 0);

        server.script("/licence.md", {stall});
        viewer->load_md_url(url);
        QTRY_COMPARE_WITH_TIMEOUT(server.hits("/licence.md"), 3, 10000);
        QElapsedTimer destruction;
        destruction.start();
        viewer.reset();
        // The server would hold the request for ten minutes.
        QVERIFY2(destruction.elapsed() < 5000, qPrintable(QString::number(destruction.elapsed())));
    }

    void stacked_container_switches_pages()
    {
        SContainer stack;
        auto *first = new QWidget;
        auto *second = new QWidget;
        stack.layout()->addWidget(first);
        stack.layout()->addWidget(second);
        stack.show_widget(second);
        QCOMPARE(stack.current_widget(), second);
        stack.show_widget(first);
        QCOMPARE(stack.current_widget(), first);
    }
};

QTEST_MAIN(TestKit)
#include "tst_kit.moc"
