// The framework's menu: owns its HMENU (destroyed with the object unless detached); submenus and
// FromHandle give wrappers that live while their menu does.
#pragma once

#include "platform/loader/loader.h"
#include "platform/menus/menus.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"

class CWnd;

// Holds only the handle. Ownership is recorded outside the object, by Attach, so a non-null
// m_hMenu alone does not mean that this object will destroy the menu.
class CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)
public:
    HMENU m_hMenu = nullptr;

    CMenu() = default;
    // Copying is ruled out because two objects with one handle could not both be its owner.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    ~CMenu() override { DestroyMenu(); }
    // Null gives null. The caller does not own the result and must not delete it.
    static CMenu* FromHandle(HMENU menu);
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    BOOL Attach(HMENU menu);
    // Gives up the menu without destroying it; the caller must then destroy the returned handle or
    // hand it on.
    HMENU Detach();

    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL LoadMenu(UINT id) { return Attach(::LoadMenuA(nullptr, MAKEINTRESOURCEA(id))); }
    BOOL LoadMenu(LPCSTR name) { return Attach(::LoadMenuA(nullptr, name)); }
    BOOL DestroyMenu();

    // A position without a submenu gives a null handle and so a null pointer.
    CMenu* GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
    // With MF_POPUP, idOrSubmenu is a submenu's handle, and this menu then destroys the submenu
    // along with itself. A CMenu that owns the submenu should therefore Detach it.
    BOOL AppendMenu(UINT flags, UINT_PTR idOrSubmenu = 0, LPCSTR text = nullptr)
    {
        return ::AppendMenuA(m_hMenu, flags, idOrSubmenu, text);
    }
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrSubmenu = 0, LPCSTR text = nullptr)
    {
        return ::InsertMenuA(m_hMenu, position, flags, idOrSubmenu, text);
    }
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR idOrSubmenu = 0, LPCSTR text = nullptr)
    {
        return ::ModifyMenuA(m_hMenu, position, flags, idOrSubmenu, text);
    }
    // An item's submenu survives RemoveMenu but is destroyed by DeleteMenu.
    BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
    BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
    UINT CheckMenuItem(UINT item, UINT check) { return ::CheckMenuItem(m_hMenu, item, check); }
    // The -1 for an item that does not exist becomes 0xFFFFFFFF through the cast.
    UINT EnableMenuItem(UINT item, UINT enable) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable)); }
    BOOL CheckMenuRadioItem(UINT first, UINT last, UINT check, UINT flags)
    {
        return ::CheckMenuRadioItem(m_hMenu, first, last, check, flags);
    }
    BOOL SetDefaultItem(UINT item, BOOL byPosition = FALSE) { return ::SetMenuDefaultItem(m_hMenu, item, byPosition); }
    // A failure's -1 likewise becomes 0xFFFFFFFF, so compare with that before using the count as a
    // loop bound.
    UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    // Tracks the menu at (x, y) in screen coordinates; commands go to the owner (see TrackPopupMenu).
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* ignored = nullptr);
};
