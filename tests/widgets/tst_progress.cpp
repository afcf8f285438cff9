// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/progress_bar.h"
#include "vesk/ui/kit/spinner.h"

#include <QAccessible>
#include <QtTest>

using namespace vesk;

namespace {

// Distinct colours so the test can tell the parts apart.
const QString background = QStringLiteral("#000000");
// count_text_pixels relies on these being pure channels: red text has red above 128 and green
// below 64, green text the reverse, while the black background and the blue fill pass neither
// test.
const QString fill = QStringLiteral("#0000ff");
const QString text_low = QStringLiteral("#ff0000");
const QString text_high = QStringLiteral("#00ff00");

// Pixel counts for the two text colours: low for text_low (red), high for text_high (green).
struct TextPixels
{
    int low = 0;
    int high = 0;
};

// Scans every pixel of the grabbed image and classifies it by its red and green channels alone; a
// pixel can match at most one of the two tests, and blended edge pixels may match neither, so
// callers compare against thresholds rather than exact counts.
TextPixels count_text_pixels(const QImage &image)
{
    TextPixels counted;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 128 && c.green() < 64)
                ++counted.low;
            if (c.green() > 128 && c.red() < 64)
                ++counted.high;
        }
    return counted;
}

} // namespace

class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the value passed to update_bar and the value the bar must report after
    // clamping into 0..100: 150 gives 100, -5 gives 0, and 37 is kept.
    void bar_clamps_and_paints_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("shown");
        QTest::newRow("above") << 150 << 100;
        QTest::newRow("below") << -5 << 0;
        QTest::newRow("inside") << 37 << 37;
    }
    void bar_clamps_and_paints()
    {
        QFETCH(int, asked);
        QFETCH(int, shown);
        // The test expects getAnimatedValue to equal the clamped value straight after update_bar,
        // so with these arguments the fill is drawn at once, with no glide to wait for.
        VeskHProgressBar bar(background, fill, text_low, text_high, 0, 0);
        bar.resize(200, 40);
        bar.update_bar(asked);
        QCOMPARE(bar.value(), shown);
        QCOMPARE(bar.getAnimatedValue(), double(shown));
        // grab renders the widget into a pixmap without showing it, so its pixels can be checked
        // directly.
        const QImage image = bar.grab().toImage();
        // Near both ends, away from the centred percentage.
        QCOMPARE(image.pixelColor(2, 20), QColor(shown > 0 ? fill : background));
        // Column 2 of 200 is filled as soon as the value is above zero, column 197 only when the
        // bar is full; 37 therefore gives fill on the left and background on the right.
        QCOMPARE(image.pixelColor(197, 20), QColor(shown == 100 ? fill : background));
    }

    // The text colour switches exactly at 50: 49 must use text_low and 50 text_high.
    void text_colour_switches_at_fifty_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("high");
        QTest::newRow("49") << 49 << false;
        QTest::newRow("50") << 50 << true;
    }
    void text_colour_switches_at_fifty()
    {
        QFETCH(int, value);
        QFETCH(bool, high);
        VeskHProgressBar bar(background, fill, text_low, text_high, 0, 0);
        bar.resize(200, 40);
        bar.update_bar(value);
        const TextPixels pixels = count_text_pixels(bar.grab().toImage());
        // Requires more than 10 pixels in the expected colour and none in the other, so text drawn
        // partly in each colour fails; the message reports both counts.
        QVERIFY2(high ? (pixels.high > 10 && pixels.low == 0)
                      : (pixels.low > 10 && pixels.high == 0),
                 qPrintable(QStringLiteral("low %1 high %2").arg(pixels.low).arg(pixels.high)));
    }

    void no_duration_never_animates()
    {
        // With empty colours and -1 as the fifth argument the bar creates no animation object, and
        // update_bar sets the drawn value directly.
        VeskHProgressBar bar({}, {}, {}, {}, -1, 0);
        QVERIFY(bar.animation() == nullptr);
        bar.update_bar(60);
        QCOMPARE(bar.getAnimatedValue(), 60.0);
    }

    void bar_glides_and_clear_reverses_from_where_it_is()
    {
        // A default bar owns an animation, so value() changes at once while getAnimatedValue
        // climbs over time.
        VeskHProgressBar bar;
        QVERIFY(bar.animation() != nullptr);
        bar.update_bar(80);
        QCOMPARE(bar.value(), 80);
        // Waits up to a second for the drawn value to pass 20 and takes that as the mid-glide
        // point; the following check confirms the glide had not yet reached 80.
        QTRY_VERIFY_WITH_TIMEOUT(bar.getAnimatedValue() > 20.0, 1000);
        const double part_way = bar.getAnimatedValue();
        QVERIFY(part_way < 80.0);

        bar.clear_bar();
        // The percentage jumps, the fill turns back from where it was drawn.
        QCOMPARE(bar.value(), 0);
        // clear_bar restarts the animation from the value currently drawn rather than from 80, so
        // the fill turns back without first jumping forward.
        QCOMPARE(bar.animation()->startValue().toDouble(), part_way);
        QCOMPARE(bar.animation()->endValue().toDouble(), 0.0);
        double previous = bar.getAnimatedValue();
        QVERIFY(previous <= part_way);
        QElapsedTimer elapsed;
        elapsed.start();
        // Polls every 5 ms for at most 2 s while the animation runs, requiring the drawn value
        // never to rise on the way to 0.
        while (bar.animation()->state() == QAbstractAnimation::Running
               && elapsed.elapsed() < 2000) {
            QTest::qWait(5);
            QVERIFY(bar.getAnimatedValue() <= previous);
            previous = bar.getAnimatedValue();
        }
        QCOMPARE(bar.getAnimatedValue(), 0.0);
    }

    // Screen readers read the bar as a progress bar with its value, and learn of each change.
    void bar_is_a_progress_bar_with_a_value()
    {
        VeskHProgressBar bar;
        bar.setAccessibleName(QStringLiteral("Current step"));
        // Qt's accessibility factory must return an interface for the bar that reports the
        // ProgressBar role and the name set above.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&bar);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::ProgressBar);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Current step"));
        QAccessibleValueInterface *value = accessible->valueInterface();
        QVERIFY(value);
        bar.update_bar(42);
        QCOMPARE(value->currentValue().toInt(), 42);
        // The value text is the integer percentage followed by a percent sign.
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("42%"));
        bar.update_bar(150);
        // The accessible value follows the same clamping as value(), with a fixed range of 0 to
        // 100.
        QCOMPARE(value->currentValue().toInt(), 100);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);

        VeskSpinner spinner;
        // The spinner must report the Animation role rather than ProgressBar.
        QCOMPARE(QAccessible::queryAccessibleInterface(&spinner)->role(), QAccessible::Animation);
    }

    // The fourth constructor argument is clamped into 10..359: 5 gives 10, 400 gives 359, and 270
    // is kept.
    void spinner_span_is_clamped_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("used");
        QTest::newRow("too short") << 5 << 10;
        QTest::newRow("too long") << 400 << 359;
        QTest::newRow("default") << 270 << 270;
    }
    void spinner_span_is_clamped()
    {
        QFETCH(int, asked);
        QFETCH(int, used);
        QCOMPARE(VeskSpinner(60, 10, 5, asked).span_angle, used);
    }

    void spinner_tail_fades()
    {
        // A default spinner yields 80 alphas: fully opaque at the head, falling to 1 and then to 0
        // from index 73 onward.
        const std::vector<int> alphas = VeskSpinner().segment_alphas();
        QCOMPARE(alphas.size(), std::size_t(80));
        QCOMPARE((std::vector<int>(alphas.begin(), alphas.begin() + 4)),
                 (std::vector<int> {255, 247, 241, 234}));
        QCOMPARE((std::vector<int>(alphas.begin() + 70, alphas.begin() + 73)),
                 (std::vector<int> {2, 1, 1}));
        for (std::size_t i = 73; i < alphas.size(); ++i)
            QCOMPARE(alphas[i], 0);
    }

    void spinner_runs_exactly_while_visible()
    {
        QWidget parent;
        auto *spinner = new VeskSpinner(22, 4, 2);
        spinner->setParent(&parent);
        // A child spinner that has never been shown is not running.
        QVERIFY(!spinner->is_running());
        spinner->hide();
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // Hidden before its parent is exposed, it stays hidden and stopped when the parent
        // appears.
        QVERIFY(!spinner->isVisible());
        QVERIFY(!spinner->is_running());

        spinner->show();
        QVERIFY(spinner->is_running());
        // Showing starts the timer; QTRY_VERIFY waits up to its default timeout for a rotation to
        // move the angle.
        QTRY_VERIFY(spinner->angle != 0);

        spinner->hide();
        QVERIFY(!spinner->is_running());
        const int stopped_at = spinner->angle;
        QTest::qWait(60);
        // Once hidden, the angle must stay frozen for 60 ms.
        QCOMPARE(spinner->angle, stopped_at);

        // Every way of showing and hiding keeps the two together.
        spinner->setHidden(false);
        QVERIFY(spinner->is_running() && spinner->isVisible());
        spinner->setVisible(false);
        QVERIFY(!spinner->is_running());
        // start() also shows the spinner, and stop() also hides it.
        spinner->start();
        QVERIFY(spinner->is_running() && spinner->isVisible());
        spinner->stop();
        QVERIFY(!spinner->is_running() && !spinner->isVisible());
    }

    void spinner_rotation_wraps()
    {
        // The fifth argument is the step; the first rotate goes from 0 to 352, so each tick
        // subtracts 8 and wraps below zero by adding 360.
        VeskSpinner spinner(60, 10, 5, 270, 8);
        spinner.rotate();
        QCOMPARE(spinner.angle, 352);
        // 44 more ticks take 352 down by 44 × 8 = 352, back to 0.
        for (int i = 0; i < 44; ++i)
            spinner.rotate();
        // 45 ticks of 8 degrees are one full turn.
        QCOMPARE(spinner.angle, 0);
    }
};

QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
