// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// Progress coalescing: at most one update of a bar per frame, each showing the value of that
// moment, and the last value always shown.

#include "vesk/ui/window/progress_coalescer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

using namespace vesk;
using Bar = VeskProgressCoalescer::Bar;

namespace {

// Runs the event loop for a while.
void process_events_for(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// What a bar shows: the engine's progress when the update is applied.
struct Bars
{
    explicit Bars(std::chrono::milliseconds frame = VeskProgressCoalescer::FRAME)
        : coalescer([this](EngineFlow, Bar bar) { shown.emplace_back(bar, progress.load()); },
                    frame)
    { }

    std::atomic<int> progress {0};
    std::vector<std::pair<Bar, int>> shown;
    VeskProgressCoalescer coalescer;

    std::vector<int> values(Bar bar) const
    {
        std::vector<int> result;
        for (const auto &[which, value] : shown)
            if (which == bar)
                result.push_back(value);
        return result;
    }
};

} // namespace

// An engine on its own thread reports 20 000 members as fast as it can, each report queued to
// this thread as the worker's signals are. The bar moves forward only, far fewer times than
// reported, at most once a frame, and ends on the last member.
TEST(ProgressCoalescer, AFloodEndsOnTheFinalValueWithAtMostOneUpdateAFrame)
{
    Bars bars;
    QObject receiver;
    constexpr int members = 20000;
    QElapsedTimer clock;
    clock.start();
    std::thread engine([&] {
        for (int member = 1; member <= members; ++member) {
            bars.progress = member;
            QMetaObject::invokeMethod(
                &receiver, [&bars] { bars.coalescer.changed(EngineFlow::install, Bar::task); },
                Qt::QueuedConnection);
        }
    });
    engine.join();
    process_events_for(200);
    const double elapsed_frames = static_cast<double>(clock.elapsed()) / 16.0;

    const std::vector<int> shown = bars.values(Bar::task);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), members);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LE(static_cast<double>(shown.size()), elapsed_frames + 1) << shown.size();
}

// Reports that stop in the middle of a frame: the first is shown at once, the rest once, at
// the frame's end, with the last value; flush shows what is pending at once, and nothing when
// nothing is; each bar and each flow keeps its own frame. A long frame keeps "within the frame"
// true on a loaded machine.
TEST(ProgressCoalescer, FirstAtOnceLastAtTheFrameEndFlushAtOnce)
{
    constexpr std::chrono::milliseconds frame(1000);
    Bars bars(frame);
    bars.progress = 10;
    bars.coalescer.changed(EngineFlow::install, Bar::task);
    ASSERT_EQ(bars.values(Bar::task), std::vector<int>({10}));

    bars.progress = 20;
    bars.coalescer.changed(EngineFlow::install, Bar::task);
    bars.progress = 30;
    bars.coalescer.changed(EngineFlow::install, Bar::task);
    bars.coalescer.changed(EngineFlow::install, Bar::total); // its first: at once
    EXPECT_EQ(bars.values(Bar::task), std::vector<int>({10}));
    EXPECT_EQ(bars.values(Bar::total), std::vector<int>({30}));
    QElapsedTimer clock;
    clock.start();
    while (bars.values(Bar::task).size() < 2 && clock.elapsed() < 10 * frame.count())
        process_events_for(10);
    EXPECT_EQ(bars.values(Bar::task), std::vector<int>({10, 30}));
    EXPECT_GE(clock.elapsed(), frame.count() / 2); // not before the frame's end

    bars.progress = 40;
    bars.coalescer.changed(EngineFlow::install, Bar::task); // within the frame of 30
    bars.progress = 50;
    bars.coalescer.changed(EngineFlow::install, Bar::task);
    bars.coalescer.flush(EngineFlow::update); // another flow's: nothing of this one
    EXPECT_EQ(bars.values(Bar::task).back(), 30);
    bars.coalescer.flush(EngineFlow::install);
    EXPECT_EQ(bars.values(Bar::task), std::vector<int>({10, 30, 50}));
    bars.coalescer.flush(EngineFlow::install);
    process_events_for(static_cast<int>(frame.count()) + 200);
    EXPECT_EQ(bars.values(Bar::task), std::vector<int>({10, 30, 50}));
    EXPECT_EQ(bars.values(Bar::total), std::vector<int>({30}));
}
