// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/labels.h"

#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QtTest>

using namespace vesk;

class TestStyles : public QObject
{
    Q_OBJECT

private:
    // The colour of a button's face away from its text.
    static QColor face_color(ActionButton &button)
    {
        const QImage image = button.grab().toImage();
        return image.pixelColor(4, image.height() / 2);
    }

private slots:
    void label_styles_resolve_exactly_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("expected");
        QTest::newRow("size 0") << VeskStyles::LABEL_SIZE_0
                                << "font-size: 11px; background-color: transparent; color: "
                                   "#1F1926; font-weight: 500;";
        QTest::newRow("size 1") << VeskStyles::LABEL_SIZE_1
                                << "font-size: 13px; background-color: transparent; color: "
                                   "#1F1926; font-weight: 500;";
        QTest::newRow("size 2") << VeskStyles::LABEL_SIZE_2
                                << "font-size: 15px; background-color: transparent; color: "
                                   "#1F1926; font-weight: 700;";
        QTest::newRow("size 3") << VeskStyles::LABEL_SIZE_3
                                << "font-size: 18px; background-color: transparent; color: "
                                   "#1F1926; font-weight: 700;";
        QTest::newRow("window") << VeskStyles::MAINWINDOW << "background-color: #1F1926;";
    }
    void label_styles_resolve_exactly()
    {
        QFETCH(QString, style);
        QFETCH(QString, expected);
        QCOMPARE(style, expected);
    }

    void button_padding_is_written_in_shortest_form()
    {
        QVERIFY(VeskStyles::ACTION_BUTTON_BLUE.contains(QLatin1String("padding: 0.8em;")));
        QVERIFY(VeskStyles::ACTION_BUTTON.contains(QLatin1String("padding: 0.75em;")));
    }

    // Rendered, so a rule that Qt cannot parse or that is out of order shows up.
    void primary_button_brightens_on_hover_and_press()
    {
        ActionButton button(QStringLiteral("go"), VeskStyles::ACTION_BUTTON_BLUE);
        button.resize(120, 40);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(face_color(button), QColor(VeskColor::BLUE_1));
        QTest::mouseMove(&button, QPoint(60, 20));
        QTRY_VERIFY(button.underMouse());
        QCOMPARE(face_color(button), QColor(VeskColor::BLUE_2));
        button.setDown(true);
        QCOMPARE(face_color(button), QColor(VeskColor::BLUE_3));
    }

    void secondary_button_darkens_when_pressed()
    {
        ActionButton button(QStringLiteral("go"));
        button.resize(120, 40);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(face_color(button), QColor(VeskColor::SHADE_1));
        button.setDown(true);
        // Inside the new 1-px border.
        QCOMPARE(face_color(button), QColor(VeskColor::SHADE_0));
    }

    void text_viewer_scroll_bars_have_no_arrows_and_a_ten_pixel_track()
    {
        VeskMDTextViewer viewer;
        viewer.resize(300, 120);
        viewer.text_viewer->setPlainText(QString(QStringLiteral("line\n")).repeated(200));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QScrollBar *bar = viewer.text_viewer->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->width(), 10);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.pageStep = bar->pageStep();
        for (auto control : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
            const QRect arrow
                = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, control, bar);
            QVERIFY2(
                arrow.isEmpty() || arrow.height() == 0 || arrow.width() == 0,
                qPrintable(
                    QStringLiteral("arrow button %1x%2").arg(arrow.width()).arg(arrow.height())));
        }
    }
};

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
