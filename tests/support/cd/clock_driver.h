// Runs work that waits on the layer's manual clock (request time-outs, pauses between retries) on a
// thread of its own, and moves the clock on in steps whenever that thread is blocked, until it ends.
#pragma once

#include "platform/kernel/handles.h"
#include "platform/kernel/quiet.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"
#include "platform/timers/timers.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace test_support {

// Answers the milliseconds the clock moved. `alsoWaiting`: other threads the work hands requests to or
// closes (a unit's workers) that the layer did not start; the clock moves only while they wait too, so
// that nothing they do in one go sees the clock move under it, and a close never sees its limit pass
// while a worker has yet to run.
inline uint64_t RunAdvancingClock(std::function<void()> work, uint32_t stepMs = 50,
                                  const std::vector<HANDLE>& alsoWaiting = {})
{
    // Own handles, since the work may close the ones it was given (a unit's Close does).
    std::vector<HANDLE> others;
    for (HANDLE h : alsoWaiting) {
        HANDLE copy = nullptr;
        if (h && DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
            others.push_back(copy);
    }
    HANDLE thread = CreateThread(
        nullptr, 0, [](void* p) -> DWORD {
            (*static_cast<std::function<void()>*>(p))();
            return 0;
        },
        &work, 0, nullptr);
    // The clock moves only once nothing but its move can make a thread go on: the work, the threads it
    // names and any the work has just started (a unit's own, made by its Open) alike, however long the
    // machine takes to run them.
    uint64_t moved = 0;
    while (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) {
        platform::kernel::WaitUntilQuiet(others);
        if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0)
            break;
        platform::test::AdvanceClock(stepMs);
        moved += stepMs;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    for (HANDLE other : others)
        CloseHandle(other);
    return moved;
}

}  // namespace test_support
