// Dialogs: templates declared in code (dialog units turned into pixels with the kit's base units),
// modal and modeless dialogs, the modal loop with its owner disabled, and the dialog manager (Tab and
// Shift+Tab between WS_TABSTOP controls, Enter for the default button, Esc for IDCANCEL, mnemonics: Alt+letter,
// or the letter alone where the focus takes no characters). Where the dialog manager gives the focus, an
// edit's whole text is selected and the default frame follows a focused push button; the focus given back
// to a dialog passes over a control that can no longer take it.
//
// Tests drive a modal loop through its idle handler: whenever the loop finds its queue empty it sends
// WM_ENTERIDLE to the owner and calls the handler, which may feed input or end the dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/user/user_types.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CONTROL = 0x0400;

// Dialog codes (WM_GETDLGCODE).
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
constexpr UINT MSGF_DIALOGBOX = 0;

constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = static_cast<int>(sizeof(LRESULT));
constexpr int DWLP_USER = static_cast<int>(2 * sizeof(LRESULT));
constexpr int DLGWINDOWEXTRA = static_cast<int>(3 * sizeof(LRESULT));

// Command ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The dialog window class.
#define WC_DIALOG "#32770"

namespace platform::dialogs {

// One control of a template; sizes in dialog units, unless the template says pixels.
struct ItemTemplate {
    std::string className;  // "Button", "Static", "Edit", or any registered class
    std::string text;       // code page 932
    int id = 0;
    DWORD style = 0;        // WS_CHILD and WS_VISIBLE are added
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
    DWORD style = 0;  // WS_POPUP is implied for a top-level dialog
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string title;  // code page 932
    bool pixels = false;  // sizes already in pixels
    std::vector<ItemTemplate> items;
};

// The program's dialog templates by resource id; templates are not copied.
void RegisterDialogTemplate(UINT id, const DialogTemplate* dialog);
const DialogTemplate* FindDialogTemplate(LPCSTR name);

// What a top-level window centres on: its owner's rectangle while the owner shows (not minimised), else
// the work area of the owner's monitor (of the primary monitor without an owner). A window placed there is
// then kept within the work area of that rectangle's monitor (gdi/screen.h), so it stays on its owner's.
RECT CentringArea(HWND owner);

// The idle handler of modal loops (tests); null restores the plain wait.
void SetModalIdleHandler(std::function<void(HWND dialog)> handler);
// For the kit's other modal loops (popup menus): runs the idle handler with the loop's window; false
// when there is none (the loop then waits for input).
bool RunModalIdleHandler(HWND window);

}  // namespace platform::dialogs

HWND CreateDialogIndirectParamA(HINSTANCE instance, const platform::dialogs::DialogTemplate* dialog, HWND owner,
                                DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const platform::dialogs::DialogTemplate* dialog, HWND owner,
                                DLGPROC proc, LPARAM param);
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
inline HWND CreateDialogParam(HINSTANCE i, LPCSTR t, HWND o, DLGPROC p, LPARAM l) { return CreateDialogParamA(i, t, o, p, l); }
inline INT_PTR DialogBoxParam(HINSTANCE i, LPCSTR t, HWND o, DLGPROC p, LPARAM l) { return DialogBoxParamA(i, t, o, p, l); }
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsDialogMessageA(HWND dialog, MSG* msg);
inline BOOL IsDialogMessage(HWND dialog, MSG* msg) { return IsDialogMessageA(dialog, msg); }
BOOL MapDialogRect(HWND dialog, RECT* rect);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
inline BOOL SetDlgItemText(HWND d, int id, LPCSTR t) { return SetDlgItemTextA(d, id, t); }
inline UINT GetDlgItemText(HWND d, int id, LPSTR b, int n) { return GetDlgItemTextA(d, id, b, n); }
inline LRESULT SendDlgItemMessage(HWND d, int id, UINT m, WPARAM w, LPARAM l) { return SendDlgItemMessageA(d, id, m, w, l); }
