// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/window/progress_coalescer.h"

namespace vesk {

// Every one of the flow_count times bar_count slots gets its own single-shot precise timer, whose
// timeout applies just that flow and bar. The lambda captures them as ints and casts them back to
// the enums.
VeskProgressCoalescer::VeskProgressCoalescer(Apply apply_, std::chrono::milliseconds frame_)
    : apply(std::move(apply_)), frame(frame_)
{
    for (int flow = 0; flow < flow_count; ++flow) {
        for (int bar = 0; bar < bar_count; ++bar) {
            Slot &entry = slot(static_cast<EngineFlow>(flow), static_cast<Bar>(bar));
            entry.timer.setSingleShot(true);
            entry.timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&entry.timer, &QTimer::timeout, [this, flow, bar] {
                apply_now(static_cast<EngineFlow>(flow), static_cast<Bar>(bar));
            });
        }
    }
}

// Row-major index, flow times bar_count plus bar: flow 2 with Bar::total (1) gives 2 * 2 + 1 = 5,
// the last of the six entries, so a flow must lie below flow_count.
VeskProgressCoalescer::Slot &VeskProgressCoalescer::slot(EngineFlow flow, Bar bar)
{
    return entries[static_cast<std::size_t>(static_cast<int>(flow) * bar_count
                                            + static_cast<int>(bar))];
}

void VeskProgressCoalescer::changed(EngineFlow flow, Bar bar)
{
    Slot &entry = slot(flow, bar);
    if (entry.pending)
        return; // the update at the frame's end reads the value then
    const qint64 frame_ms = frame.count();
    // With a 16 ms frame: last update 20 ms ago, applied now; 10 ms ago, the timer is started for
    // the remaining 6 ms.
    if (!entry.last_update.isValid() || entry.last_update.elapsed() >= frame_ms) {
        apply_now(flow, bar);
        return;
    }
    entry.pending = true;
    entry.timer.start(static_cast<int>(frame_ms - entry.last_update.elapsed()));
}

void VeskProgressCoalescer::flush(EngineFlow flow)
{
    for (const Bar bar : {Bar::task, Bar::total}) {
        if (slot(flow, bar).pending)
            apply_now(flow, bar);
    }
}

void VeskProgressCoalescer::apply_now(EngineFlow flow, Bar bar)
{
    Slot &entry = slot(flow, bar);
    // The timer is stopped so that a flush before its timeout does not apply the same bar a second
    // time. last_update restarts before apply runs, so a change reported from inside apply waits
    // for the next frame.
    entry.timer.stop();
    entry.pending = false;
    entry.last_update.start();
    apply(flow, bar);
}

} // namespace vesk
