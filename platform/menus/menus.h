// Menus: menu objects with string, separator and popup items (created in code or loaded from templates
// declared in code by resource id), and popup menus tracked modally at a point (TrackPopupMenu). The
// kit has no menu bars. A tracked menu is a top-level window of class "#32768" that captures the
// mouse and reads the keyboard: the arrows move the highlight over enabled items, Enter or a click
// (release of the tracking button) chooses, Esc or a click outside cancels, an item's "&" letter
// chooses it. Submenus inside a popup are shown but do not cascade.
//
// Tests drive the loop through the modal idle handler (platform::dialogs::SetModalIdleHandler), which
// receives the menu window; GetMenuItemRect gives where each item shows.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi_types.h"
#include "platform/user/user_types.h"

// Item flags (AppendMenu, InsertMenu, ModifyMenu, GetMenuState).
constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MFT_RADIOCHECK = 0x0200;

namespace platform::menus {
// The class of a tracked menu's window.
constexpr char kMenuWindowClass[] = "#32768";
}  // namespace platform::menus

// TrackPopupMenu.
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// The system menu of a window (made on first use, destroyed with the window): restore, move, minimise, a
// separator and close. The kit shows it nowhere; its states rule WM_SYSCOMMAND's default handling (a
// greyed or disabled close makes the window ignore SC_CLOSE: Alt+F4 and the close request of the
// window manager). `revert` destroys the window's copy and answers null.
constexpr UINT SC_SIZE = 0xF000;
constexpr UINT SC_MOVE = 0xF010;
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_CLOSE = 0xF060;
constexpr UINT SC_RESTORE = 0xF120;
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// WM_MENUSELECT's "menu closed" flags value.
constexpr UINT MF_MENUCLOSED = 0xFFFF;

HMENU CreatePopupMenu();
HMENU CreateMenu();
// Destroys the menu and the submenus of its popup items.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text);
// RemoveMenu keeps a removed item's submenu; DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// Both answer the previous state, -1 (0xFFFFFFFF) for a missing item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
int GetMenuItemCount(HMENU menu);
// The command id, -1 (as UINT) for a popup item, 0 for a separator or a missing item.
UINT GetMenuItemID(HMENU menu, int position);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
// Loads a menu template registered by resource id; null when there is none.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
inline BOOL AppendMenu(HMENU m, UINT f, UINT_PTR id, LPCSTR t) { return AppendMenuA(m, f, id, t); }
inline BOOL InsertMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCSTR t) { return InsertMenuA(m, p, f, id, t); }
inline BOOL ModifyMenu(HMENU m, UINT p, UINT f, UINT_PTR id, LPCSTR t) { return ModifyMenuA(m, p, f, id, t); }
inline int GetMenuString(HMENU m, UINT i, LPSTR b, int n, UINT f) { return GetMenuStringA(m, i, b, n, f); }
inline HMENU LoadMenu(HINSTANCE i, LPCSTR name) { return LoadMenuA(i, name); }

// Tracks the popup menu at (x, y) (screen) until an item is chosen or the menu is cancelled. The owner
// hears WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT and WM_EXITMENULOOP (not with
// TPM_NONOTIFY), and a chosen command as a posted WM_COMMAND; with TPM_RETURNCMD the command is the
// answer instead (0 when cancelled). Without TPM_RETURNCMD the answer is whether one was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
// Ends the menu being tracked on this thread (as cancelled).
BOOL EndMenu();
// Where an item of the tracked menu shows, in screen coordinates.
BOOL GetMenuItemRect(HWND owner, HMENU menu, UINT position, RECT* rect);

namespace platform::menus {

// A menu declared in code: items with their text (code page 932), command id and MF_ flags; an item with
// children is a popup. A separator has MF_SEPARATOR.
struct MenuItemTemplate {
    std::string text;
    UINT id = 0;
    UINT flags = 0;
    std::vector<MenuItemTemplate> children;
};
struct MenuTemplate {
    std::vector<MenuItemTemplate> items;
};

// The program's menu templates by resource id; templates are not copied.
void RegisterMenuTemplate(UINT id, const MenuTemplate* menu);

// Layout of a popup menu (pixels): item height, separator height, text margins.
constexpr int kItemHeight = 19;
constexpr int kSeparatorHeight = 9;
constexpr int kTextLeft = 20;
constexpr int kTextRight = 16;
constexpr int kBorder = 3;

}  // namespace platform::menus
