// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/kit/buttons.h"
#include "vesk/ui/kit/labels.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QtTest>

#include <cmath>

using namespace vesk;

class TestStyles : public QObject
{
    Q_OBJECT

private:
    // WCAG 2's relative luminance and contrast ratio.
    static double luminance(const QColor &color)
    {
        // Converts a gamma-encoded channel in 0..1 to linear light; the three weights below sum to
        // 1, so white gives 1.0 and black 0.0.
        const auto channel = [](double value) {
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
            + 0.0722 * channel(color.blueF());
    }
    static double contrast(const QString &first, const QString &second)
    {
        const double a = luminance(QColor(first));
        const double b = luminance(QColor(second));
        // The lighter luminance goes on top, so argument order does not matter; the ratio runs
        // from 1 for equal colours to 21 for black on white (1.05 / 0.05).
        return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    }

    // The declarations of each rule of a style sheet, by selector.
    static QMap<QString, QMap<QString, QString>> rules(const QString &sheet)
    {
        QMap<QString, QMap<QString, QString>> result;
        // Matches each "selector { declarations }" block; the selector is everything since the
        // previous brace and the body runs to the first closing brace.
        static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
        for (const auto &match : rule.globalMatch(sheet)) {
            // A selector that appears twice shares one map, so a later declaration of the same
            // property replaces the earlier one.
            QMap<QString, QString> &declarations = result[match.captured(1).trimmed()];
            for (const QString &declaration : match.captured(2).split(QLatin1Char(';'))) {
                const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
                // Only pieces with a name before the first colon are kept, which drops the empty
                // piece after the final semicolon; the value is everything after that colon, so
                // "border: 1px solid #fff" keeps "1px solid #fff".
                if (colon > 0)
                    declarations[declaration.left(colon).trimmed()]
                        = declaration.mid(colon + 1).trimmed();
            }
        }
        return result;
    }

    // The colour of a button's face away from its text.
    static QColor face_color(ActionButton &button)
    {
        const QImage image = button.grab().toImage();
        // Four pixels in from the left at mid-height lies on the face, inside any border and clear
        // of the centred text.
        return image.pixelColor(4, image.height() / 2);
    }

private slots:
    void label_styles_resolve_exactly_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("expected");
        // Each row pairs a style constant with its exact expected text.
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
        // An exact string comparison, so spacing and declaration order matter as much as the
        // values.
        QCOMPARE(style, expected);
    }

    void button_padding_is_written_in_shortest_form()
    {
        // Substring checks: the padding must appear as a single value, not as separate per-side
        // values.
        QVERIFY(VeskStyles::ACTION_BUTTON_BLUE.contains(QLatin1String("padding: 0.8em;")));
        QVERIFY(VeskStyles::ACTION_BUTTON.contains(QLatin1String("padding: 0.75em;")));
    }

    // Rendered, so a rule that Qt cannot parse or that is out of order shows up.
    void primary_button_brightens_on_hover_and_press()
    {
        // The button is shown on screen because hover needs a real window under the pointer.
        ActionButton button(QStringLiteral("go"), VeskStyles::ACTION_BUTTON_BLUE);
        button.resize(120, 40);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(face_color(button), QColor(VeskColor::BLUE_1));
        // Moves the pointer to the button's centre; QTRY_VERIFY waits for Qt to register the enter
        // event before the face is sampled.
        QTest::mouseMove(&button, QPoint(60, 20));
        QTRY_VERIFY(button.underMouse());
        QCOMPARE(face_color(button), QColor(VeskColor::BLUE_2));
        // setDown forces the pressed look without a mouse click.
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

    // Text at least 4.5:1 against what it stands on (WCAG 2 AA), focus marks at least 3:1
    // against the face and the page, in every state of both buttons; from the style sheets.
    void buttons_meet_contrast_in_every_state_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("secondary") << VeskStyles::ACTION_BUTTON;
        QTest::newRow("primary") << VeskStyles::ACTION_BUTTON_BLUE;
    }
    void buttons_meet_contrast_in_every_state()
    {
        QFETCH(QString, sheet);
        // The style sheet is parsed into selector → property → value maps, with no rendering.
        const auto all = rules(sheet);
        const auto base = all.value(QStringLiteral("QPushButton"));
        QVERIFY(base.contains(QStringLiteral("color")));
        // Each state starts from the plain QPushButton declarations and lets its own override
        // them, the way a :hover or :pressed rule takes precedence; the empty suffix checks the
        // plain rule itself.
        for (const QString state : {"", ":hover", ":pressed"}) {
            QMap<QString, QString> merged = base;
            const auto own = all.value(QStringLiteral("QPushButton") + state);
            for (auto it = own.begin(); it != own.end(); ++it)
                merged[it.key()] = it.value();
            const double ratio = contrast(merged[QStringLiteral("color")],
                                          merged[QStringLiteral("background-color")]);
            QVERIFY2(ratio >= 4.5,
                     qPrintable(QStringLiteral("text%1: %2:1").arg(state).arg(ratio)));
        }
        // Takes the third space-separated word of the focus border onward, so "2px solid #abcdef"
        // yields the colour; the validity check fails if the border is not written as width,
        // style, colour.
        const QString focus_border = all.value(QStringLiteral("QPushButton:focus"))
                                         .value(QStringLiteral("border"))
                                         .section(QLatin1Char(' '), 2);
        QVERIFY(QColor(focus_border).isValid());
        // The focus mark must stand out both from the button's own face and from the window
        // background SHADE_0.
        for (const QString &ground :
             {base.value(QStringLiteral("background-color")), VeskColor::SHADE_0}) {
            const double ratio = contrast(focus_border, ground);
            QVERIFY2(ratio >= 3.0,
                     qPrintable(QStringLiteral("focus mark on %1: %2:1").arg(ground).arg(ratio)));
        }
    }

    void texts_meet_contrast_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ground");
        // Labels are drawn in SHADE_3 on the window; panels and the licence in their own colour.
        QTest::newRow("label on the window") << VeskColor::SHADE_3 << VeskColor::SHADE_0;
        QTest::newRow("text panel")
            << rules(VeskStyles::TEXTPANEL).value("QLabel").value("color") << VeskColor::SHADE_1;
        QTest::newRow("licence")
            << rules(VeskStyles::MD_TEXT_VIEWER).value("QTextEdit").value("color")
            << VeskColor::SHADE_0;
        QTest::newRow("progress text on the track") << VeskColor::SHADE_3 << VeskColor::SHADE_1;
        QTest::newRow("progress text on the fill") << VeskColor::SHADE_0 << VeskColor::SHADE_3;
        // Proves the check can fail: the old white on the hover blue.
        QTest::newRow("white on BLUE_2 is too faint") << VeskColor::WHITE << VeskColor::BLUE_2;
    }
    void texts_meet_contrast()
    {
        QFETCH(QString, text);
        QFETCH(QString, ground);
        const double ratio = contrast(text, ground);
        // A row tagged "too faint" must fall below 4.5:1, showing the contrast function can reject
        // a pair; every other row must reach it.
        if (QByteArray(QTest::currentDataTag()).endsWith("too faint"))
            QVERIFY(ratio < 4.5);
        else
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio)));
    }

    void text_viewer_scroll_bars_have_no_arrows_and_a_ten_pixel_track()
    {
        VeskMDTextViewer viewer;
        viewer.resize(300, 120);
        // Two hundred lines in a 120-pixel-high viewer force the vertical scroll bar to appear.
        viewer.text_viewer->setPlainText(QString(QStringLiteral("line\n")).repeated(200));
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        QScrollBar *bar = viewer.text_viewer->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->width(), 10);
        // The slider option is filled from the bar's own state, as the bar does when it paints, so
        // the style can be asked where the arrow buttons go.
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
            // An arrow button counts as absent when its rectangle is empty or collapsed to zero in
            // either dimension.
            QVERIFY2(
                arrow.isEmpty() || arrow.height() == 0 || arrow.width() == 0,
                qPrintable(
                    QStringLiteral("arrow button %1x%2").arg(arrow.width()).arg(arrow.height())));
        }
    }
};

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
