// Runs work that waits on the layer's manual clock (request time-outs, pauses between retries) on a
// thread of its own, and moves the clock on in steps whenever that thread is blocked, until it ends.
#pragma once

#include "platform/kernel/handles.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"
#include "platform/timers/timers.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace test_support {

// Answers the milliseconds the clock moved. `alsoWaiting`: other threads the work hands requests to; the
// clock moves only while they wait too, so that nothing they do in one go sees the clock move under it.
inline uint64_t RunAdvancingClock(std::function<void()> work, uint32_t stepMs = 50,
                                  std::initializer_list<HANDLE> alsoWaiting = {})
{
    HANDLE thread = CreateThread(
        nullptr, 0, [](void* p) -> DWORD {
            (*static_cast<std::function<void()>*>(p))();
            return 0;
        },
        &work, 0, nullptr);
    uint64_t moved = 0;
    while (platform::kernel::WaitUntilThreadBlocked(thread)) {
        if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0)
            break;
        for (HANDLE other : alsoWaiting)
            platform::kernel::WaitUntilThreadBlocked(other);
        if (!platform::kernel::WaitUntilThreadBlocked(thread))
            break;
        platform::test::AdvanceClock(stepMs);
        moved += stepMs;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return moved;
}

}  // namespace test_support
