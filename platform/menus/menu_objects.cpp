// Menu objects: creation, items by command or by position, states, queries and menu templates.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/errors.h"
#include "platform/loader/loader.h"
#include "platform/menus/menu_table.h"
#include "platform/user/window_table.h"

using platform::menus::MenuItem;

namespace {

// Keeps menus in one process-wide table from handle to item list, beside a table of registered
// templates, both guarded by g_lock. Exported calls take the lock and then use the helpers here
// whose names end in Locked; those expect it held and must not take it, because std::mutex is not
// recursive. Calls that address a single item find it through ItemLocked. A submenu is an ordinary
// table entry that its parent item refers to by handle, so building and destroying follow these
// handles recursively. GetSystemMenu is built on top of the exported calls.
struct Menu {
    bool popup = true;
    std::vector<MenuItem> items;
};

// The state below is never destroyed: a process that did not use it pages in no destructors at exit.
std::mutex g_lock;
auto& g_menus = *new std::unordered_map<HMENU, Menu>;
// Handles rise by 4 (0x5000, 0x5004, ...) and are not reused, so the handle of a destroyed menu
// finds nothing rather than a newer menu.
uintptr_t g_nextHandle = 0x5000;
// Holds bare pointers: a registered template must stay alive for as long as LoadMenuA may be asked
// for its id.
auto& g_templates = *new std::map<UINT, const platform::menus::MenuTemplate*>;
constexpr DWORD kResourceNameNotFound = 1814;

HMENU NewMenuLocked(bool popup)
{
    HMENU handle = reinterpret_cast<HMENU>(g_nextHandle);
    g_nextHandle += 4;
    g_menus[handle].popup = popup;
    return handle;
}

// The pointer holds only under g_lock and until that menu is erased. Adding other menus does not
// move it, since unordered_map keeps its elements in place.
Menu* FindLocked(HMENU menu)
{
    auto it = g_menus.find(menu);
    return it == g_menus.end() ? nullptr : &it->second;
}

// The item addressed by position (MF_BYPOSITION) or by command id, searched through submenus as the
// system does; the menu that holds it comes back in `owner`.
MenuItem* ItemLocked(HMENU menu, UINT item, UINT flags, Menu** owner = nullptr, size_t* index = nullptr)
{
    Menu* m = FindLocked(menu);
    if (!m)
        return nullptr;
    // A position counts in this menu alone; only the search by command id below goes down into
    // submenus.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return nullptr;
        if (owner)
            *owner = m;
        if (index)
            *index = item;
        return &m->items[item];
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        // Popup items and separators never match by id, so a search for command 0 does not stop at
        // one of them.
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            if (owner)
                *owner = m;
            if (index)
                *index = i;
            return &it;
        }
        // The search goes depth first in item order, so of two items with the same id the earlier
        // one wins. The innermost call fills in owner and index, which then name the submenu and
        // not the menu the search began in.
        if ((it.flags & MF_POPUP) && it.submenu)
            if (MenuItem* found = ItemLocked(it.submenu, item, flags, owner, index))
                return found;
    }
    return nullptr;
}

MenuItem MakeItem(UINT flags, UINT_PTR idOrSubmenu, LPCSTR text)
{
    MenuItem item;
    // MF_BYPOSITION says how the caller addressed the item and is no state of it, so it is not
    // stored.
    item.flags = flags & ~MF_BYPOSITION;
    if (flags & MF_POPUP)
        item.submenu = reinterpret_cast<HMENU>(idOrSubmenu);
    else
        item.id = static_cast<UINT>(idOrSubmenu);
    // For bitmap and owner-drawn items the text argument carries a handle or the program's own
    // data, so reading it as a string could run into arbitrary memory.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text)
        item.text = text;
    return item;
}

void DestroyLocked(HMENU menu)
{
    auto it = g_menus.find(menu);
    if (it == g_menus.end())
        return;
    // The submenu handles are copied out first, because erasing the menu destroys the item list
    // they stand in.
    std::vector<HMENU> submenus;
    for (const MenuItem& item : it->second.items)
        if ((item.flags & MF_POPUP) && item.submenu)
            submenus.push_back(item.submenu);
    // Erased before the recursion: a submenu that refers back to this menu then finds it gone, and
    // the descent ends.
    g_menus.erase(it);
    for (HMENU sub : submenus)
        DestroyLocked(sub);
}

HMENU BuildLocked(const std::vector<platform::menus::MenuItemTemplate>& items, bool popup)
{
    HMENU menu = NewMenuLocked(popup);
    for (const auto& t : items) {
        MenuItem item;
        item.text = t.text;
        item.flags = t.flags & ~MF_BYPOSITION;
        // Children make an item a popup even without MF_POPUP in the template, and MF_POPUP
        // without children gives an empty submenu. Such an item keeps id 0, since the template's
        // id is not taken over.
        if (!t.children.empty() || (t.flags & MF_POPUP)) {
            item.flags |= MF_POPUP;
            item.submenu = BuildLocked(t.children, true);
        } else {
            item.id = t.id;
        }
        g_menus[menu].items.push_back(item);
    }
    return menu;
}

}  // namespace

namespace platform::menus {

// The items are copied under the lock, so the caller can lay out and paint while the menu changes
// or is destroyed. An unknown handle gives an empty list, which only `exists` tells apart from an
// empty menu.
std::vector<MenuItem> SnapshotItems(HMENU menu, bool* exists)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Menu* m = FindLocked(menu);
    if (exists)
        *exists = m != nullptr;
    return m ? m->items : std::vector<MenuItem>{};
}

void RegisterMenuTemplate(UINT id, const MenuTemplate* menu)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_templates[id] = menu;
}

}  // namespace platform::menus

HMENU CreatePopupMenu()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return NewMenuLocked(true);
}

HMENU CreateMenu()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return NewMenuLocked(false);
}

BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!FindLocked(menu))
        return FALSE;
    DestroyLocked(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    std::lock_guard<std::mutex> guard(g_lock);
    return FindLocked(menu) != nullptr;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Menu* m = FindLocked(menu);
    if (!m)
        return FALSE;
    m->items.push_back(MakeItem(flags, idOrSubmenu, text));
    return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Menu* m = FindLocked(menu);
    if (!m)
        return FALSE;
    Menu* owner = m;
    size_t index = m->items.size();  // a position past the end (or 0xFFFFFFFF) appends
    if (!(flags & MF_BYPOSITION)) {
        // By command, the new item goes in front of the one found, in whichever submenu holds it;
        // owner and index are both redirected here. An unknown command inserts nothing.
        if (!ItemLocked(menu, position, flags, &owner, &index))
            return FALSE;
    } else if (position < m->items.size()) {
        index = position;
    }
    // With 5 items, position 2 puts the new one before the third, and position 9 leaves index at
    // 5, the end.
    owner->items.insert(owner->items.begin() + static_cast<ptrdiff_t>(index), MakeItem(flags, idOrSubmenu, text));
    return TRUE;
}

// The item is replaced as a whole: flags that are not passed again, such as MF_CHECKED, are lost.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text)
{
    std::lock_guard<std::mutex> guard(g_lock);
    MenuItem* item = ItemLocked(menu, position, flags);
    if (!item)
        return FALSE;
    *item = MakeItem(flags, idOrSubmenu, text);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Menu* owner = nullptr;
    size_t index = 0;
    if (!ItemLocked(menu, position, flags, &owner, &index))
        return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Menu* owner = nullptr;
    size_t index = 0;
    MenuItem* item = ItemLocked(menu, position, flags, &owner, &index);
    if (!item)
        return FALSE;
    // Read before the erase, after which `item` no longer points at the removed entry.
    HMENU sub = (item->flags & MF_POPUP) ? item->submenu : nullptr;
    owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(index));
    if (sub)
        DestroyLocked(sub);
    return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard<std::mutex> guard(g_lock);
    MenuItem* it = ItemLocked(menu, item, flags);
    if (!it)
        return 0xFFFFFFFF;
    const DWORD previous = it->flags & MF_CHECKED;
    // Only the check bit changes. The same flags argument also carries MF_BYPOSITION for the
    // lookup, so it must not be stored as it is.
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard<std::mutex> guard(g_lock);
    MenuItem* it = ItemLocked(menu, item, flags);
    if (!it)
        return -1;
    // Both bits are reported together: 0 was enabled, 1 greyed, 2 disabled and 3 both. The -1 for
    // a missing item can't be mistaken for one of these.
    const BOOL previous = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

// Checks one item of a range and unchecks the rest, in this menu only and not in its submenus.
// With first 100, last 103 and check 102, items 100, 101 and 103 lose their mark and 102 gets the
// radio mark. The answer is whether the item to check was met.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Menu* m = FindLocked(menu);
    if (!m)
        return FALSE;
    bool found = false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        const UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : it.id;
        // Both ends of the range belong to it. Popups and separators inside it keep their flags.
        if (key < first || key > last || (it.flags & (MF_POPUP | MF_SEPARATOR)))
            continue;
        const bool on = key == check;
        found = found || on;
        it.flags = (it.flags & ~(MF_CHECKED | MFT_RADIOCHECK)) | (on ? MF_CHECKED | MFT_RADIOCHECK : 0);
    }
    return found;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Menu* m = FindLocked(menu);
    if (!m)
        return FALSE;
    for (MenuItem& it : m->items)
        it.flags &= ~MF_DEFAULT;
    // 0xFFFFFFFF asks for no default item, which the loop above has already brought about.
    if (item == 0xFFFFFFFF)
        return TRUE;
    MenuItem* it = ItemLocked(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it)
        return FALSE;
    it->flags |= MF_DEFAULT;
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard<std::mutex> guard(g_lock);
    Menu* m = FindLocked(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard<std::mutex> guard(g_lock);
    // A negative position is refused before the cast to UINT.
    MenuItem* it = position < 0 ? nullptr : ItemLocked(menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (!it || (it->flags & MF_SEPARATOR))
        return 0;
    return (it->flags & MF_POPUP) ? 0xFFFFFFFF : it->id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard<std::mutex> guard(g_lock);
    MenuItem* it = ItemLocked(menu, item, flags);
    if (!it)
        return 0xFFFFFFFF;
    if (it->flags & MF_POPUP) {
        Menu* sub = FindLocked(it->submenu);
        const UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // A popup answers its item count above the low byte of its flags: three items and flags
        // 0x0010 give 0x0310. Flags above 0xFF, such as MF_DEFAULT, are left out because the count
        // takes their place.
        return (count << 8) | (it->flags & 0xFF);
    }
    return it->flags;
}

// Without a buffer, or with a size of 0 or less, the answer is the full text length in bytes,
// without the terminator. Otherwise it is the number of bytes copied.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags)
{
    std::lock_guard<std::mutex> guard(g_lock);
    MenuItem* it = ItemLocked(menu, item, flags);
    if (!it)
        return 0;
    const int length = static_cast<int>(it->text.size());
    if (!buffer || size <= 0)
        return length;
    // One byte is kept for the terminator: a text of 5 bytes with size 5 copies 4.
    const int copied = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, it->text.data(), static_cast<size_t>(copied));
    buffer[copied] = '\0';
    return copied;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    std::lock_guard<std::mutex> guard(g_lock);
    MenuItem* it = position < 0 ? nullptr : ItemLocked(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return it && (it->flags & MF_POPUP) ? it->submenu : nullptr;
}

HMENU LoadMenuA(HINSTANCE, LPCSTR name)
{
    UINT id = 0;
    // The id comes either in the pointer value itself or as decimal text after "#", so "#120" and
    // the integer resource 120 load the same template. A name of neither form leaves id 0.
    if (IS_INTRESOURCE(name))
        id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    else if (name && name[0] == '#')
        id = static_cast<UINT>(std::strtoul(name + 1, nullptr, 10));
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_templates.find(id);
    if (it == g_templates.end() || !it->second)
        return platform::FailWith(kResourceNameNotFound, HMENU(nullptr));
    // Each load builds a fresh set of menus, so changes to one copy reach neither the template nor
    // other copies.
    return BuildLocked(it->second->items, false);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    // The window lock is held only to read or change the window's field. It is released before the
    // menu calls, which take g_lock, so the two locks are never nested here.
    HMENU existing = nullptr;
    {
        std::lock_guard<std::mutex> guard(platform::user::WindowLock());
        auto window = platform::user::LookupWindowLocked(hwnd);
        if (!window)
            return platform::FailWith(ERROR_INVALID_WINDOW_HANDLE, HMENU(nullptr));
        existing = window->systemMenu;
        // Detached from the window under its lock before being destroyed, so a later call does not
        // pick up a dead handle from the window.
        if (revert)
            window->systemMenu = nullptr;
    }
    if (revert) {
        if (existing)
            DestroyMenu(existing);
        return nullptr;
    }
    if (existing)
        return existing;
    HMENU menu = CreatePopupMenu();
    // "元のサイズに戻す(&R)", "移動(&M)", "最小化(&N)", "閉じる(&C)" + Alt+F4
    AppendMenuA(menu, MF_STRING, SC_RESTORE,
                "\x8c\xb3\x82\xcc\x83\x54\x83\x43\x83\x59\x82\xc9\x96\xdf\x82\xb7(&R)");
    AppendMenuA(menu, MF_STRING, SC_MOVE, "\x88\xda\x93\xae(&M)");
    AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "\x8d\xc5\x8f\xac\x89\xbb(&N)");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, SC_CLOSE, "\x95\xc2\x82\xb6\x82\xe9(&C)\tAlt+F4");
    {
        std::lock_guard<std::mutex> guard(platform::user::WindowLock());
        // The window is looked up again because it may have gone while no lock was held. In that
        // case nobody would own the new menu, and it is destroyed below.
        if (auto window = platform::user::LookupWindowLocked(hwnd)) {
            window->systemMenu = menu;
            return menu;
        }
    }
    DestroyMenu(menu);
    return nullptr;
}
