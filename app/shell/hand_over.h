// The second start's message to the running instance's window, bounded on the layer's clock and ended
// early when the start is asked to close.
#pragma once

#include "platform/win32.h"

namespace shell {

enum class HandOverResult {
    taken,     // the window's procedure answered
    notTaken,  // no answer within the limit, or the window is gone
    closed,    // the start was asked to close meanwhile
};

// Sends `message` with `wParam` and lParam 0 to `window` and waits at most `timeoutMs` for the answer,
// or until `closeAsked` (an event; may be null) is set. A window of another process is sent to from a
// thread of its own, since the wait for another process's answer is a socket's; this thread waits on
// the layer's objects, so the limit is the layer's clock and a close ends it at once.
HandOverResult SendHandOver(HWND window, UINT message, WPARAM wParam, DWORD timeoutMs, HANDLE closeAsked);

}  // namespace shell
