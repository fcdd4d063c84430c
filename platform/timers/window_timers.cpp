// SetTimer and KillTimer. A window timer belongs to the queue of the window's thread; a thread timer
// (no window) to the calling thread's queue, with an id the system chooses. WM_TIMER is made when the
// queue is read, one for however many periods passed.
#include <atomic>

#include "platform/kernel/clock.h"
#include "platform/kernel/threads.h"
#include "platform/timers/timers.h"
#include "platform/user/message_queue.h"
#include "platform/user/user.h"
#include "platform/user/window_table.h"

using namespace platform;
using namespace platform::user;

namespace {

std::atomic<UINT_PTR> g_nextThreadTimerId{0x7F00};

UINT ClampElapse(UINT elapse)
{
    return elapse < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM
                                       : (elapse > USER_TIMER_MAXIMUM ? USER_TIMER_MAXIMUM : elapse);
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    const uint64_t now = clock::NowMs();
    MessageQueue& queue = CurrentQueue();
    if (!hwnd) {
        if (id == 0 || !queue.HasTimer(nullptr, id))
            id = g_nextThreadTimerId++;
        queue.SetTimer(nullptr, id, ClampElapse(elapse), proc, now);
        return id;
    }
    {
        std::lock_guard<std::mutex> guard(WindowLock());
        auto window = LookupWindowLocked(hwnd);
        if (!window)
            return FailWith(ERROR_INVALID_WINDOW_HANDLE, UINT_PTR(0));
        if (window->threadId != GetCurrentThreadId())
            return FailWith(ERROR_ACCESS_DENIED, UINT_PTR(0));
    }
    queue.SetTimer(hwnd, id, ClampElapse(elapse), proc, now);
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    return CurrentQueue().KillTimer(hwnd, id) ? TRUE : FailWith(ERROR_TIMER_NOT_FOUND, FALSE);
}
