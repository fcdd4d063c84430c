/*
 * Carries status and errors from the engine's callbacks to the operations on the GUI thread. A
 * callback packs its value into a heap record and posts it; the window procedure copies and frees
 * the record, then looks the operation up by number. An operation must therefore be registered to
 * hear anything. The same window carries the linger timer, whose owner pointer sits in the
 * window's extra bytes while its id, running flag and kind sit in g_linger.
 */
#include "stream/operations/callback_window.h"

#include <cstdio>
#include <map>
#include <vector>

#include "platform/timers/timers.h"
#include "platform/win32.h"
#include "stream/engine/aspu.h"
#include "stream/operations/asp_operation_base.h"

namespace asp {
namespace {

constexpr UINT_PTR kLingerTimerId = 42;
constexpr UINT kLingerPeriodMs = 1000;
constexpr int kOwnerSlot = 0;  // the window's extra bytes hold the timer's owner operation

// GUI-thread state: the window, the live operations by number and the linger timer.
HWND g_window = nullptr;
// Numbering starts at 1, so the default 0 of a CallbackPair matches no operation.
uint64_t g_nextNumber = 1;
// The map holds plain pointers without a reference, so an operation has to unregister before it is
// destroyed.
std::map<uint64_t, CAspOperation*>& LiveOperations()
{
    static std::map<uint64_t, CAspOperation*> live;
    return live;
}

struct LingerTimer {
    UINT_PTR id = 0;
    bool running = false;
    // Kept apart from the owner pointer: after ForgetLingerOwner the kind still tells the next
    // player of that kind that the timer runs.
    int32_t ownerKind = -1;
} g_linger;

CAspOperation* Find(uint64_t number)
{
    const auto found = LiveOperations().find(number);
    return found == LiveOperations().end() ? nullptr : found->second;
}

CAspOperation* LingerOwner()
{
    return g_window ? reinterpret_cast<CAspOperation*>(GetWindowLongPtrA(g_window, kOwnerSlot)) : nullptr;
}

void SetLingerOwner(CAspOperation* operation)
{
    if (g_window)
        SetWindowLongPtrA(g_window, kOwnerSlot, reinterpret_cast<LONG_PTR>(operation));
}

void HandleStatus(WPARAM code, const TrackCallbackRecord& record)
{
    CAspOperation* op = Find(record.operation);
    if (op == nullptr)
        return;
    switch (code) {
    case kAspuStatusFinished:
        // The extra reference keeps the object alive through OnFinished even if the handler drops
        // the others. The argument is false when the unit sent no number, because
        // PostStatusCallback then fills in kAspuStatusFinished itself.
        op->AddRef();
        op->OnFinished(record.value != kAspuStatusFinished);
        op->Release();
        break;
    case kAspuStatusTrackChanged:
        if (IEventManager* sink = EventSink())
            sink->OnNotify(kNoticePosition, record.value, 0, 0);
        break;
    case kAspuStatusPosition:
        op->OnPosition(record.value);
        break;
    case kAspuStatusProgress:
        op->OnProgress(record.value);
        break;
    case kAspuStatusBytesWritten:
        op->FireStreamEvent(kNoticeBytesWritten, record.value, -1);
        break;
    case kAspuStatusStopped:
        if (IEventManager* sink = EventSink())
            sink->OnNotify(kNoticePlayState, 4, 0, 0);
        break;
    case kAspuStatusDrained:
        op->OnSourceDrained();
        break;
    case kAspuStatusBlockQueued:
        if (IEventManager* sink = EventSink())
            sink->OnNotify(kNoticeOutputBlockPlayed, record.extra, 0, 0);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK TrackCallbackWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TRACK_STATUS || message == WM_TRACK_ERROR) {
        auto* record = reinterpret_cast<TrackCallbackRecord*>(lParam);
        if (record != nullptr) {
            // The window procedure owns the record once it arrives. Copying and freeing it before
            // the dispatch releases it also when no operation is found.
            const TrackCallbackRecord copy = *record;
            delete record;
            if (message == WM_TRACK_STATUS) {
                HandleStatus(wParam, copy);
            } else if (CAspOperation* op = Find(copy.operation)) {
                op->FireErrorEvent(static_cast<int32_t>(wParam), copy.value);
            }
        }
    } else if (message == WM_TIMER) {
        // Reached by real ticks and by the message FlushLingerTimer sends. With the owner
        // forgotten, a tick does nothing.
        if (CAspOperation* owner = LingerOwner())
            owner->OnLingerTimer();
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void Post(UINT message, WPARAM code, intptr_t pairValue, int32_t value, intptr_t extra)
{
    const auto* pair = reinterpret_cast<const CallbackPair*>(pairValue);
    if (pair == nullptr || pair->window == nullptr)
        return;
    auto* record = new TrackCallbackRecord{pair->operation, value, extra};
    // A successful post passes ownership to the queue; after a failed one nobody else would free
    // the record.
    if (!PostMessageA(pair->window, message, code, reinterpret_cast<LPARAM>(record)))
        delete record;
}

}  // namespace

HWND CallbackWindow()
{
    if (g_window != nullptr && IsWindow(g_window))
        return g_window;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &TrackCallbackWndProc;
    // Room for one pointer. Windows zeroes the extra bytes, so a new window starts without an
    // owner.
    windowClass.cbWndExtra = sizeof(LONG_PTR);
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kCallbackWindowClass;
    if (RegisterClassA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return g_window = nullptr;
    g_window = CreateWindowExA(0, kCallbackWindowClass, nullptr, 0, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    return g_window;
}

void DestroyCallbackWindow()
{
    if (g_window == nullptr)
        return;
    // The order matters: the timer and the message filter need a living window, records left in
    // the queue would leak once it is gone, and a class can be unregistered only after its windows
    // are destroyed.
    KillTimer(g_window, kLingerTimerId);
    g_linger = LingerTimer{};
    MSG msg{};
    while (PeekMessageA(&msg, g_window, WM_TRACK_STATUS, WM_TRACK_ERROR, PM_REMOVE))
        delete reinterpret_cast<TrackCallbackRecord*>(msg.lParam);
    DestroyWindow(g_window);
    g_window = nullptr;
    UnregisterClassA(kCallbackWindowClass, GetModuleHandleA(nullptr));
}

void PostStatusCallback(int code, const void* value, intptr_t pair)
{
    // Numbers are read here, during the callback, so the posted record doesn't depend on the
    // unit's memory. For kAspuStatusBlockQueued the pointer itself is the payload and is not
    // dereferenced.
    const auto* number = static_cast<const int32_t*>(value);
    switch (code) {
    case kAspuStatusFinished:
        Post(WM_TRACK_STATUS, code, pair, number ? *number : kAspuStatusFinished, 0);
        break;
    case kAspuStatusTrackChanged:
    case kAspuStatusPosition:
    case kAspuStatusProgress:
    case kAspuStatusBytesWritten:
    case kAspuStatusStopped:
        Post(WM_TRACK_STATUS, code, pair, number ? *number : 0, 0);
        break;
    case kAspuStatusDrained:
        Post(WM_TRACK_STATUS, code, pair, 0, 0);
        break;
    case kAspuStatusBlockQueued:
        Post(WM_TRACK_STATUS, code, pair, 0, reinterpret_cast<intptr_t>(value));
        break;
    default:
        break;  // text and unknown codes are not passed on
    }
}

void PostErrorCallback(int code, const char* text, intptr_t pair)
{
    // The units' text is "(unit type,detail) ": the detail number is what the record carries.
    int type = 0;
    int detail = 0;
    // Both numbers must convert: "(3,17) " gives detail 17, while "(3" converts only one and gives
    // 0.
    if (text == nullptr || std::sscanf(text, " (%d,%d)", &type, &detail) != 2)
        detail = 0;
    Post(WM_TRACK_ERROR, code, pair, detail, 0);
}

uint64_t RegisterLiveOperation(CAspOperation* operation)
{
    const uint64_t number = g_nextNumber++;
    LiveOperations()[number] = operation;
    return number;
}

void UnregisterLiveOperation(uint64_t number)
{
    LiveOperations().erase(number);
}

void PurgeMessagesOf(uint64_t operation)
{
    if (g_window == nullptr)
        return;
    // Foreign messages are set aside until the queue is empty; posted back inside the loop, they
    // would be fetched again without end.
    std::vector<MSG> others;
    MSG msg{};
    while (PeekMessageA(&msg, g_window, WM_TRACK_STATUS, WM_TRACK_ERROR, PM_REMOVE)) {
        auto* record = reinterpret_cast<TrackCallbackRecord*>(msg.lParam);
        if (record != nullptr && record->operation == operation)
            delete record;
        else
            others.push_back(msg);
    }
    for (const MSG& other : others)
        PostMessageA(other.hwnd, other.message, other.wParam, other.lParam);
}

void StartLingerTimer(CAspOperation* operation)
{
    int32_t kind = -1;
    operation->GetKind(&kind);
    // A running timer is taken over rather than restarted, so the new owner's first tick may come
    // sooner than a full period.
    if (g_linger.id == 0) {
        g_linger.id = g_window ? SetTimer(g_window, kLingerTimerId, kLingerPeriodMs, nullptr) : 0;
        g_linger.running = true;
        g_linger.ownerKind = kind;
    }
    if (g_window == nullptr)
        return;
    CAspOperation* owner = LingerOwner();
    // The previous owner is told before its pointer is overwritten, since the slot holds the only
    // link to it.
    if (owner != nullptr && owner != operation)
        owner->ReleaseEngine(kReleaseOtherTakesTimer);
    SetLingerOwner(operation);
    g_linger.ownerKind = kind;
}

// The caller need not be the owner. When a new player stops the timer of another one, that owner
// gets ReleaseEngine and can give up the engine first.
void StopLingerTimer(CAspOperation* operation)
{
    if (g_linger.id != 0 && g_window != nullptr)
        KillTimer(g_window, kLingerTimerId);
    g_linger.id = 0;
    g_linger.running = false;
    if (g_window == nullptr)
        return;
    CAspOperation* owner = LingerOwner();
    if (owner != nullptr && owner != operation)
        owner->ReleaseEngine(kReleaseTimerStoppedByOther);
    SetLingerOwner(nullptr);
}

bool FlushLingerTimer(CAspOperation* operation)
{
    int32_t kind = -1;
    operation->GetKind(&kind);
    // SendMessage to a window of the same thread returns only after OnLingerTimer has run, so the
    // state is read afresh below. A caller of the timer's own kind sends nothing and gets true.
    if (g_linger.running && g_linger.ownerKind != kind && g_window != nullptr)
        SendMessageA(g_window, WM_TIMER, kLingerTimerId, 0);
    return g_linger.running && g_linger.ownerKind == kind;
}

void ForgetLingerOwner(CAspOperation* operation)
{
    // Only the pointer is cleared; timer and kind stay, and other operations cannot clear an owner
    // that isn't theirs.
    if (LingerOwner() == operation)
        SetLingerOwner(nullptr);
}

}  // namespace asp
