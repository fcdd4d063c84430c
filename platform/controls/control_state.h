// Internal: each control keeps its state in an object whose pointer lives in the window's first extra
// slot, made at WM_NCCREATE and deleted at WM_NCDESTROY.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/user/user.h"

namespace platform::controls {

template <typename State>
State* StateOf(HWND hwnd)
{
    return reinterpret_cast<State*>(GetWindowLongPtrA(hwnd, 0));
}

// Runs the control's procedure with its state, making and freeing the state at the window's ends.
template <typename State, LRESULT (*Proc)(HWND, State&, UINT, WPARAM, LPARAM)>
LRESULT StatefulProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(new State));
    State* state = StateOf<State>(hwnd);
    if (!state)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, 0, 0);
        LRESULT result = Proc(hwnd, *state, message, wParam, lParam);
        delete state;
        return result;
    }
    return Proc(hwnd, *state, message, wParam, lParam);
}

}  // namespace platform::controls
