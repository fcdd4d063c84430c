/*
 * Waits for a mutex or a stop event; the mutex is first in the array, so it wins when both are
 * signalled.
 */
#include "card/plugin/device/mutex_wait.h"

#include "platform/kernel/wait.h"

namespace cardplug {

bool TakeMutex(HANDLE mutex, HANDLE stop)
{
    if (mutex == nullptr)
        return false;
    const HANDLE waits[2] = {mutex, stop};
    const DWORD taken = WaitForMultipleObjects(stop != nullptr ? 2 : 1, waits, FALSE, INFINITE);
    return taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED_0;
}

} // namespace cardplug
