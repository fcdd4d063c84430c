// For tests where a thread of the program's own (the card monitor) acts on steps of the manual clock:
// the clock moves a pass at a time while the GUI thread is pumped, until `done`. Bounded by the wall
// clock only so that a fault ends the test; the steps are the clock's.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "platform/kernel/clock.h"
#include "platform/timers/timers.h"

namespace test_support {

inline bool AdvanceClockUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        platform::clock::Advance(250);
        for (int i = 0; i < 20 && !done(); ++i) {
            platform::test::PumpUntilIdle();
            std::this_thread::yield();
        }
    }
    return done();
}

}  // namespace test_support
