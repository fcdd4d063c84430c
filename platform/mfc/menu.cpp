/*
 * Maps menu handles to CMenu objects through two tables behind one lock: menus that an object
 * owns, and wrappers for handles that no object owns. FromHandle looks in the owned table first,
 * so an attached menu yields its real object. Attach enters an object as owner and Detach removes
 * it. DestroyMenu asks the table who owns the handle before it destroys anything.
 */
#include "platform/mfc/menu.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/mfc/window.h"

IMPLEMENT_DYNAMIC(CMenu, CObject)

namespace {

// The state below is never destroyed: a process that did not use it pages in no destructors at exit.
std::mutex g_menuLock;
auto& g_ownedMenus = *new std::unordered_map<HMENU, CMenu*>;
auto& g_menuWrappers = *new std::unordered_map<HMENU, std::unique_ptr<CMenu>>;
constexpr size_t kMenuWrappersPruneAbove = 64;

}  // namespace

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_menuLock);
    if (auto it = g_ownedMenus.find(menu); it != g_ownedMenus.end())
        return it->second;
    auto& slot = g_menuWrappers[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
    }
    CMenu* out = slot.get();
    // Dead wrappers are dropped only when the table holds more than 64, so the 65th entry starts a
    // sweep. The entry about to be returned is spared.
    if (g_menuWrappers.size() > kMenuWrappersPruneAbove)
        for (auto it = g_menuWrappers.begin(); it != g_menuWrappers.end();) {
            if (it->second.get() != out && !::IsMenu(it->first)) {
                // A null handle also makes the wrapper's destructor return early from DestroyMenu,
                // which would otherwise lock g_menuLock again while this function holds it.
                it->second->m_hMenu = nullptr;  // wrappers never destroy their menu
                it = g_menuWrappers.erase(it);
            } else {
                ++it;
            }
        }
    return out;
}

BOOL CMenu::Attach(HMENU menu)
{
    // Null is refused before DestroyMenu, so a failed create or load leaves the present menu in
    // place.
    if (!menu)
        return FALSE;
    DestroyMenu();
    m_hMenu = menu;
    std::lock_guard<std::mutex> guard(g_menuLock);
    // A later owner replaces the entry; the earlier object then no longer counts as owner and will
    // not destroy the menu.
    g_ownedMenus[menu] = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    if (menu) {
        std::lock_guard<std::mutex> guard(g_menuLock);
        auto it = g_ownedMenus.find(menu);
        if (it != g_ownedMenus.end() && it->second == this)
            g_ownedMenus.erase(it);
    }
    return menu;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // Only a menu this object owns is destroyed; a wrapper just lets go.
    bool owned = false;
    {
        // Ownership is read before Detach, which erases the entry, and the lock is released first
        // because Detach takes it too.
        std::lock_guard<std::mutex> guard(g_menuLock);
        auto it = g_ownedMenus.find(m_hMenu);
        owned = it != g_ownedMenus.end() && it->second == this;
    }
    HMENU menu = Detach();
    return owned ? ::DestroyMenu(menu) : FALSE;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const
{
    // The first call only measures. The length leaves out the terminating null, hence the + 1
    // below.
    const int length = ::GetMenuStringA(m_hMenu, item, nullptr, 0, flags);
    LPSTR buffer = text.GetBufferSetLength(length);
    const int got = ::GetMenuStringA(m_hMenu, item, buffer, length + 1, flags);
    text.ReleaseBuffer(got);
    return got;
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* ignored)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, ignored);
}
