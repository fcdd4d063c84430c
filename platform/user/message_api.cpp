// Posting, sending, getting and dispatching messages; the default window procedure; registered
// message numbers; message waits.
#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "platform/ipc/window_bridge.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/threads.h"
#include "platform/registry/reg_tree.h"
#include "platform/user/message_queue.h"
#include "platform/user/send_timeout.h"
#include "platform/user/user.h"
#include "platform/user/window_table.h"

using namespace platform;
using namespace platform::user;

namespace platform::user {
void StoreWindowText(HWND hwnd, LPCSTR text);
std::string WindowText(HWND hwnd);
}  // namespace platform::user

namespace {

platform::user::MessageObserver g_messageObserver = nullptr;

// As a window filter, this value selects only messages posted to the thread itself, with no
// window.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// The thread that owns a local window, or 0.
DWORD OwnerThread(HWND hwnd)
{
    // The lock is released on return, so the window may be gone by the time the answer is used;
    // callers still have to handle a missing queue.
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(hwnd);
    return window ? window->threadId : 0;
}

// How PostTo hands a message to the queue: as an ordinary post, as input (which TakeNext may later
// discard), or through PostAheadOfInput.
enum class Placement { kPosted, kInput, kAheadOfInput };

bool PostTo(DWORD threadId, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
            Placement placement = Placement::kPosted)
{
    // Without a queue the error matches what the caller named, a window or a thread.
    auto queue = QueueOfThread(threadId);
    if (!queue)
        return FailWith(hwnd ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_THREAD_ID, false);
    // The time is the layer clock cut to 32 bits, so it wraps after about 49.7 days; the pointer
    // position is recorded as 0,0.
    MSG msg{hwnd, message, wParam, lParam, static_cast<DWORD>(clock::NowMs()), POINT{0, 0}};
    if (placement == Placement::kAheadOfInput)
        return queue->PostAheadOfInput(msg);
    return queue->Post(msg, placement == Placement::kInput);
}

bool IsMouseMessage(UINT message)
{
    // The non-client mouse messages, then the client ones from WM_MOUSEMOVE to WM_MOUSEHWHEEL.
    return (message >= 0x00A0 && message <= 0x00AD) || (message >= 0x0200 && message <= 0x020E);
}

// The next message for the filter. The window of a mouse message is judged when the message is read, as
// the system does: one that was disabled since the pointer made it (by a modal box it opened, say), or
// whose top-level window was, gets no mouse input, and the message goes.
bool TakeNext(MessageQueue& queue, const MessageFilter& filter, bool remove, MSG& msg)
{
    for (;;) {
        bool input = false;
        if (!queue.Take(filter, remove, msg, &input))
            return false;
        // Only messages queued as input are judged: a mouse message sent through PostMessageA
        // reaches a disabled window too.
        if (!input || !IsMouseMessage(msg.message) || EnabledWithAncestors(msg.hwnd))
            return true;
        // A peek left the message in the queue, so it has to be taken out here or the loop would
        // find it again forever.
        if (!remove)
            queue.Take(filter, true, msg);
    }
}

// The filter of GetMessage and PeekMessage; false for a window handle that names no window.
bool MakeFilter(HWND hwnd, UINT first, UINT last, MessageFilter& filter)
{
    filter.first = first;
    filter.last = last;
    if (!hwnd)
        return true;
    if (hwnd == kThreadMessagesOnly) {
        filter.target = MessageFilter::Target::threadOnly;
        return true;
    }
    filter.target = MessageFilter::Target::windows;
    std::lock_guard<std::mutex> guard(WindowLock());
    if (!LookupWindowLocked(hwnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    // The set of windows is collected once. GetMessageA keeps the same filter for its whole wait,
    // so a window created meanwhile is not added to it.
    CollectFamilyLocked(hwnd, filter.windows);
    return true;
}

}  // namespace

// A null window posts to the calling thread, and HWND_BROADCAST posts to each local top-level
// window. A remote handle goes over the bridge, and any other handle to the queue of its owner.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd)
        return PostTo(GetCurrentThreadId(), nullptr, message, wParam, lParam) ? TRUE : FALSE;
    if (hwnd == HWND_BROADCAST) {
        // The targets are listed under the window lock and posted to after it is released, so no
        // queue is entered while it is held. A target that fails is skipped, and the answer is
        // still TRUE.
        std::vector<std::pair<HWND, DWORD>> targets;
        {
            std::lock_guard<std::mutex> guard(WindowLock());
            for (HWND top : TopLevelWindowsLocked()) {
                if (auto window = LookupWindowLocked(top))
                    targets.emplace_back(top, window->threadId);
            }
        }
        for (auto& [target, threadId] : targets)
            PostTo(threadId, target, message, wParam, lParam);
        return TRUE;
    }
    if (IsRemoteHandle(hwnd))
        return ipc::PostRemoteMessage(hwnd, message, wParam, lParam) ? TRUE : FALSE;
    DWORD threadId = OwnerThread(hwnd);
    if (threadId == 0)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    return PostTo(threadId, hwnd, message, wParam, lParam) ? TRUE : FALSE;
}

// The message carries no window, so DispatchMessageA drops it unless it is a timer message with a
// callback; the thread's loop has to handle it itself.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostTo(threadId, nullptr, message, wParam, lParam) ? TRUE : FALSE;
}

// For an unknown window this answers false without setting an error, unlike PostCharacter.
bool platform::user::PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD threadId = OwnerThread(hwnd);
    return threadId != 0 && PostTo(threadId, hwnd, message, wParam, lParam, Placement::kInput);
}

bool platform::user::PostCharacter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD threadId = OwnerThread(hwnd);
    if (threadId == 0)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    return PostTo(threadId, hwnd, message, wParam, lParam, Placement::kAheadOfInput);
}

namespace {

// SendMessage with a limit on the wait (INFINITE: none); false when the send failed or timed out.
bool SendWithLimit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs, LRESULT& result)
{
    if (IsRemoteHandle(hwnd)) {
        // The bridge takes whole seconds, with 0 for no limit, so the limit is rounded up and is
        // at least 1: 0 ms gives 1, 1500 ms gives 2. The sum is made in 64 bits so that a limit
        // near the DWORD maximum does not wrap.
        const unsigned seconds =
            timeoutMs == INFINITE ? 0 : static_cast<unsigned>(std::max<uint64_t>(1, (uint64_t{timeoutMs} + 999) / 1000));
        return ipc::SendRemoteMessage(hwnd, message, wParam, lParam, result, seconds);
    }
    DWORD threadId = OwnerThread(hwnd);
    if (threadId == 0)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    // Within one thread this is a direct call, so the timeout does not apply.
    if (threadId == GetCurrentThreadId()) {
        result = CallWindowOfThisThread(hwnd, message, wParam, lParam);
        return true;
    }
    // Shared, because after a timeout this call returns while the receiver may still get to the
    // message.
    auto sent = std::make_shared<SentMessage>(hwnd, message, wParam, lParam);
    auto target = QueueOfThread(threadId);
    if (!target || !target->EnqueueSent(sent))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    // While it waits, this thread runs what other threads send to it, so two threads that send to each
    // other do not lock up.
    CurrentQueue();
    std::shared_ptr<kernel::KernelObject> objects[] = {sent};
    kernel::WaitOptions options;
    options.runSentWork = true;
    options.timeoutMs = timeoutMs;
    if (kernel::WaitForObjects(objects, options) != WAIT_OBJECT_0)
        return FailWith(ERROR_TIMEOUT, false);
    // Read only after the wait succeeded; before that the receiver may not have stored its answer.
    result = sent->result.load();
    return true;
}

}  // namespace

// A failed send and a window that answers 0 look the same here; SendMessageTimeoutA tells them
// apart.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    return SendWithLimit(hwnd, message, wParam, lParam, INFINITE, result) ? result : 0;
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                            DWORD_PTR* result)
{
    // `*result` is written only on success, so after a 0 the caller's variable still holds its old
    // value. The flags argument is ignored.
    LRESULT answer = 0;
    if (!SendWithLimit(hwnd, message, wParam, lParam, timeoutMs, answer))
        return 0;
    if (result)
        *result = static_cast<DWORD_PTR>(answer);
    return 1;
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    if (!msg)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    MessageFilter filter;
    if (!MakeFilter(hwnd, first, last, filter))
        return FALSE;
    kernel::WaitPoint();
    MessageQueue& queue = CurrentQueue();
    // Messages sent by other threads run first, so they are served even by a peek that then finds
    // nothing.
    queue.RunSentWork();
    if (!TakeNext(queue, filter, (remove & PM_REMOVE) != 0, *msg))
        return FALSE;
    if (g_messageObserver)
        g_messageObserver(msg, (remove & PM_REMOVE) != 0);
    return TRUE;
}

// Answers 1 for a message, 0 for WM_QUIT and -1 for an error. A loop that tests only for nonzero
// takes -1 for a message.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last)
{
    if (!msg)
        return FailWith(ERROR_INVALID_PARAMETER, static_cast<BOOL>(-1));
    MessageFilter filter;
    if (!MakeFilter(hwnd, first, last, filter))
        return -1;
    MessageQueue& queue = CurrentQueue();
    for (;;) {
        queue.RunSentWork();
        if (TakeNext(queue, filter, true, *msg)) {
            if (g_messageObserver)
                g_messageObserver(msg, true);
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        // The queue gets a pointer to a local variable, so it must be cleared after the wait,
        // before this function can return.
        queue.SetWaitFilter(&filter);
        kernel::WaitOptions options;
        options.wakeMask = QS_ALLINPUT;
        options.runSentWork = true;
        // Waits on the queue alone, with no objects. Waking does not promise a message that passes
        // the filter, so the loop looks again.
        kernel::WaitForObjects({}, options);
        queue.SetWaitFilter(nullptr);
    }
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return FailWith(ERROR_INVALID_PARAMETER, LRESULT(0));
    // A timer with a callback keeps it in lParam. This comes before the window check because a
    // thread timer has no window and its callback must still run.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(clock::NowMs()));
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    DWORD threadId = OwnerThread(msg->hwnd);
    if (threadId == 0)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, LRESULT(0));
    // The window procedure is called directly below, so this thread has to be the window's owner.
    if (threadId != GetCurrentThreadId())
        return FailWith(ERROR_WINDOW_OF_OTHER_THREAD, LRESULT(0));
    return CallWindowOfThisThread(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace {
platform::user::DefWindowProcExtension g_defExtension = nullptr;
}  // namespace

void platform::user::SetMessageObserver(MessageObserver observer)
{
    g_messageObserver = observer;
}

void platform::user::SetDefWindowProcExtension(DefWindowProcExtension extension)
{
    g_defExtension = extension;
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The extension sees each message first. If it answers true, its result is final; otherwise
    // the result is dropped and the defaults below apply.
    if (g_defExtension) {
        LRESULT result = 0;
        if (g_defExtension(hwnd, message, wParam, lParam, result))
            return result;
    }
    switch (message) {
    // The name given at creation becomes the window's text here, so a window procedure that does
    // not pass WM_NCCREATE on starts without it. TRUE lets the creation go on.
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (create && create->lpszName)
            StoreWindowText(hwnd, create->lpszName);
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    // Marks the whole window as painted; otherwise the system would keep producing WM_PAINT for
    // it.
    case WM_PAINT:
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd)
            ReleaseCapture();
        return 0;
    case WM_SETTEXT:
        StoreWindowText(hwnd, reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        std::string text = WindowText(hwnd);
        // wParam counts the terminator and is not 0 here, so the subtraction cannot wrap. With a
        // size of 4, "hello" is copied as "hel" plus the terminator, and the answer is 3.
        size_t count = std::min<size_t>(text.size(), wParam - 1);
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        // The terminator is not counted, so a buffer for WM_GETTEXT needs one byte more.
        return static_cast<LRESULT>(WindowText(hwnd).size());
    default:
        return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

void PostQuitMessage(int exitCode)
{
    CurrentQueue().PostQuit(exitCode);
}

UINT RegisterWindowMessageA(LPCSTR name)
{
    if (!name || !*name)
        return FailWith(ERROR_INVALID_PARAMETER, UINT(0));
    static std::mutex lock;
    // Never freed, so a call made while the process exits still finds the map.
    static auto* numbers = new std::unordered_map<std::string, UINT>;
    // Numbers come from the name's hash, so that processes that register the same names in a different
    // order agree on them (a collision moves to the next free number).
    const std::string key = registry::FoldName(name);
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = numbers->find(key); it != numbers->end())
        return it->second;
    // 0xC000 to 0xFFFE holds 0x3FFF numbers. Refusing once all are used ensures that the search
    // below finds a free one and ends.
    if (numbers->size() >= 0x3FFF)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, UINT(0));
    // 32-bit FNV-1a: each byte is XORed in before the multiplication, which wraps by design. The
    // same key gives the same start in every process, which std::hash does not promise.
    uint32_t hash = 2166136261u;
    for (unsigned char c : key)
        hash = (hash ^ c) * 16777619u;
    // The remainder is at most 0x3FFE, so the number stays within 0xC000..0xFFFE.
    UINT number = 0xC000 + hash % 0x3FFF;
    auto taken = [&](UINT n) {
        return std::any_of(numbers->begin(), numbers->end(), [&](const auto& entry) { return entry.second == n; });
    };
    // Tries the following numbers in turn and goes from 0xFFFE back to 0xC000.
    while (taken(number))
        number = number == 0xFFFE ? 0xC000 : number + 1;
    numbers->emplace(key, number);
    return number;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    // A null array is accepted when count is 0; the wait then depends on the wake mask and the
    // timeout alone.
    if (count > 0 && !handles)
        return FailWith(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    CurrentQueue();
    kernel::WaitOptions options;
    options.waitAll = waitAll != FALSE;
    options.timeoutMs = milliseconds;
    options.wakeMask = wakeMask;
    return kernel::WaitForHandles(std::span<const HANDLE>(handles, count), options);
}

BOOL InSendMessage()
{
    return InSentMessage() ? TRUE : FALSE;
}

// Only waits: no message is returned, so the caller still has to fetch one, and should expect that
// there may be none.
BOOL WaitMessage()
{
    CurrentQueue();
    kernel::WaitOptions options;
    options.wakeMask = QS_ALLINPUT;
    options.runSentWork = true;
    return kernel::WaitForObjects({}, options) == WAIT_FAILED ? FALSE : TRUE;
}
