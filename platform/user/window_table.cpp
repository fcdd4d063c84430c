/*
 * Keeps the process's windows and classes in one shared state behind a single mutex and answers
 * lookups on it. The functions ending in Locked take no lock themselves: the caller holds
 * WindowLock() across the call and while using a container reference or pointer it returns. Screen
 * positions come from climbing the parent chain, with ScreenRectLocked and ClientOriginLocked
 * calling each other.
 */
#include "platform/user/window_table.h"

#include <algorithm>
#include <unordered_map>

#include "platform/text/codepage.h"

namespace platform::user {
namespace {

struct Tables {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    std::vector<HWND> topLevel;
    std::vector<std::shared_ptr<WindowClass>> classes;
};

Tables& State()
{
    static Tables* tables = new Tables;  // threads may end (and lose their windows) while the process exits
    return *tables;
}

}  // namespace

std::mutex& WindowLock()
{
    return State().lock;
}

std::shared_ptr<Window> LookupWindowLocked(HWND hwnd)
{
    auto& windows = State().windows;
    auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == windows.end() ? nullptr : it->second;
}

std::vector<HWND>& TopLevelWindowsLocked()
{
    return State().topLevel;
}

// Points into the live list, so use it only under the lock. Null means a message-only window or a
// parent that is not in the table.
std::vector<HWND>* SiblingsLocked(const Window& window)
{
    if (window.messageOnly)
        return nullptr;
    if (!window.parent)
        return &State().topLevel;
    auto parent = LookupWindowLocked(window.parent);
    return parent ? &parent->children : nullptr;
}

// Appends each parent before its children, depth first: A with children B and C, and D under B,
// gives A, B, D, C.
void CollectFamilyLocked(HWND hwnd, std::vector<HWND>& out)
{
    out.push_back(hwnd);
    if (auto window = LookupWindowLocked(hwnd)) {
        for (HWND child : window->children)
            CollectFamilyLocked(child, out);
    }
}

RECT ScreenRectLocked(const Window& window)
{
    RECT r = window.rect;
    // A child's rect is relative to the parent's client area: a top-level parent at left 100 with
    // client.left 8 puts a child at left 10 on screen at 118.
    if (auto parent = LookupWindowLocked(window.parent)) {
        const POINT origin = ClientOriginLocked(*parent);
        r.left += origin.x;
        r.right += origin.x;
        r.top += origin.y;
        r.bottom += origin.y;
    }
    return r;
}

POINT ClientOriginLocked(const Window& window)
{
    const RECT r = ScreenRectLocked(window);
    return POINT{r.left + window.client.left, r.top + window.client.top};
}

bool HasNonClientPart(const Window& window)
{
    return window.client.left != 0 || window.client.top != 0 || window.client.right != window.rect.right - window.rect.left ||
           window.client.bottom != window.rect.bottom - window.rect.top;
}

std::shared_ptr<WindowClass> LookupClassLocked(LPCSTR nameOrAtom)
{
    auto& classes = State().classes;
    const auto value = reinterpret_cast<uintptr_t>(nameOrAtom);
    if (value == 0)
        return nullptr;
    if (value < 0x10000) {
        for (auto& windowClass : classes) {
            if (windowClass->atom == value)
                return windowClass;
        }
        return nullptr;
    }
    for (auto& windowClass : classes) {
        if (lstrcmpiA(windowClass->name.c_str(), nameOrAtom) == 0)
            return windowClass;
    }
    return nullptr;
}

std::vector<std::shared_ptr<WindowClass>>& ClassesLocked()
{
    return State().classes;
}

std::unordered_map<uintptr_t, std::shared_ptr<Window>>& WindowsLocked()
{
    return State().windows;
}

HWND DesktopHandle()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
}

// True when the bits from 40 up equal exactly 1, so 0x10000000000 is the lowest match;
// DesktopHandle() shifts down to 0 and is not remote.
bool IsRemoteHandle(HWND hwnd)
{
    return (reinterpret_cast<uintptr_t>(hwnd) >> 40) == 1;
}

}  // namespace platform::user
