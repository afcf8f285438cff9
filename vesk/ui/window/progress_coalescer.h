// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Lets through at most one update of each progress bar per frame. An engine reports progress
// after every chunk and every archive member, thousands of times a second on a fast disk; a bar
// cannot show more than one value a frame, and each update costs the GUI thread an animation
// and a repaint. The first report of a burst is shown at once, later ones within the frame are
// folded into one update at the frame's end; the receiver reads the engine's progress when it
// is applied, so it always shows the latest value and the last one is never lost. flush()
// applies what is pending at once: before a bar is cleared, a step is counted or a run ends.

#include "vesk/engine/run/reporter.h"

#include <QElapsedTimer>
#include <QTimer>

#include <array>
#include <chrono>
#include <functional>

namespace vesk {

class VeskProgressCoalescer
{
public:
    enum class Bar { task, total };
    using Apply = std::function<void(EngineFlow flow, Bar bar)>;

    static constexpr std::chrono::milliseconds FRAME {16};

    explicit VeskProgressCoalescer(Apply apply, std::chrono::milliseconds frame = FRAME);
    VeskProgressCoalescer(const VeskProgressCoalescer &) = delete;
    VeskProgressCoalescer &operator=(const VeskProgressCoalescer &) = delete;

    // The bar's value changed: applied now when its last update is a frame old, else at the end
    // of that frame.
    void changed(EngineFlow flow, Bar bar);
    // Pending updates of the flow's bars are applied now.
    void flush(EngineFlow flow);

private:
    struct Slot
    {
        QTimer timer; // single shot: the end of the frame of the last update
        QElapsedTimer last_update; // invalid until the first update
        bool pending = false;
    };
    static constexpr int flow_count = 3;
    static constexpr int bar_count = 2;

    Slot &slot(EngineFlow flow, Bar bar);
    void apply_now(EngineFlow flow, Bar bar);

    Apply apply;
    std::chrono::milliseconds frame;
    std::array<Slot, flow_count * bar_count> entries;
};

} // namespace vesk
