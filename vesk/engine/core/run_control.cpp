// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/core/run_control.h"

#include <thread>

namespace vesk {

void RunControl::set_progress(int current, int end)
{
    // Each int is cast to its 32-bit pattern first so that a negative value does not sign-extend
    // into the other half. For example, current 3 and end 10 pack to (3 << 32) | 10.
    const auto packed = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(current)) << 32)
        | static_cast<std::uint32_t>(end);
    progress_.store(packed, std::memory_order_release);
}

std::pair<int, int> RunControl::progress_pair() const
{
    const std::uint64_t packed = progress_.load(std::memory_order_acquire);
    // This undoes the packing; casting back through uint32 restores negative values.
    return {static_cast<int>(static_cast<std::uint32_t>(packed >> 32)),
            static_cast<int>(static_cast<std::uint32_t>(packed & 0xFFFFFFFFu))};
}

int RunControl::percentage() const
{
    const auto [current, end] = progress_pair();
    if (end <= 0)
        return 0;
    // Computed in double, so current * 100 cannot overflow int. For example, 1 of 3 gives 33.3,
    // which truncates to 33.
    return static_cast<int>(static_cast<double>(current) / end * 100.0);
}

void RunControl::cancel()
{
    cancel_.request_stop();
}

void RunControl::renew()
{
    // The source is replaced because a stop request cannot be withdrawn. Tokens taken from the old
    // source still report its request.
    cancel_ = std::stop_source();
}

void RunControl::pause(std::chrono::milliseconds time) const
{
    // The thread sleeps only when pacing is on, so an unpaced part returns at once.
    if (paced_.load(std::memory_order_acquire))
        std::this_thread::sleep_for(time);
}

} // namespace vesk
