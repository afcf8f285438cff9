// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What the GUI thread and a run's thread share: the progress of the current task, written by
// the run and read by the pages, and the cancel request, made by the pages and read by the run.
// Both are read and written without a lock.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <utility>

namespace vesk {

class RunControl
{
public:
    // The current task's progress: `end` units of which `current` are done.
    void set_progress(int current, int end);
    // Both values, read together.
    std::pair<int, int> progress_pair() const;
    // current / end in percent, truncated; 0 while end is 0, above 100 when current passes end.
    int percentage() const;

    // Asks the run to stop at its next chunk or member; a transfer waiting for the network wakes
    // at once.
    void cancel();
    bool is_cancelled() const { return cancel_.stop_requested(); }
    std::stop_token cancel_token() const { return cancel_.get_token(); }
    // A new run starts with no cancel request. Called only while no run's thread reads it.
    void renew();

    // A run's thread pauses after a completed task, so that the queued reports can be drawn; a
    // part used on its own (a benchmark, a test) does not.
    void set_paced(bool paced) { paced_.store(paced, std::memory_order_release); }
    void pause(std::chrono::milliseconds time) const;

private:
    // current in the high half, end in the low half: one load reads a consistent pair.
    std::atomic<std::uint64_t> progress_ {0};
    std::stop_source cancel_;
    std::atomic<bool> paced_ {false};
};

} // namespace vesk
