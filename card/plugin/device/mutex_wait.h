// Taking one of the plug-in's mutexes (the device table, the callback mutex, the open/close mutex).
// A mutex whose owner ended without releasing it comes back as WAIT_ABANDONED: it is then the caller's
// all the same and must be released as usual. Taken for "not taken", it would stay held for ever and
// every other thread would wait for it.
#pragma once

#include "platform/types.h"

namespace cardplug {

// Waits for `mutex` without time-out, or until `stop` (an event, may be null) is signalled first. True
// when the mutex is now the caller's, whether its last owner released it or ended holding it; false when
// the stop came first or the wait failed.
bool TakeMutex(HANDLE mutex, HANDLE stop = nullptr);

} // namespace cardplug
