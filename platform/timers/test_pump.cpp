/*
 * Drives timers and messages from a test's own thread. AdvanceClock moves the clock, waits for the
 * multimedia callbacks and only then pumps, so messages they post to this thread are dispatched by
 * the same call.
 */
#include "platform/kernel/clock.h"
#include "platform/timers/mm_timers.h"
#include "platform/timers/timers.h"
#include "platform/input/input.h"
#include "platform/user/user.h"

namespace platform::test {

int PumpUntilIdle(int limit)
{
    int count = 0;
    MSG msg;
    while (count < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Counted before the filter, so a message the filter swallows also uses up the limit.
        ++count;
        // The framework's pre-translation (its windows' PreTranslateMessage) hears the message first.
        if (CallMsgFilterA(&msg, MSGF_USER))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return count;
}

int AdvanceClock(uint64_t ms)
{
    clock::Advance(ms);
    timers::WaitUntilCaughtUp(clock::NowMs());
    return PumpUntilIdle();
}

}  // namespace platform::test
