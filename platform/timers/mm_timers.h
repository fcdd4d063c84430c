// Internal: the multimedia timer thread, for the test helpers.
#pragma once

#include <cstdint>

namespace platform::timers {

// Blocks until every multimedia timer callback due at or before nowMs has run.
void WaitUntilCaughtUp(uint64_t nowMs);

}  // namespace platform::timers
