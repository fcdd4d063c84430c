// The hidden window through which the processing units' status and errors, which arise on the units'
// threads, reach the event manager on the GUI thread, and the one-second linger timer of the players.
//
// A posted record names its operation by a serial number, never by address: the window procedure looks
// the number up among the live operations, so a record that outlives its operation is dropped.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace asp {

class CAspOperation;

constexpr UINT WM_TRACK_STATUS = 1661;
constexpr UINT WM_TRACK_ERROR = 1662;
constexpr const char* kCallbackWindowClass = "ZovTrackCallbackWindowClass";

// What the engine's callbacks carry: the window to post to and the posting operation's number.
struct CallbackPair {
    HWND window = nullptr;
    uint64_t operation = 0;
};

struct TrackCallbackRecord {
    uint64_t operation;
    int32_t value;   // the status value, or the error's detail
    intptr_t extra;  // the block pointer of status 80, else 0
};

// The window, made on first use (null when it cannot be made; tried again at the next use).
HWND CallbackWindow();
// Kills the linger timer, frees the records still waiting in this thread's queue, destroys the window and
// unregisters its class. The module calls it when it is unloaded: the class names a window procedure in
// the module, and a later load registers its own.
void DestroyCallbackWindow();

// Unit-thread callbacks: allocate a record and post it; nothing when the pair holds no window.
void PostStatusCallback(int code, const void* value, intptr_t pair);
void PostErrorCallback(int code, const char* text, intptr_t pair);

// Live operations by number (GUI thread).
uint64_t RegisterLiveOperation(CAspOperation* operation);
void UnregisterLiveOperation(uint64_t number);

// Takes the status and error messages waiting for the window in this thread's queue: those of `operation`
// are freed, the others posted again in their order.
void PurgeMessagesOf(uint64_t operation);

// The linger timer (players): kept on the callback window, owned by one operation and one kind.
void StartLingerTimer(CAspOperation* operation);
void StopLingerTimer(CAspOperation* operation);
// When the timer runs for another kind, its owner releases its engine now. True when it runs for this kind.
bool FlushLingerTimer(CAspOperation* operation);
// Forgets an operation that goes away while it owns the timer's window.
void ForgetLingerOwner(CAspOperation* operation);

}  // namespace asp
