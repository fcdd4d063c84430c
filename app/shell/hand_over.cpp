#include "app/shell/hand_over.h"

#include <atomic>
#include <memory>
#include <thread>

#include "platform/kernel/sync.h"
#include "platform/user/send_timeout.h"

namespace shell {
namespace {

// What the sending thread and the waiting one share; the sender may outlive the wait.
struct PendingSend {
    PendingSend() : done(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~PendingSend()
    {
        if (done)
            CloseHandle(done);
    }
    PendingSend(const PendingSend&) = delete;
    PendingSend& operator=(const PendingSend&) = delete;

    HANDLE done;
    std::atomic<bool> answered{false};
};

}  // namespace

HandOverResult SendHandOver(HWND window, UINT message, WPARAM wParam, DWORD timeoutMs, HANDLE closeAsked)
{
    DWORD_PTR answer = 0;
    // A window of this process answers through the layer's own wait, which keeps to its clock.
    if (GetWindowThreadProcessId(window, nullptr) != 0)
        return SendMessageTimeoutA(window, message, wParam, 0, SMTO_BLOCK, timeoutMs, &answer)
                   ? HandOverResult::taken
                   : HandOverResult::notTaken;

    auto pending = std::make_shared<PendingSend>();
    if (!pending->done)
        return HandOverResult::notTaken;
    // Not a thread of the layer: one blocked on another process's socket is no thread the layer waits for.
    std::thread([pending, window, message, wParam, timeoutMs] {
        DWORD_PTR result = 0;
        pending->answered = SendMessageTimeoutA(window, message, wParam, 0, SMTO_BLOCK, timeoutMs, &result) != 0;
        SetEvent(pending->done);
    }).detach();
    const HANDLE waits[] = {pending->done, closeAsked};
    switch (WaitForMultipleObjects(closeAsked ? 2 : 1, waits, FALSE, timeoutMs)) {
    case WAIT_OBJECT_0:
        return pending->answered ? HandOverResult::taken : HandOverResult::notTaken;
    case WAIT_OBJECT_0 + 1:
        return HandOverResult::closed;
    default:
        return HandOverResult::notTaken;
    }
}

}  // namespace shell
