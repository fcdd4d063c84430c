// Test aid for the manual clock: a wait until nothing but a move of the clock can make any thread go on.
#pragma once

#include <atomic>
#include <span>

#include "platform/kernel/handles.h"

namespace platform::kernel {

// Blocks until every thread the layer started, and each of `others` (threads the layer did not start,
// such as a test's GUI thread), is parked, has ended, is itself in this wait, or is blocked in a wait
// that none of its objects, inputs or sent messages can end now. A thread busy outside the layer's
// waits (computing, or waiting on another kind of lock) counts as running: the wait goes on. With `stop`:
// false as soon as it is seen set (at the next change of any thread's state, such as the setter's own
// next wait).
bool WaitUntilQuiet(std::span<const HANDLE> others = {}, const std::atomic<bool>* stop = nullptr);

}  // namespace platform::kernel
