// The message map entries the program's windows use, each cracking its message's parameters into the
// handler's usual signature. Use between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP.
#pragma once

#include "platform/mfc/object.h"

// Makes an entry that is matched by message number alone: code and ids are 0 and are not looked
// at. The body is variadic because it may contain commas.
#define AFX_ON_SIMPLE(message, ...) AFX_MAP_ENTRY(message, 0, 0, 0, nullptr, __VA_ARGS__)
#define AFX_POINT_OF(lParam) CPoint(static_cast<LPARAM>(lParam))

// Windows.
#define ON_WM_CREATE() \
    AFX_ON_SIMPLE(WM_CREATE, *result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); return true;)
// Handlers without an answer leave *result at the 0 that CWnd::WindowProc set. Returning true also
// ends the dispatch, so the default procedure runs only if the handler calls it, for instance
// through Default().
#define ON_WM_DESTROY() AFX_ON_SIMPLE(WM_DESTROY, self->OnDestroy(); return true;)
// Runs before AfxWndProc detaches the object, so the handler can still use m_hWnd.
#define ON_WM_NCDESTROY() AFX_ON_SIMPLE(WM_NCDESTROY, self->OnNcDestroy(); return true;)
#define ON_WM_CLOSE() AFX_ON_SIMPLE(WM_CLOSE, self->OnClose(); return true;)
// The handler has to validate the update region, through BeginPaint or the default procedure;
// otherwise WM_PAINT keeps coming.
#define ON_WM_PAINT() AFX_ON_SIMPLE(WM_PAINT, self->OnPaint(); return true;)
#define ON_WM_NCPAINT() AFX_ON_SIMPLE(WM_NCPAINT, self->OnNcPaint(); return true;)
// The handler's answer goes back as it is: non-zero says that the background has been erased.
#define ON_WM_ERASEBKGND()                                                                                   \
    AFX_ON_SIMPLE(WM_ERASEBKGND, *result = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))); \
                  return true;)
#define ON_WM_TIMER() AFX_ON_SIMPLE(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(wParam)); return true;)
#define ON_WM_SIZE()                                                                                 \
    AFX_ON_SIMPLE(WM_SIZE, self->OnSize(static_cast<UINT>(wParam), static_cast<SHORT>(LOWORD(lParam)), \
                                        static_cast<SHORT>(HIWORD(lParam)));                           \
                  return true;)
// Each word is read as signed, because a window may lie left of or above the origin: 0xFFF6
// arrives as -10.
#define ON_WM_MOVE() \
    AFX_ON_SIMPLE(WM_MOVE, self->OnMove(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))); return true;)
#define ON_WM_SHOWWINDOW() \
    AFX_ON_SIMPLE(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return true;)
// wParam carries two values, the activation state in the low word and the minimised flag in the
// high word. The other window may be absent, and FromHandle then passes null on.
#define ON_WM_ACTIVATE()                                                                                       \
    AFX_ON_SIMPLE(WM_ACTIVATE, self->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), \
                                                HIWORD(wParam) != 0);                                            \
                  return true;)
#define ON_WM_ACTIVATEAPP() \
    AFX_ON_SIMPLE(WM_ACTIVATEAPP, self->OnActivateApp(static_cast<BOOL>(wParam), static_cast<DWORD>(lParam)); return true;)
#define ON_WM_ENABLE() AFX_ON_SIMPLE(WM_ENABLE, self->OnEnable(static_cast<BOOL>(wParam)); return true;)
// The window that loses the focus may be null or have no object of its own. FromHandle gives null
// or a wrapper that dies with the window, so a handler should not keep the pointer.
#define ON_WM_SETFOCUS() \
    AFX_ON_SIMPLE(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return true;)
#define ON_WM_KILLFOCUS() \
    AFX_ON_SIMPLE(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return true;)
#define ON_WM_CAPTURECHANGED() \
    AFX_ON_SIMPLE(WM_CAPTURECHANGED, self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); return true;)
// The low word is read as signed because hit-test codes can be negative, HTERROR being -2. The
// high word is the mouse message that caused the call.
#define ON_WM_SETCURSOR()                                                                                     \
    AFX_ON_SIMPLE(WM_SETCURSOR, *result = self->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), \
                                                            static_cast<SHORT>(LOWORD(lParam)), HIWORD(lParam)); \
                  return true;)
// lParam is -1 instead of a screen position when the menu was asked for from the keyboard.
#define ON_WM_CONTEXTMENU()                                                                                  \
    AFX_ON_SIMPLE(WM_CONTEXTMENU,                                                                           \
                  self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), AFX_POINT_OF(lParam)); \
                  return true;)
// wParam arrives unmasked. The system uses its four low bits, so a handler compares (id & 0xFFF0)
// with the SC_ values.
#define ON_WM_SYSCOMMAND() \
    AFX_ON_SIMPLE(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(wParam), lParam); return true;)
#define ON_WM_WINDOWPOSCHANGED() \
    AFX_ON_SIMPLE(WM_WINDOWPOSCHANGED, self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam)); return true;)
// The handler gets the sender's own structure, so what it changes there alters the coming move or
// resize.
#define ON_WM_WINDOWPOSCHANGING() \
    AFX_ON_SIMPLE(WM_WINDOWPOSCHANGING, self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam)); return true;)
#define ON_WM_DEVICECHANGE() \
    AFX_ON_SIMPLE(WM_DEVICECHANGE, *result = self->OnDeviceChange(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam)); return true;)
#define ON_WM_QUERYDRAGICON() \
    AFX_ON_SIMPLE(WM_QUERYDRAGICON, *result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()); return true;)
#define ON_WM_GETDLGCODE() AFX_ON_SIMPLE(WM_GETDLGCODE, *result = static_cast<LRESULT>(self->OnGetDlgCode()); return true;)
#define ON_WM_ENTERIDLE() \
    AFX_ON_SIMPLE(WM_ENTERIDLE, self->OnEnterIdle(static_cast<UINT>(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); return true;)
// The low word is the position of the item that opens the popup, and the high word tells whether
// it is the window menu. Items can still be enabled or checked here, before the popup shows.
#define ON_WM_INITMENUPOPUP()                                                                                \
    AFX_ON_SIMPLE(WM_INITMENUPOPUP, self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)),  \
                                                          LOWORD(lParam), HIWORD(lParam) != 0);                \
                  return true;)

// The non-client protocol.
#define ON_WM_NCHITTEST() AFX_ON_SIMPLE(WM_NCHITTEST, *result = self->OnNcHitTest(AFX_POINT_OF(lParam)); return true;)
// *result stays 0; the handler answers by changing the rectangles it is given. When wParam is
// FALSE, lParam points to a single RECT, which lines up with rgrc[0], so the other members must
// not be touched.
#define ON_WM_NCCALCSIZE()                                                                                  \
    AFX_ON_SIMPLE(WM_NCCALCSIZE, self->OnNcCalcSize(static_cast<BOOL>(wParam),                               \
                                                    reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));             \
                  return true;)
#define ON_WM_NCACTIVATE() AFX_ON_SIMPLE(WM_NCACTIVATE, *result = self->OnNcActivate(static_cast<BOOL>(wParam)); return true;)
// wParam is a hit-test code and the point is in screen coordinates, unlike the client-area mouse
// entries, although the expansion is the same.
#define AFX_ON_NCMOUSE(message, handler) \
    AFX_ON_SIMPLE(message, self->handler(static_cast<UINT>(wParam), AFX_POINT_OF(lParam)); return true;)
#define ON_WM_NCLBUTTONDOWN() AFX_ON_NCMOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() AFX_ON_NCMOUSE(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() AFX_ON_NCMOUSE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCMOUSEMOVE() AFX_ON_NCMOUSE(WM_NCMOUSEMOVE, OnNcMouseMove)

// Mouse and keyboard.
#define AFX_ON_MOUSE(message, handler) \
    AFX_ON_SIMPLE(message, self->handler(static_cast<UINT>(wParam), AFX_POINT_OF(lParam)); return true;)
// wParam holds the MK_ key and button flags here, and the point is in client coordinates.
#define ON_WM_MOUSEMOVE() AFX_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_ON_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_ON_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_ON_MOUSE(WM_MBUTTONUP, OnMButtonUp)
// The rotation is signed: a high word of 0xFF88 is -120, one notch towards the user. The point is
// in screen coordinates, unlike that of the other client-area mouse entries.
#define ON_WM_MOUSEWHEEL()                                                                                   \
    AFX_ON_SIMPLE(WM_MOUSEWHEEL, *result = self->OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), \
                                                              AFX_POINT_OF(lParam));                          \
                  return true;)
#define ON_WM_MOUSELEAVE() AFX_ON_SIMPLE(WM_MOUSELEAVE, self->OnMouseLeave(); return true;)
// The low word of lParam is the repeat count, the high word the scan code and flags. With
// 0x401E0001 the handler gets count 1 and flags 0x401E, where the 0x4000 bit says that the key was
// already down.
#define AFX_ON_KEY(message, handler)                                                                   \
    AFX_ON_SIMPLE(message, self->handler(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); \
                  return true;)
#define ON_WM_KEYDOWN() AFX_ON_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_ON_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_SYSKEYDOWN() AFX_ON_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() AFX_ON_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_CHAR() AFX_ON_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSCHAR() AFX_ON_KEY(WM_SYSCHAR, OnSysChar)

// Children: colours, owner draw, scrolling. WM_CTLCOLOR entries serve every WM_CTLCOLOR* message; the
// kind (CTLCOLOR_*) is the message's offset from WM_CTLCOLORMSGBOX.
#define ON_WM_CTLCOLOR()                                                                                     \
    AFX_ON_SIMPLE(WM_CTLCOLOR,                                                                               \
                  *result = reinterpret_cast<LRESULT>(self->OnCtlColor(                                      \
                      CDC::FromHandle(reinterpret_cast<HDC>(wParam)), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), \
                      AfxGetCurrentMessage()->message - WM_CTLCOLORMSGBOX));                                 \
                  return true;)
// *result is set after the handler has run, so the message is answered TRUE whatever the handler
// did.
#define ON_WM_DRAWITEM()                                                                                    \
    AFX_ON_SIMPLE(WM_DRAWITEM, self->OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); \
                  *result = TRUE; return true;)
// lParam is null for the window's own scroll bar, and the handler then gets a null bar. The
// position is only 16 bits wide and has a meaning just for SB_THUMBPOSITION and SB_THUMBTRACK. A
// derived class's entry is found before CWnd's, so its handler must call CWnd::OnHScroll if
// controls are to get the reflected message.
#define ON_WM_HSCROLL()                                                                                     \
    AFX_ON_SIMPLE(WM_HSCROLL, self->OnHScroll(LOWORD(wParam), HIWORD(wParam),                                \
                                              reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))); \
                  return true;)
#define ON_WM_VSCROLL()                                                                                     \
    AFX_ON_SIMPLE(WM_VSCROLL, self->OnVScroll(LOWORD(wParam), HIWORD(wParam),                                \
                                              reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))); \
                  return true;)

// Any message.
#define ON_MESSAGE(message, handler) AFX_ON_SIMPLE(message, *result = self->handler(wParam, lParam); return true;)
// The number is known only at run time, so the entry stores the variable's address and the lookup
// reads its value at each search. The 0xC000 is not compared, and a variable that is still 0
// matches nothing.
#define ON_REGISTERED_MESSAGE(variable, handler) \
    AFX_MAP_ENTRY(0xC000, 0, 0, 0, &(variable), *result = self->handler(wParam, lParam); return true;)

// Commands and control notifications (WM_COMMAND). A command is code 0, as a button's BN_CLICKED.
#define ON_COMMAND(id, handler) AFX_MAP_ENTRY(WM_COMMAND, 0, id, id, nullptr, self->handler(); return true;)
// Both ends belong to the range. For ids 100 to 104 the handler gets the actual id, say 102, and
// can subtract the first to get index 2.
#define ON_COMMAND_RANGE(id, lastId, handler) \
    AFX_MAP_ENTRY(WM_COMMAND, 0, id, lastId, nullptr, self->handler(LOWORD(wParam)); return true;)
#define ON_CONTROL(code, id, handler) AFX_MAP_ENTRY(WM_COMMAND, code, id, id, nullptr, self->handler(); return true;)
#define ON_CONTROL_RANGE(code, id, lastId, handler) \
    AFX_MAP_ENTRY(WM_COMMAND, code, id, lastId, nullptr, self->handler(LOWORD(wParam)); return true;)
// Makes the same entry as ON_COMMAND; if a map has both for one id, the earlier one wins.
#define ON_BN_CLICKED(id, handler) ON_CONTROL(0, id, handler)
#define ON_BN_DOUBLECLICKED(id, handler) ON_CONTROL(5, id, handler)
#define ON_BN_SETFOCUS(id, handler) ON_CONTROL(6, id, handler)
#define ON_BN_KILLFOCUS(id, handler) ON_CONTROL(7, id, handler)
#define ON_STN_CLICKED(id, handler) ON_CONTROL(0, id, handler)
#define ON_STN_DBLCLK(id, handler) ON_CONTROL(1, id, handler)
#define ON_EN_SETFOCUS(id, handler) ON_CONTROL(0x0100, id, handler)
#define ON_EN_KILLFOCUS(id, handler) ON_CONTROL(0x0200, id, handler)
#define ON_EN_CHANGE(id, handler) ON_CONTROL(0x0300, id, handler)
#define ON_EN_UPDATE(id, handler) ON_CONTROL(0x0400, id, handler)
#define ON_EN_MAXTEXT(id, handler) ON_CONTROL(0x0501, id, handler)
// Codes are unique only within one kind of control: 1 is also ON_LBN_SELCHANGE and ON_STN_DBLCLK.
// The id decides which control is meant.
#define ON_CBN_SELCHANGE(id, handler) ON_CONTROL(1, id, handler)
#define ON_CBN_DBLCLK(id, handler) ON_CONTROL(2, id, handler)
#define ON_CBN_SETFOCUS(id, handler) ON_CONTROL(3, id, handler)
#define ON_CBN_KILLFOCUS(id, handler) ON_CONTROL(4, id, handler)
#define ON_CBN_EDITCHANGE(id, handler) ON_CONTROL(5, id, handler)
#define ON_CBN_EDITUPDATE(id, handler) ON_CONTROL(6, id, handler)
#define ON_CBN_DROPDOWN(id, handler) ON_CONTROL(7, id, handler)
#define ON_CBN_CLOSEUP(id, handler) ON_CONTROL(8, id, handler)
#define ON_CBN_SELENDOK(id, handler) ON_CONTROL(9, id, handler)
#define ON_LBN_SELCHANGE(id, handler) ON_CONTROL(1, id, handler)
#define ON_LBN_DBLCLK(id, handler) ON_CONTROL(2, id, handler)

// Notifications (WM_NOTIFY): handler(NMHDR*, LRESULT*); the _EX forms answer whether they handled it,
// and the range forms get the control id first.
#define ON_NOTIFY(code, id, handler)                                                                          \
    AFX_MAP_ENTRY(WM_NOTIFY, static_cast<UINT>(code), id, id, nullptr,                                        \
                  self->handler(reinterpret_cast<NMHDR*>(lParam), result); return true;)
// The id comes from the header, which is also what CWnd::OnNotify searches by, not from wParam.
// The cast of code is needed because many notification codes are negative: -2 becomes 0xFFFFFFFE,
// as in the header's unsigned field.
#define ON_NOTIFY_RANGE(code, id, lastId, handler)                                                            \
    AFX_MAP_ENTRY(WM_NOTIFY, static_cast<UINT>(code), id, lastId, nullptr,                                    \
                  self->handler(static_cast<UINT>(reinterpret_cast<NMHDR*>(lParam)->idFrom),                  \
                                reinterpret_cast<NMHDR*>(lParam), result);                                    \
                  return true;)
// A zero answer sends the message on to the default procedure. No later entry is tried, because
// FindMessageEntry returns just the first match.
#define ON_NOTIFY_EX(code, id, handler)                                                                       \
    AFX_MAP_ENTRY(WM_NOTIFY, static_cast<UINT>(code), id, id, nullptr,                                        \
                  return self->handler(static_cast<UINT>(id), reinterpret_cast<NMHDR*>(lParam), result) != 0;)
#define ON_NOTIFY_EX_RANGE(code, id, lastId, handler)                                                         \
    AFX_MAP_ENTRY(WM_NOTIFY, static_cast<UINT>(code), id, lastId, nullptr,                                    \
                  return self->handler(static_cast<UINT>(reinterpret_cast<NMHDR*>(lParam)->idFrom),           \
                                       reinterpret_cast<NMHDR*>(lParam), result) != 0;)

// Reflection: the control itself handles what it told its parent.
#define ON_NOTIFY_REFLECT(code, handler)                                                                      \
    AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, nullptr,                        \
                  self->handler(reinterpret_cast<NMHDR*>(lParam), result); return true;)
// A zero answer lets the parent go on to its own map. The id fields are 0 and are not compared,
// since the control is handling its own notification.
#define ON_NOTIFY_REFLECT_EX(code, handler)                                                                   \
    AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, nullptr,                        \
                  return self->handler(reinterpret_cast<NMHDR*>(lParam), result) != 0;)
// The added base keeps reflected entries apart from those for the control's own children:
// WM_COMMAND, 0x0111, becomes 0xBD11. Returning true means that the parent's map is not consulted.
#define ON_CONTROL_REFLECT(code, handler) \
    AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, nullptr, self->handler(); return true;)
#define ON_CONTROL_REFLECT_EX(code, handler) \
    AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, nullptr, return self->handler() != 0;)
// A null brush counts as not handled, and CWnd::OnCtlColor in the parent then takes the default
// brush. The kind can still be computed because the current message is the parent's original one
// during reflection.
#define ON_WM_CTLCOLOR_REFLECT()                                                                              \
    AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0, nullptr,                                            \
                  *result = reinterpret_cast<LRESULT>(self->CtlColor(                                         \
                      CDC::FromHandle(reinterpret_cast<HDC>(wParam)),                                         \
                      AfxGetCurrentMessage()->message - WM_CTLCOLORMSGBOX));                                  \
                  return *result != 0;)
// No scroll bar is passed, since the control is the bar itself. Taking the message keeps
// CWnd::OnHScroll in the parent from calling Default.
#define ON_WM_HSCROLL_REFLECT() \
    AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, 0, 0, 0, nullptr, self->HScroll(LOWORD(wParam), HIWORD(wParam)); return true;)
#define ON_WM_VSCROLL_REFLECT() \
    AFX_MAP_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, 0, 0, 0, nullptr, self->VScroll(LOWORD(wParam), HIWORD(wParam)); return true;)
