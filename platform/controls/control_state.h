// Internal to the controls: each control keeps its state in an object whose pointer lives in the
// window's first extra slot, made at WM_NCCREATE and deleted at WM_NCDESTROY; and what the controls
// share for colours, owner drawing, bitmaps, fonts, texts and painting.
#pragma once

#include "platform/controls/controls.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gdi/gdi.h"
#include "platform/input/input.h"
#include "platform/timers/timers.h"
#include "platform/user/builtin_class.h"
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

// The brush the parent answers to a WM_CTLCOLOR* message (which also sets the DC's colours), else the
// system colour's.
HBRUSH ParentBrush(HWND control, HDC dc, UINT ctlColorMessage, int fallbackColor);
// Asks the parent to draw an owner-drawn control (WM_DRAWITEM); false without a parent.
bool SendDrawItem(HWND control, UINT controlType, UINT itemId, UINT action, UINT state, HDC dc, const RECT& rect,
                  ULONG_PTR itemData);
// Copies a bitmap handle's picture to (x, y) at its own size; false when the handle is no bitmap.
bool DrawBitmapAt(HDC dc, HANDLE bitmap, int x, int y);
SIZE BitmapSize(HANDLE bitmap);
// What controls share for WM_SETFONT, WM_GETFONT and WM_SETTEXT (which repaints): true when the message
// was one of them. `font` is the control's own font slot; a transparent control (one its parent gave the
// null brush) repaints over the parent's area under it (RedrawOverParent).
bool HandleFontAndText(HWND control, HFONT& font, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                       bool transparent = false);
// Paints a control through BeginPaint/EndPaint (or into the DC that WM_PRINTCLIENT-style callers pass in
// wParam), calling draw(dc) when there is a DC.
template <typename Draw>
void PaintControl(HWND control, WPARAM dcGiven, Draw draw)
{
    if (dcGiven) {
        draw(reinterpret_cast<HDC>(dcGiven));
        return;
    }
    PAINTSTRUCT paint;
    if (HDC dc = BeginPaint(control, &paint))
        draw(dc);
    EndPaint(control, &paint);
}


// A 13-pixel check box or radio mark in its box (buttons, list view check boxes).
void DrawCheckMark(HDC dc, const RECT& box, UINT check, bool radio, bool enabled);
// A held arrow, spin button or page click repeats after kFirstDelayMs, then every kRepeatMs, on the
// layer's clock, through the control's timer kRepeatTimer.
constexpr UINT kFirstDelayMs = 400;
constexpr UINT kRepeatMs = 100;
constexpr UINT_PTR kRepeatTimer = 1;
// Tells the parent of a scroll bar or trackbar of a scroll action: WM_VSCROLL when `vertical`, else
// WM_HSCROLL, with the control's handle.
void SendScroll(HWND control, bool vertical, WORD code, int position = 0);
// The mouse position in lParam along a control's axis.
inline int AlongAxis(bool vertical, LPARAM lParam)
{
    return vertical ? static_cast<SHORT>(HIWORD(lParam)) : static_cast<SHORT>(LOWORD(lParam));
}
// Repaints a control; one drawn without a background of its own (`transparent`: its parent answered the
// null brush) is repainted over its parent's picture of that place, so that nothing it drew before stays.
void RedrawOverParent(HWND control, bool transparent);
// True for the edit child of a drop-down combo box (which hands it the keys of its list).
bool IsComboEdit(HWND edit);
// Registers a control class whose state lives in the first extra slot; a control's source calls it
// from its `platform::user::BuiltInClass`.
ATOM RegisterControlClass(const char* name, WNDPROC proc, UINT style, LPCSTR cursor = nullptr);

}  // namespace platform::controls
