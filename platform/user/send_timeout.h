// SendMessage with a limit on the wait, for a sender that must not hang on a receiver that never
// answers (a program handing over to its running instance).
#pragma once

#include "platform/user/user.h"

// SendMessage that gives up after `timeoutMs` (layer clock; for a window of another process, whole
// seconds rounded up): FALSE with ERROR_TIMEOUT then, FALSE with the send's error when it failed.
// The flags are accepted for their names' sake; the sender always runs what is sent to it meanwhile.
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;
LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result);
inline LRESULT SendMessageTimeout(HWND h, UINT m, WPARAM w, LPARAM l, UINT f, UINT t, DWORD_PTR* r)
{
    return SendMessageTimeoutA(h, m, w, l, f, t, r);
}
