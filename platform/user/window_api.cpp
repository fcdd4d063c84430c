// Creating and destroying windows, and the window object's fields: extra bytes and the GWL indexes,
// relations, properties, text, visibility, rectangles, the invalid area, focus and capture.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#include "platform/gdi/gdi.h"
#include "platform/input/input.h"
#include "platform/ipc/window_bridge.h"
#include "platform/menus/menus.h"
#include "platform/kernel/threads.h"
#include "platform/text/codepage.h"
#include "platform/user/builtin_class.h"
#include "platform/user/message_queue.h"
#include "platform/user/user.h"
#include "platform/user/window_table.h"

using namespace platform;
using namespace platform::user;

// Set by CreateWindowExA for WS_CHILD without a parent. HWND_MESSAGE counts as no parent there.
constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;


namespace {

// The next handle to give out, changed under WindowLock. It only grows, by 2 for each window, so a
// destroyed window's handle is not handed to a later one.
uintptr_t g_nextHandle = 0x20000;
// One capture for the whole process, whichever thread owns the window; guarded by WindowLock.
// Forget clears it when the window goes.
HWND g_capture = nullptr;
// Each thread has its own focus, so it needs no lock, but a thread can neither see nor clear the
// focus of another.
thread_local HWND t_focus = nullptr;

// The returned pointer keeps the object alive after the lock is released, yet the window may leave
// the table at any moment. Don't call this with WindowLock held: std::mutex is not recursive and
// the thread would block on itself.
std::shared_ptr<Window> Lookup(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    return LookupWindowLocked(hwnd);
}

// The top-level window that holds the window (itself when it is one); null for a message-only window.
HWND TopLevelOf(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(hwnd);
    // Only parent links are followed, not owners: a dialog owned by a main window is its own
    // top-level window.
    while (window && window->parent)
        window = LookupWindowLocked(window->parent);
    return window && !window->messageOnly ? window->handle : nullptr;
}

// Runs fn on the window's fields under the window lock; false (last error set) for a bad handle.
template <typename Fn>
bool WithWindow(HWND hwnd, Fn fn)
{
    // The lock is held while fn runs. So fn must not send messages, call window procedures or use
    // Lookup or WithWindow; callers copy out what they need and act on it afterwards.
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(hwnd);
    if (!window)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    fn(*window);
    return true;
}

// An owned window stays above its owner: the top-level windows below `owner` that it owns (through others
// too) come up to just above it, in their order.
void LiftOwnedLocked(std::vector<HWND>& topLevel, HWND owner)
{
    // Follows the chain of owners upward: when A owns B and B owns C, C counts as owned by A too.
    auto ownedBy = [&](HWND candidate) {
        for (auto window = LookupWindowLocked(candidate); window && window->owner;
             window = LookupWindowLocked(window->owner))
            if (window->owner == owner)
                return true;
        return false;
    };
    auto at = std::find(topLevel.begin(), topLevel.end(), owner);
    if (at == topLevel.end())
        return;
    std::vector<HWND> owned;
    // Only windows behind the owner are collected; those already above it keep their places. They
    // are copied before remove_if, which leaves the tail it cuts off in an unspecified state.
    std::copy_if(at + 1, topLevel.end(), std::back_inserter(owned), ownedBy);
    if (owned.empty())
        return;
    topLevel.erase(std::remove_if(at + 1, topLevel.end(), ownedBy), topLevel.end());
    // With the order D1, A, X, D2, D3 and A owning the three D windows, D2 and D3 are taken out
    // and put in before A: D1, D2, D3, A, X.
    topLevel.insert(std::find(topLevel.begin(), topLevel.end(), owner), owned.begin(), owned.end());
}

// Needs the window lock. A window that belongs to no sibling list, for which SiblingsLocked gives
// null, is left as it is.
void Unlink(Window& window)
{
    if (auto* siblings = SiblingsLocked(window))
        siblings->erase(std::remove(siblings->begin(), siblings->end(), window.handle), siblings->end());
}

// Drops a window from the tables, without messages.
void Forget(HWND hwnd)
{
    std::shared_ptr<Window> window;
    {
        std::lock_guard<std::mutex> guard(WindowLock());
        // This shared pointer keeps the object alive past the erase below, as its threadId is
        // still needed to reach the queue.
        window = LookupWindowLocked(hwnd);
        if (!window)
            return;
        Unlink(*window);
        WindowsLocked().erase(reinterpret_cast<uintptr_t>(hwnd));
        // Pairs with the increment in CreateWindowExA, so that the class's count matches its
        // windows in the table.
        window->windowClass->windows--;
        if (g_capture == hwnd)
            g_capture = nullptr;
    }
    // This clears the focus of the calling thread only, as t_focus is thread-local.
    if (t_focus == hwnd)
        t_focus = nullptr;
    // Done after the lock is released: what still waits in the owning thread's queue for this
    // handle goes with the window.
    if (auto queue = QueueOfThread(window->threadId))
        queue->PurgeWindow(hwnd);
}

// A thread that ends takes its windows with it.
void ForgetWindowsOfThread(DWORD threadId)
{
    // The handles are gathered first because Forget takes the lock itself and erases from the very
    // table being walked. These windows get no WM_DESTROY or WM_NCDESTROY.
    std::vector<HWND> handles;
    {
        std::lock_guard<std::mutex> guard(WindowLock());
        for (auto& entry : WindowsLocked()) {
            if (entry.second->threadId == threadId)
                handles.push_back(entry.second->handle);
        }
    }
    for (HWND hwnd : handles)
        Forget(hwnd);
}

// Rounds the extra bytes up to whole LONG_PTR slots. With slots of 8 bytes, 10 becomes (10 + 7) /
// 8 * 8 = 16; zero and negative counts give 0.
size_t ExtraSize(int windowExtra)
{
    const size_t slot = sizeof(LONG_PTR);
    return (static_cast<size_t>(std::max(windowExtra, 0)) + slot - 1) / slot * slot;
}

// A null pattern matches everything, while an empty one matches only empty text. The comparison
// ignores case.
bool Matches(const char* wanted, const std::string& actual)
{
    return !wanted || lstrcmpiA(wanted, actual.c_str()) == 0;
}

bool MatchesClass(const char* wanted, const WindowClass& windowClass)
{
    // A value from 1 to 0xFFFF is a class atom in the shape of a pointer and is compared as a
    // number, never read as a string. Null falls through to Matches and accepts every class.
    const auto atom = reinterpret_cast<uintptr_t>(wanted);
    if (wanted && atom < 0x10000)
        return windowClass.atom == atom;
    return Matches(wanted, windowClass.name);
}

std::string PropertyName(LPCSTR name)
{
    // An atom becomes its decimal text, so atom 5 and the string "#5" name the same property. Null
    // would turn into "#0", which is why the property functions refuse it before they get here.
    const auto value = reinterpret_cast<uintptr_t>(name);
    if (value < 0x10000) {
        std::string atom = "#";
        return atom += std::to_string(value);
    }
    return name;
}

// Property names compare as atom names do, without regard to case.
std::vector<std::pair<std::string, HANDLE>>::iterator FindProperty(Window& window, const std::string& key)
{
    // The iterator is good only while the window lock is held, and is end() when the window has no
    // such property.
    return std::find_if(window.properties.begin(), window.properties.end(),
                        [&](const auto& property) { return lstrcmpiA(property.first.c_str(), key.c_str()) == 0; });
}

}  // namespace

namespace platform::user {

// Calls the procedure directly, without a queue, so it is meant for the thread that owns the
// window. The procedure is copied under the lock and run after its release, because it will call
// functions that take the lock again. A missing window answers 0, which CreateWindowExA reads as a
// refusal of WM_NCCREATE.
LRESULT CallWindowOfThisThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> guard(WindowLock());
        if (auto window = LookupWindowLocked(hwnd))
            proc = window->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Null starts the walk at the topmost window. A handle that has left the list meanwhile ends the
// walk instead of starting it over.
HWND NextLocalTopLevelWindow(HWND after)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto& top = TopLevelWindowsLocked();
    if (!after)
        return top.empty() ? nullptr : top.front();
    auto it = std::find(top.begin(), top.end(), after);
    return it == top.end() || it + 1 == top.end() ? nullptr : *(it + 1);
}

// Goes through the windows in z-order, so the topmost match wins. The title is compared with the
// stored text; no message is sent, and windows on their way out are skipped.
HWND FindLocalTopLevelWindow(LPCSTR className, LPCSTR windowName)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    for (HWND hwnd : TopLevelWindowsLocked()) {
        auto window = LookupWindowLocked(hwnd);
        if (window && !window->destroying && MatchesClass(className, *window->windowClass) &&
            Matches(windowName, window->text))
            return hwnd;
    }
    return nullptr;
}

}  // namespace platform::user

namespace {

// Both hooks are single slots: setting one replaces the hook before it, and null turns it off.
// They are atomic because the setter takes no lock and may run on another thread than the caller
// of the hook.
std::atomic<platform::user::CreateWindowHook> g_createHook{nullptr};
std::atomic<platform::user::CaptureReleasedHook> g_captureReleasedHook{nullptr};

// Asks the window for its client area (WM_NCCALCSIZE) and keeps the answer, cut to the window. At
// creation the request is the window's rectangle; on a change of size the three rectangles of
// NCCALCSIZE_PARAMS (new window, old window, old client, all in the parent's client coordinates).
void CalculateClient(HWND hwnd, const RECT* oldRect, RECT oldClient, WINDOWPOS* pos)
{
    RECT rect{};
    if (!WithWindow(hwnd, [&](Window& window) { rect = window.rect; }))
        return;
    RECT answer = rect;
    // No old rectangle means the window is being created: its procedure is then called directly
    // with a single RECT, and the answer comes back in that same RECT.
    if (oldRect) {
        // The stored client area is relative to its window, while the message wants the parent's
        // coordinates: with the old window at left 100, a client left of 4 becomes 104.
        OffsetRect(&oldClient, oldRect->left, oldRect->top);
        NCCALCSIZE_PARAMS params{{rect, *oldRect, oldClient}, pos};
        SendMessageA(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        answer = params.rgrc[0];
    } else {
        CallWindowOfThisThread(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&answer));
    }
    // The window is looked up again, since its procedure may have destroyed or resized it while
    // answering. The clamps therefore use the rectangle it has now.
    WithWindow(hwnd, [&](Window& window) {
        const LONG width = window.rect.right - window.rect.left;
        const LONG height = window.rect.bottom - window.rect.top;
        RECT& c = window.client;
        // For a window {100, 50, 300, 200} the answer {104, 70, 296, 196} is kept as {4, 20, 196,
        // 146}. Right and bottom are clamped from the new left and top upward, so the client area
        // can be empty but never negative.
        c.left = std::clamp<LONG>(answer.left - window.rect.left, 0, width);
        c.top = std::clamp<LONG>(answer.top - window.rect.top, 0, height);
        c.right = std::clamp<LONG>(answer.right - window.rect.left, c.left, width);
        c.bottom = std::clamp<LONG>(answer.bottom - window.rect.top, c.top, height);
    });
}

}  // namespace

void platform::user::SetCreateWindowHook(CreateWindowHook hook)
{
    g_createHook = hook;
}

void platform::user::SetCaptureReleasedHook(CaptureReleasedHook hook)
{
    g_captureReleasedHook = hook;
}

// Works in two stages. Under the lock the window is filled in and entered into the table and its
// sibling list; after the release come the hook, WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE, in that
// order. The window has to be in the table before the first message, since its procedure will use
// the handle at once.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // HWND_MESSAGE is a marker, not a window: it is remembered as a flag and dropped as parent, or
    // the parent check below would refuse it.
    const bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly)
        parent = nullptr;
    if ((style & WS_CHILD) && !parent)
        return FailWith(ERROR_TLW_WITH_WSCHILD, HWND(nullptr));
    const DWORD threadId = GetCurrentThreadId();
    CurrentQueue();
    // Comes before the class lookup, so that built-in class names are found by it, and before the
    // lock is taken.
    RegisterBuiltInClasses();
    auto window = std::make_shared<Window>();
    {
        std::lock_guard<std::mutex> guard(WindowLock());
        auto windowClass = LookupClassLocked(className);
        if (!windowClass)
            return FailWith(ERROR_CANNOT_FIND_WND_CLASS, HWND(nullptr));
        if (parent && !LookupWindowLocked(parent))
            return FailWith(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
        window->handle = reinterpret_cast<HWND>(g_nextHandle);
        g_nextHandle += 2;
        window->windowClass = windowClass;
        window->threadId = threadId;
        // Each window gets its own copy of the procedure, so that one window can be subclassed
        // alone.
        window->proc = windowClass->proc;
        window->style = style;
        window->exStyle = exStyle;
        window->messageOnly = messageOnly;
        // For a child the menu argument is its id. For any other window the menu is not stored by
        // this function; it only reaches the hook and the procedure through the creation record.
        if (style & WS_CHILD) {
            window->parent = parent;
            window->id = reinterpret_cast<UINT_PTR>(menu);
        } else {
            window->owner = parent;
        }
        // A negative size counts as 0, so x = 10 with width -5 gives left 10 and right 10. The
        // creation record below still carries the size as it was asked for.
        window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        // The client area covers the whole window until CalculateClient has asked the procedure.
        window->client = RECT{0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
        window->visible = (style & WS_VISIBLE) != 0;
        window->enabled = (style & WS_DISABLED) == 0;
        window->instance = instance;
        window->extra.assign(ExtraSize(windowClass->windowExtra), 0);
        windowClass->windows++;
        WindowsLocked().emplace(reinterpret_cast<uintptr_t>(window->handle), window);
        // A new top-level window goes on top; a new child below its siblings, so that the children of
        // a dialog keep their creation order (which is their tab order).
        if (auto* siblings = SiblingsLocked(*window)) {
            // The front of a sibling list is the top of the z-order, the back its bottom.
            if (window->parent)
                siblings->push_back(window->handle);
            else
                siblings->insert(siblings->begin(), window->handle);
        }
    }
    HWND hwnd = window->handle;
    if (!window->parent && !messageOnly)
        ipc::EnsureWindowBridge();

    CREATESTRUCTA create{param,
                         instance,
                         menu,
                         parent,
                         height,
                         width,
                         y,
                         x,
                         static_cast<LONG>(style),
                         windowName,
                         className,
                         exStyle};
    LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // The hook sees the window after it has entered the table but before any message reaches its
    // procedure.
    if (auto hook = g_createHook.load())
        hook(hwnd, create);
    // On refusal the window is dropped through Forget and not DestroyWindow, so it gets no
    // WM_DESTROY for a WM_CREATE it never saw. Forget does nothing if the procedure already
    // removed the window.
    if (!CallWindowOfThisThread(hwnd, WM_NCCREATE, 0, createParam)) {
        CallWindowOfThisThread(hwnd, WM_NCDESTROY, 0, 0);
        Forget(hwnd);
        return nullptr;
    }
    CalculateClient(hwnd, nullptr, RECT{}, nullptr);
    // By now the window is fully set up, so a refusal takes the whole way through DestroyWindow,
    // with its owned windows and children.
    if (CallWindowOfThisThread(hwnd, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // Reads the current flag rather than the style argument, as the window may have been hidden or
    // destroyed while it handled WM_CREATE.
    if (window->visible) {
        // Created visible: shown from the start, so the presenters show it as they show a window made visible.
        NotifyWindowEvent(hwnd, WindowEvent::shown);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return hwnd;
}

// Tears a window down from the outside in: owned windows first, then the destroying event and
// WM_DESTROY, then the children, then WM_NCDESTROY, and last the table entry. The handle stays
// valid for the procedure up to and including WM_NCDESTROY.
BOOL DestroyWindow(HWND hwnd)
{
    std::vector<HWND> dependants;
    {
        std::lock_guard<std::mutex> guard(WindowLock());
        auto window = LookupWindowLocked(hwnd);
        if (!window)
            return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
        // Only the thread that owns the window may destroy it, because its procedure is called
        // directly below.
        if (window->threadId != GetCurrentThreadId())
            return FailWith(ERROR_ACCESS_DENIED, FALSE);
        // A handler that destroys the window again while it is going down gets TRUE at once, which
        // stops endless recursion.
        if (window->destroying)
            return TRUE;
        window->destroying = true;
        window->visible = false;
        // Handles are copied because each DestroyWindow below takes the lock and erases from this
        // table.
        for (auto& entry : WindowsLocked()) {
            if (entry.second->owner == hwnd)
                dependants.push_back(entry.second->handle);
        }
    }
    for (HWND owned : dependants)
        DestroyWindow(owned);
    NotifyWindowEvent(hwnd, WindowEvent::destroying);
    CallWindowOfThisThread(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    // Taken after WM_DESTROY, so children which that handler created or removed are accounted for.
    // A copy is needed because each destroyed child takes itself out of the window's list.
    WithWindow(hwnd, [&](Window& window) { children = window.children; });
    for (HWND child : children)
        DestroyWindow(child);
    CallWindowOfThisThread(hwnd, WM_NCDESTROY, 0, 0);
    HMENU systemMenu = nullptr;
    // The menu is taken out under the lock and destroyed outside it; the exchange leaves null
    // behind, so it cannot be destroyed twice.
    WithWindow(hwnd, [&](Window& window) { systemMenu = std::exchange(window.systemMenu, nullptr); });
    if (systemMenu)
        DestroyMenu(systemMenu);
    Forget(hwnd);
    return TRUE;
}

// A window being destroyed still counts as one until Forget has removed it.
BOOL IsWindow(HWND hwnd)
{
    if (IsRemoteHandle(hwnd))
        return ipc::IsRemoteWindow(hwnd) ? TRUE : FALSE;
    return Lookup(hwnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId)
{
    auto window = Lookup(hwnd);
    if (!window)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, DWORD(0));
    // The table holds windows of this process only, so the id is always our own. On failure
    // *processId is left untouched.
    if (processId)
        *processId = static_cast<DWORD>(getpid());
    return window->threadId;
}

namespace {

// Checks that a whole T fits at the byte offset: with 16 extra bytes and a T of 8, offset 8 passes
// and 9 fails. The offset need not be aligned, so callers copy through memcpy instead of using the
// slot directly.
template <typename T>
bool ExtraSlot(Window& window, int index, T*& slot)
{
    if (index < 0 || static_cast<size_t>(index) + sizeof(T) > window.extra.size())
        return false;
    slot = reinterpret_cast<T*>(window.extra.data() + index);
    return true;
}

// Reads (and with `write` replaces) one field; answers the previous value.
LONG_PTR AccessLong(HWND hwnd, int index, bool wide, bool write, LONG_PTR value, bool* written = nullptr)
{
    LONG_PTR previous = 0;
    bool ok = true;
    bool found = WithWindow(hwnd, [&](Window& window) {
        // The C-style casts let one lambda serve function pointers, handles and integers alike.
        auto field = [&](auto& member) {
            using Field = std::remove_reference_t<decltype(member)>;
            previous = (LONG_PTR)(member);
            if (write)
                member = (Field)(value);
        };
        switch (index) {
        case GWLP_WNDPROC:
            field(window.proc);
            return;
        case GWLP_HINSTANCE:
            field(window.instance);
            return;
        case GWLP_HWNDPARENT:
            // Reads the parent of a child, or else the owner. A write replaces only the owner, and
            // only in a window without a parent; it does not move the window to another parent.
            previous = reinterpret_cast<LONG_PTR>(window.parent ? window.parent : window.owner);
            if (write && !window.parent)
                window.owner = reinterpret_cast<HWND>(value);
            return;
        case GWLP_ID:
            field(window.id);
            return;
        case GWL_STYLE:
            // Only the bits are replaced. The visible and enabled fields are separate, so setting
            // WS_VISIBLE or WS_DISABLED this way neither shows nor disables the window.
            field(window.style);
            return;
        case GWL_EXSTYLE:
            field(window.exStyle);
            return;
        case GWLP_USERDATA:
            field(window.userData);
            return;
        default:
            break;
        }
        // Any other index is a byte offset into the extra bytes. Unknown negative ones are turned
        // down by ExtraSlot and end as ERROR_INVALID_INDEX.
        if (wide) {
            LONG_PTR* slot = nullptr;
            if ((ok = ExtraSlot(window, index, slot))) {
                std::memcpy(&previous, slot, sizeof previous);
                if (write)
                    std::memcpy(slot, &value, sizeof value);
            }
        } else {
            LONG* slot = nullptr;
            if ((ok = ExtraSlot(window, index, slot))) {
                LONG narrow = 0;
                std::memcpy(&narrow, slot, sizeof narrow);
                // Widening keeps the sign, so a stored -1 is read back as -1.
                previous = narrow;
                if (write) {
                    narrow = static_cast<LONG>(value);
                    std::memcpy(slot, &narrow, sizeof narrow);
                }
            }
        }
    });
    if (!found)
        return 0;
    if (!ok)
        return FailWith(ERROR_INVALID_INDEX, LONG_PTR(0));
    // Reached only on success; after a failure the caller's flag keeps the value it had.
    if (written)
        *written = write;
    SetLastError(ERROR_SUCCESS);  // a previous value of 0 is then told apart from a failure
    return previous;
}

// A changed style is told to the window (WM_STYLECHANGED), once the window table is released.
LONG_PTR WriteLong(HWND hwnd, int index, bool wide, LONG_PTR value)
{
    bool written = false;
    const LONG_PTR previous = AccessLong(hwnd, index, wide, true, value, &written);
    // Compared as DWORDs because the upper halves can differ for equal styles: with a 64-bit
    // LONG_PTR, a stored 0x80000000 reads back as a positive number, while the same bits from
    // SetWindowLongA arrive sign-extended. Writing an equal style sends nothing.
    if (written && (index == GWL_STYLE || index == GWL_EXSTYLE) && static_cast<DWORD>(previous) != static_cast<DWORD>(value)) {
        STYLESTRUCT change{static_cast<DWORD>(previous), static_cast<DWORD>(value)};
        SendMessageA(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(static_cast<LONG_PTR>(index)), reinterpret_cast<LPARAM>(&change));
        // The handler may have left an error behind, which would make a previous value of 0 look
        // like a failure.
        SetLastError(ERROR_SUCCESS);
    }
    return previous;
}

}  // namespace

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index)
{
    return AccessLong(hwnd, index, true, false, 0);
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value)
{
    return WriteLong(hwnd, index, true, value);
}

LONG GetWindowLongA(HWND hwnd, int index)
{
    // Cuts the value to a LONG, so pointer-sized fields such as the procedure or user data need
    // the Ptr form on a 64-bit system.
    return static_cast<LONG>(AccessLong(hwnd, index, false, false, 0));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value)
{
    return static_cast<LONG>(WriteLong(hwnd, index, false, value));
}

HWND GetDesktopWindow()
{
    return DesktopHandle();
}

HWND GetParent(HWND hwnd)
{
    HWND parent = nullptr;
    // An owned top-level window answers with its owner, as in Win32. Null means there is neither,
    // or that the handle is bad; only the latter sets the last error here.
    WithWindow(hwnd, [&](Window& window) { parent = window.parent ? window.parent : window.owner; });
    return parent;
}

namespace {

HWND LocalRelative(HWND hwnd, UINT relation)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    // The desktop is not in the window table. Its only relation here is GW_CHILD, the topmost
    // top-level window, where the walk with GW_HWNDNEXT begins.
    if (hwnd == DesktopHandle()) {
        auto& top = TopLevelWindowsLocked();
        return relation == GW_CHILD && !top.empty() ? top.front() : nullptr;
    }
    auto window = LookupWindowLocked(hwnd);
    if (!window)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    if (relation == GW_CHILD)
        return window->children.empty() ? nullptr : window->children.front();
    if (relation == GW_OWNER)
        return window->owner;
    std::vector<HWND>* siblings = SiblingsLocked(*window);
    if (!siblings || siblings->empty())
        return nullptr;
    auto it = std::find(siblings->begin(), siblings->end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings->front();
    case GW_HWNDLAST:
        return siblings->back();
    case GW_HWNDNEXT:
        // A window missing from its sibling list gives end(), which has to be ruled out before
        // stepping in either direction.
        return it == siblings->end() || it + 1 == siblings->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings->begin() || it == siblings->end() ? nullptr : *(it - 1);
    default:
        return FailWith(ERROR_INVALID_PARAMETER, HWND(nullptr));
    }
}

bool IsTopLevel(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(hwnd);
    // Owners are not looked at: an owned dialog is a top-level window as well.
    return window && !window->parent && !window->messageOnly;
}

}  // namespace

HWND GetWindow(HWND hwnd, UINT relation)
{
    // The walk over top-level windows goes on into the user's other processes once the local ones end.
    if (IsRemoteHandle(hwnd))
        return relation == GW_HWNDNEXT ? ipc::NextRemoteTopLevelWindow(hwnd) : nullptr;
    HWND found = LocalRelative(hwnd, relation);
    const bool walkingTopLevel = (hwnd == DesktopHandle() && relation == GW_CHILD) ||
                                 (relation == GW_HWNDNEXT && IsTopLevel(hwnd));
    // Null starts the walk over the other processes' windows. It is entered from the last local
    // window, or straight from the desktop when this process has none.
    if (!found && walkingTopLevel)
        return ipc::NextRemoteTopLevelWindow(nullptr);
    return found;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    // The walk begins at the window's parent, so a window is not its own child. Owned windows are
    // no children either.
    for (auto window = LookupWindowLocked(hwnd); window && window->parent;
         window = LookupWindowLocked(window->parent)) {
        if (window->parent == parent)
            return TRUE;
    }
    return FALSE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    // Windows of this process are preferred, even when another process has a match too.
    if (HWND local = FindLocalTopLevelWindow(className, windowName))
        return local;
    if (HWND remote = ipc::FindRemoteWindow(className, windowName))
        return remote;
    return FailWith(ERROR_FILE_NOT_FOUND, HWND(nullptr));
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE value)
{
    if (!name)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    const std::string key = PropertyName(name);
    return WithWindow(hwnd, [&](Window& window) {
        auto it = FindProperty(window, key);
        // A known name gets the new value and keeps its first spelling, so "Data" and "DATA"
        // remain a single entry.
        if (it != window.properties.end())
            it->second = value;
        else
            window.properties.emplace_back(key, value);
    });
}

HANDLE GetPropA(HWND hwnd, LPCSTR name)
{
    if (!name)
        return nullptr;
    if (IsRemoteHandle(hwnd))
        return ipc::GetRemoteProperty(hwnd, name);
    const std::string key = PropertyName(name);
    // Null stands for a missing property as well as for one stored with a null value.
    HANDLE value = nullptr;
    WithWindow(hwnd, [&](Window& window) {
        auto it = FindProperty(window, key);
        if (it != window.properties.end())
            value = it->second;
    });
    return value;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name)
{
    if (!name)
        return nullptr;
    const std::string key = PropertyName(name);
    HANDLE value = nullptr;
    WithWindow(hwnd, [&](Window& window) {
        auto it = FindProperty(window, key);
        if (it != window.properties.end()) {
            // The value is handed back and never freed here; a property still set when the window
            // goes is dropped without releasing its handle.
            value = it->second;
            window.properties.erase(it);
        }
    });
    return value;
}

namespace platform::user {

// The text as DefWindowProc keeps it.
void StoreWindowText(HWND hwnd, LPCSTR text)
{
    // Null text is stored as an empty string. The event follows outside the lock, so hooks can
    // read the new text.
    WithWindow(hwnd, [&](Window& window) { window.text = text ? text : ""; });
    NotifyWindowEvent(hwnd, WindowEvent::textChanged);
}

namespace {
std::mutex g_hookLock;
std::vector<WindowEventHook>& Hooks()
{
    // Made on first use and never deleted, so that hooks work during static initialisation and
    // while the process is exiting.
    static auto* hooks = new std::vector<WindowEventHook>;
    return *hooks;
}
}  // namespace

// There is no removal, and a hook added twice is called twice.
void AddWindowEventHook(WindowEventHook hook)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    Hooks().push_back(hook);
}

void NotifyWindowEvent(HWND hwnd, WindowEvent event)
{
    std::vector<WindowEventHook> hooks;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        // Hooks run from a copy with the lock released, so a hook may itself add hooks or raise
        // events. One added meanwhile is first called for the next event.
        hooks = Hooks();
    }
    for (WindowEventHook hook : hooks)
        hook(hwnd, event);
}

std::string WindowText(HWND hwnd)
{
    std::string text;
    WithWindow(hwnd, [&](Window& window) { text = window.text; });
    return text;
}

}  // namespace platform::user

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!Lookup(hwnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    // The text goes through the window's procedure, which can change or refuse it, instead of
    // being stored directly.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Emptied before the lookup, so that a bad handle leaves an empty string and not old contents.
    buffer[0] = '\0';
    if (!Lookup(hwnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    std::string text = WindowText(hwnd);
    // One byte is kept for the terminator: with size 5, "Window" becomes "Wind" and the answer is
    // 4. The count is in bytes, not characters.
    const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

namespace {

// Owned windows (shown ones, or those hidden with their owner) of a window, in z-order.
std::vector<HWND> OwnedWindows(HWND owner, bool hiddenByOwner)
{
    // Takes direct ownership only. The copy lets the caller show or hide these windows without
    // holding the lock.
    std::vector<HWND> owned;
    std::lock_guard<std::mutex> guard(WindowLock());
    for (HWND top : TopLevelWindowsLocked()) {
        auto window = LookupWindowLocked(top);
        if (window && window->owner == owner && !window->destroying &&
            (hiddenByOwner ? window->hiddenByOwner : window->visible))
            owned.push_back(top);
    }
    return owned;
}

void MinimizeWindow(HWND hwnd)
{
    bool visible = false;
    bool minimized = false;
    WithWindow(hwnd, [&](Window& window) {
        visible = window.visible;
        minimized = window.minimized;
    });
    // A hidden window is shown before it is minimized, so hooks get its shown event ahead of the
    // minimized one.
    if (!visible)
        platform::user::ChangeWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (minimized)
        return;
    WithWindow(hwnd, [&](Window& window) {
        window.minimized = true;
        window.style |= WS_MINIMIZE;
    });
    NotifyWindowEvent(hwnd, WindowEvent::minimized);
    // Only owned windows still visible are hidden and marked. One that was hidden beforehand stays
    // unmarked, so RestoreWindow does not bring it up.
    for (HWND owned : OwnedWindows(hwnd, false)) {
        platform::user::ChangeWindowPos(owned, nullptr, 0, 0, 0, 0,
                                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW,
                                        SW_PARENTCLOSING);
        WithWindow(owned, [&](Window& window) { window.hiddenByOwner = true; });
    }
}

void RestoreWindow(HWND hwnd)
{
    WithWindow(hwnd, [&](Window& window) {
        window.minimized = false;
        window.style &= ~WS_MINIMIZE;
        window.frameInvalid = true;
    });
    NotifyWindowEvent(hwnd, WindowEvent::restored);
    InvalidateRect(hwnd, nullptr, TRUE);
    for (HWND owned : OwnedWindows(hwnd, true)) {
        // The mark is cleared before the window is shown, so a later restore does not show it
        // again after someone has hidden it.
        WithWindow(owned, [&](Window& window) { window.hiddenByOwner = false; });
        platform::user::ChangeWindowPos(owned, nullptr, 0, 0, 0, 0,
                                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW,
                                        SW_PARENTOPENING);
    }
}

}  // namespace

BOOL ShowWindow(HWND hwnd, int command)
{
    bool was = false;
    bool minimized = false;
    // A window shown or hidden on purpose is no longer one its owner hid.
    if (!WithWindow(hwnd, [&](Window& window) {
            was = window.visible;
            minimized = window.minimized;
            window.hiddenByOwner = false;
        }))
        return FALSE;
    switch (command) {
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        // Minimizing returns early: these commands never reach the activation below.
        MinimizeWindow(hwnd);
        return was ? TRUE : FALSE;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (minimized)
            RestoreWindow(hwnd);
        break;
    default:
        break;
    }
    // Apart from the minimizing commands handled above, every command other than SW_HIDE shows the
    // window.
    const bool show = command != SW_HIDE;
    if (show != was)
        platform::user::ChangeWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                                            (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    // These commands show a top-level window as the one in use; SW_SHOWNA, SW_SHOWNOACTIVATE and a child's
    // showing leave the activation where it is.
    const bool activates = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE ||
                           command == SW_SHOWDEFAULT || command == SW_SHOWMAXIMIZED;
    // The comparison with TopLevelOf leaves out children and message-only windows. A window that
    // was already visible can still be activated.
    if (activates && TopLevelOf(hwnd) == hwnd && IsWindowEnabled(hwnd) && GetActiveWindow() != hwnd)
        SetActiveWindow(hwnd);
    return was ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd)
{
    bool minimized = false;
    WithWindow(hwnd, [&](Window& window) { minimized = window.minimized; });
    return minimized ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    // The whole chain of parents must be visible: a child with its own flag set is not visible
    // inside a hidden parent. The final FALSE is reached only when a handle in the chain is not
    // found.
    for (auto window = LookupWindowLocked(hwnd); window; window = LookupWindowLocked(window->parent)) {
        if (!window->visible)
            return FALSE;
        if (!window->parent)
            return TRUE;
    }
    return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool was = false;
    bool changed = false;
    // A window being disabled ends what it tracks (WM_CANCELMODE) and cannot keep the mouse: a capture
    // held by it or a child goes, so that the input reaches the window that disabled it (a modal box).
    if (!enable && IsWindowEnabled(hwnd))
        SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
    // The flag and the WS_DISABLED bit change together under the lock. The old state is read again
    // here, because the WM_CANCELMODE handler may have changed it.
    WithWindow(hwnd, [&](Window& window) {
        was = window.enabled;
        changed = was != (enable != FALSE);
        window.enabled = enable != FALSE;
        window.style = enable ? (window.style & ~WS_DISABLED) : (window.style | WS_DISABLED);
    });
    if (changed && !enable) {
        // Read after the window is disabled and outside the lock, which GetCapture, IsChild and
        // ReleaseCapture each take themselves.
        const HWND capture = GetCapture();
        if (capture && (capture == hwnd || IsChild(hwnd, capture)))
            ReleaseCapture();
    }
    if (changed) {
        SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
        NotifyWindowEvent(hwnd, enable ? WindowEvent::enabled : WindowEvent::disabled);
    }
    return was ? FALSE : TRUE;  // non-zero when the window was disabled before
}

BOOL IsWindowEnabled(HWND hwnd)
{
    bool enabled = false;
    // Reports the window's own flag only; EnabledWithAncestors also looks at its parents.
    WithWindow(hwnd, [&](Window& window) { enabled = window.enabled; });
    return enabled ? TRUE : FALSE;
}

namespace platform::user {

// The one path for moving, sizing, restacking, showing and hiding. It tidies the request, lets the
// window alter it in WM_WINDOWPOSCHANGING, applies it under the lock, and only then asks for the
// client area, raises the events, sends WM_WINDOWPOSCHANGED and invalidates.
bool ChangeWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags, LPARAM showStatus)
{
    RECT before{};
    RECT beforeClient{};
    bool visible = false;
    if (!WithWindow(hwnd, [&](Window& window) {
            before = window.rect;
            beforeClient = window.client;
            visible = window.visible;
        }))
        return false;
    WINDOWPOS pos{hwnd, after, x, y, std::max(width, 0), std::max(height, 0), flags};
    // Brings flags and numbers into agreement. For a window {10, 10, 110, 60}, a request of x 10,
    // y 10, width 120, height 50 gains SWP_NOMOVE but stays a change of size. Showing a visible
    // window or hiding a hidden one is dropped.
    auto settle = [&] {
        if ((pos.flags & SWP_NOMOVE) || (pos.x == before.left && pos.y == before.top)) {
            pos.flags |= SWP_NOMOVE;
            pos.x = before.left;
            pos.y = before.top;
        }
        if ((pos.flags & SWP_NOSIZE) ||
            (pos.cx == before.right - before.left && pos.cy == before.bottom - before.top)) {
            pos.flags |= SWP_NOSIZE;
            pos.cx = before.right - before.left;
            pos.cy = before.bottom - before.top;
        }
        if (visible)
            pos.flags &= ~SWP_SHOWWINDOW;
        else
            pos.flags &= ~SWP_HIDEWINDOW;
    };
    settle();
    const UINT changes = SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED;
    // Nothing is left to do, so no message is sent. A request without SWP_NOZORDER always goes on,
    // as the order is compared only later.
    if ((pos.flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER)) == (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER) &&
        !(pos.flags & changes))
        return true;
    if (pos.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
        SendMessageA(hwnd, WM_SHOWWINDOW, (pos.flags & SWP_SHOWWINDOW) ? TRUE : FALSE, showStatus);
    SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The handler may have written anything into the record, so the handle is put back, negative
    // sizes are cut to 0 and the flags are settled again.
    pos.hwnd = hwnd;
    pos.cx = std::max(pos.cx, 0);
    pos.cy = std::max(pos.cy, 0);
    settle();
    const bool moved = !(pos.flags & SWP_NOMOVE);
    const bool sized = !(pos.flags & SWP_NOSIZE);
    const bool framed = (pos.flags & SWP_FRAMECHANGED) != 0;
    const bool showing = (pos.flags & SWP_SHOWWINDOW) != 0;
    const bool hiding = (pos.flags & SWP_HIDEWINDOW) != 0;
    bool restacked = false;
    WithWindow(hwnd, [&](Window& window) {
        if (!(pos.flags & SWP_NOZORDER)) {
            if (std::vector<HWND>* siblings = SiblingsLocked(window)) {
                // Kept to see whether the order really changes: a window put back in its old place
                // raises no restacked event.
                const std::vector<HWND> order = *siblings;
                siblings->erase(std::remove(siblings->begin(), siblings->end(), hwnd), siblings->end());
                if (pos.hwndInsertAfter == HWND_BOTTOM) {
                    siblings->push_back(hwnd);
                } else if (pos.hwndInsertAfter == HWND_TOP || pos.hwndInsertAfter == HWND_TOPMOST ||
                           pos.hwndInsertAfter == HWND_NOTOPMOST) {
                    siblings->insert(siblings->begin(), hwnd);
                } else {
                    // The window goes directly behind the named sibling; if that one is not in the
                    // list, it goes to the top.
                    auto it = std::find(siblings->begin(), siblings->end(), pos.hwndInsertAfter);
                    siblings->insert(it == siblings->end() ? siblings->begin() : it + 1, hwnd);
                }
                if (pos.hwndInsertAfter == HWND_TOPMOST)
                    window.exStyle |= WS_EX_TOPMOST;
                else if (pos.hwndInsertAfter == HWND_NOTOPMOST)
                    window.exStyle &= ~WS_EX_TOPMOST;
                // Runs on every restack of a top-level window, so its owned windows stay above it
                // wherever it went.
                if (!window.parent)
                    LiftOwnedLocked(*siblings, hwnd);
                restacked = *siblings != order;
            }
        }
        window.rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
        // A window going from width 200 to 250 with client right 196 gets 196 + 250 - 200 = 246.
        // The result never falls below the client's left or top edge.
        if (sized) {
            // Until the window answers WM_NCCALCSIZE its non-client part keeps its size.
            window.client.right = std::max(window.client.left, window.client.right + pos.cx - (before.right - before.left));
            window.client.bottom = std::max(window.client.top, window.client.bottom + pos.cy - (before.bottom - before.top));
        }
        if (showing || hiding) {
            window.visible = showing;
            window.style = showing ? (window.style | WS_VISIBLE) : (window.style & ~WS_VISIBLE);
        }
        if (showing || sized || framed)
            window.frameInvalid = true;
    });
    // Must wait until the lock is released, because the procedure is asked, and uses the
    // rectangles from before the change.
    if (sized || framed)
        CalculateClient(hwnd, &before, beforeClient, &pos);
    if (moved || sized)
        NotifyWindowEvent(hwnd, WindowEvent::moved);
    if (restacked)
        NotifyWindowEvent(hwnd, WindowEvent::restacked);
    if (showing || hiding)
        NotifyWindowEvent(hwnd, showing ? WindowEvent::shown : WindowEvent::hidden);
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    // A plain move repaints nothing. SWP_NOREDRAW holds back the repaint after sizing, a frame
    // change or restacking, but not the one for a window being shown.
    const bool redraw = !(pos.flags & SWP_NOREDRAW) && (sized || framed || !(pos.flags & SWP_NOZORDER));
    if (showing || redraw)
        InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

}  // namespace platform::user

namespace platform::user {

void InvalidateFrame(HWND hwnd)
{
    // Only marks the frame; the drawing is left to PaintFrameIfDue.
    WithWindow(hwnd, [&](Window& window) { window.frameInvalid = true; });
}

void PaintFrameIfDue(HWND hwnd)
{
    bool due = false;
    WithWindow(hwnd, [&](Window& window) {
        // Tested and cleared in one step under the lock, so that each mark leads to one
        // WM_NCPAINT. A hidden window keeps its mark until it is visible.
        due = window.frameInvalid && window.visible && HasNonClientPart(window);
        if (due)
            window.frameInvalid = false;
    });
    if (due)
        SendMessageA(hwnd, WM_NCPAINT, 1, 0);
}

}  // namespace platform::user

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    if (!platform::user::ChangeWindowPos(hwnd, nullptr, x, y, width, height,
                                         SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW)))
        return FALSE;
    // ChangeWindowPos does not invalidate after a plain move, so a requested repaint is asked for
    // here.
    if (repaint)
        InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    if (!rect)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Children keep rectangles in their parent's client coordinates; the answer is on the screen.
    return WithWindow(hwnd, [&](Window& window) { *rect = ScreenRectLocked(window); }) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    if (!rect)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    // Always starts at 0, 0: a stored client area {4, 20, 196, 146} is answered as {0, 0, 192,
    // 126}.
    return WithWindow(hwnd, [&](Window& window) {
               *rect = RECT{0, 0, window.client.right - window.client.left, window.client.bottom - window.client.top};
           })
               ? TRUE
               : FALSE;
}

namespace {

void SetPaintPending(const Window& window, bool pending)
{
    // A thread that has ended has no queue left, and nothing is marked then. Callers release the
    // window lock first.
    if (auto queue = QueueOfThread(window.threadId))
        queue->SetPaintPending(window.handle, pending);
}

// The shown children of a window (top first) with the part of each that `area` covers, in the child's
// client coordinates. Called under the window lock.
std::vector<std::pair<HWND, RECT>> ChildrenUnderLocked(const Window& w, const RECT& area)
{
    std::vector<std::pair<HWND, RECT>> children;
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        auto child = LookupWindowLocked(*it);
        if (!child || !child->visible)
            continue;
        // An area {0, 0, 50, 50} over a child at {30, 40, 80, 90} gives {0, 0, 20, 10} in the
        // child's coordinates. Without an overlap the result is empty or inverted and is dropped
        // below.
        RECT part{std::max(area.left, child->rect.left) - child->rect.left,
                  std::max(area.top, child->rect.top) - child->rect.top,
                  std::min(area.right, child->rect.right) - child->rect.left,
                  std::min(area.bottom, child->rect.bottom) - child->rect.top};
        if (part.left < part.right && part.top < part.bottom)
            children.emplace_back(*it, part);
    }
    return children;
}

}  // namespace

namespace platform::user {

void InvalidateChildrenUnder(HWND hwnd, const RECT& area)
{
    std::vector<std::pair<HWND, RECT>> children;
    WithWindow(hwnd, [&](Window& w) { children = ChildrenUnderLocked(w, area); });
    // Runs outside the lock, which InvalidateRect takes, and reaches deeper descendants through
    // it.
    for (auto& [child, part] : children)
        InvalidateRect(child, &part, FALSE);
}

}  // namespace platform::user

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    std::shared_ptr<Window> window;
    bool visible = false;
    std::vector<std::pair<HWND, RECT>> children;
    if (!WithWindow(hwnd, [&](Window& w) {
            RECT client{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
            RECT add = rect ? *rect : client;
            // The pending area is one bounding rectangle: {0, 0, 10, 10} and {90, 90, 100, 100}
            // become {0, 0, 100, 100}. Once the area is validated the next call starts afresh, so
            // an old rectangle is not carried along.
            if (w.needsPaint) {
                w.invalid.left = std::min(w.invalid.left, add.left);
                w.invalid.top = std::min(w.invalid.top, add.top);
                w.invalid.right = std::max(w.invalid.right, add.right);
                w.invalid.bottom = std::max(w.invalid.bottom, add.bottom);
            } else {
                w.invalid = add;
            }
            w.needsPaint = true;
            visible = w.visible;
            // The children that the area to paint covers are painted again after the window (the kit draws
            // a parent over its children's place). The area is the whole pending one: a child painted since
            // an earlier part was added would otherwise stay under the parent's picture.
            children = ChildrenUnderLocked(w, w.invalid);
        }))
        return FALSE;
    window = Lookup(hwnd);
    // Hidden windows keep their invalid area but get no WM_PAINT until shown.
    if (window && visible)
        SetPaintPending(*window, true);
    // Recurses down the tree, each child with its own part, and ends at windows with no shown
    // child under the area.
    for (auto& [child, part] : children)
        InvalidateRect(child, &part, erase);
    return TRUE;
}

// The rectangle is ignored: the whole pending area is dropped, and the queue is told that no paint
// is due.
BOOL ValidateRect(HWND hwnd, const RECT*)
{
    if (!WithWindow(hwnd, [&](Window& window) {
            window.needsPaint = false;
            window.invalid = RECT{};
        }))
        return FALSE;
    if (auto window = Lookup(hwnd))
        SetPaintPending(*window, false);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    bool pending = false;
    // Only reports the area; it stays pending until it is validated.
    WithWindow(hwnd, [&](Window& window) {
        pending = window.needsPaint;
        if (rect)
            *rect = pending ? window.invalid : RECT{};
    });
    return pending ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd)
{
    bool pending = false;
    if (!WithWindow(hwnd, [&](Window& window) { pending = window.needsPaint && window.visible; }))
        return FALSE;
    // Sent straight to the window instead of waiting for the queue. With no client area to paint,
    // a frame marked invalid is still drawn.
    if (pending)
        SendMessageA(hwnd, WM_PAINT, 0, 0);
    else
        PaintFrameIfDue(hwnd);
    return TRUE;
}

bool platform::user::EnabledWithAncestors(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(hwnd);
    // One disabled ancestor is enough to refuse, since input to a child depends on every window
    // around it.
    for (; window; window = LookupWindowLocked(window->parent))
        if (!window->enabled)
            return false;
    return hwnd != nullptr;
}

HWND SetFocus(HWND hwnd)
{
    // Null is allowed and takes the focus away from the thread. A null answer can mean a refusal
    // as well as that no window had the focus.
    if (hwnd && !Lookup(hwnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
    // A disabled window, or one in a disabled window, cannot take the focus. An enabled one's top-level
    // window becomes the active one first (its activation may move the focus, which this call then sets);
    // a top-level window not shown yet is activated when it is shown.
    if (hwnd && !EnabledWithAncestors(hwnd))
        return nullptr;
    if (HWND top = hwnd ? TopLevelOf(hwnd) : nullptr; top && GetActiveWindow() != top && IsWindowVisible(top)) {
        SetActiveWindow(top);
        if (!IsWindow(hwnd) || GetActiveWindow() != top)
            return nullptr;  // gone, or another window took the activation meanwhile
    }
    // Read after the activation, which may have moved the focus already; if it landed on this
    // window, no messages are sent.
    HWND previous = t_focus;
    if (previous == hwnd)
        return previous;
    // Set before the messages, so GetFocus answers the new window inside both handlers. The old
    // window may have been destroyed, hence the lookup before WM_KILLFOCUS.
    t_focus = hwnd;
    if (previous && Lookup(previous))
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd)
        SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

HWND GetFocus()
{
    return t_focus;
}

HWND SetCapture(HWND hwnd)
{
    HWND previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(WindowLock());
        if (!LookupWindowLocked(hwnd))
            return FailWith(ERROR_INVALID_WINDOW_HANDLE, HWND(nullptr));
        previous = g_capture;
        g_capture = hwnd;
    }
    // Sent once the lock is released. Taking the capture again for the same window sends nothing.
    if (previous && previous != hwnd)
        SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

BOOL ReleaseCapture()
{
    HWND previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(WindowLock());
        previous = g_capture;
        g_capture = nullptr;
    }
    // Message and hook follow only when there was a capture. The hook is not run when SetCapture
    // passes the capture on to another window.
    if (previous) {
        SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
        if (auto hook = g_captureReleasedHook.load())
            hook();
    }
    return TRUE;
}

HWND GetCapture()
{
    std::lock_guard<std::mutex> guard(WindowLock());
    return g_capture;
}

namespace {
// Registers the clean-up of the windows of threads that end, before any window exists.
struct ThreadEndRegistration {
    // Runs during static initialisation, through the one object of this type.
    ThreadEndRegistration() { SetThreadEndHandler(ForgetWindowsOfThread); }
} g_threadEndRegistration;
}  // namespace
