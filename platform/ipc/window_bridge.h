// Windows of the user's other processes: each process that has top-level windows listens on a local
// socket in the user's runtime folder, and answers FindWindow, IsWindow, PostMessage and SendMessage for
// them. Both ends check that the peer runs as the same user. Only integer message arguments cross, so
// system messages below WM_USER other than WM_NULL and WM_CLOSE are refused (ERROR_ACCESS_DENIED).
#pragma once

#include <string>

#include "platform/user/user_types.h"

namespace platform::ipc {

// Starts this process's listener once (the first top-level window calls it).
void EnsureWindowBridge();
// A handle for a matching top-level window of another process, or null.
HWND FindRemoteWindow(LPCSTR className, LPCSTR windowName);
bool IsRemoteWindow(HWND hwnd);
// False with the last error set when the window or its process is gone.
bool PostRemoteMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// `limitSeconds` 0: wait for the answer however long it takes; otherwise give up then (ERROR_TIMEOUT).
bool SendRemoteMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                       unsigned limitSeconds = 0);
// The walk over top-level windows continues into the other processes: their first window after the last
// local one (after = null), or the next after a remote window; null at the end.
HWND NextRemoteTopLevelWindow(HWND after);
HANDLE GetRemoteProperty(HWND hwnd, LPCSTR name);
// A private message of this program whose arguments are addresses: other processes may not post or send
// it to any window of this process (ERROR_ACCESS_DENIED).
void KeepMessageLocal(UINT message);

// The folder of the sockets: $ORVELLA_RUNTIME_DIR, else $XDG_RUNTIME_DIR/orvella, else
// /tmp/orvella-<uid>. It must be a folder of this user that no one else may enter: a named folder that
// is not one gives way to the other two, with a line on standard error.
void SetRuntimeFolder(const std::string& folder);
std::string RuntimeFolder();

}  // namespace platform::ipc
