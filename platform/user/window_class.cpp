// RegisterClass, RegisterClassEx and UnregisterClass. Class names are one table for the process,
// compared without regard to case; each registration gets an atom of its own.
#include <algorithm>
#include <cstring>

#include "platform/user/builtin_class.h"
#include "platform/user/user.h"
#include "platform/user/window_table.h"

using namespace platform;
using namespace platform::user;

namespace {

// Guarded by WindowLock() and never wound back, so unregistering a class does not free its atom
// for reuse. Values handed out run from 0xC000 to 0xFFFE, all below 0x10000, which is how
// LookupClassLocked tells an atom from a name pointer.
ATOM g_nextAtom = 0xC000;

ATOM Register(const WNDCLASSEXA& c)
{
    // The signs must be checked here because cbClsExtra is cast to size_t further down, where -1
    // would become a huge allocation.
    if (!c.lpszClassName || !c.lpfnWndProc || c.cbWndExtra < 0 || c.cbClsExtra < 0 || c.cbWndExtra > 40960 ||
        c.cbClsExtra > 40960)
        return FailWith(ERROR_INVALID_PARAMETER, ATOM(0));
    // An atom-sized value cannot name a new class, since the name is read as a string below.
    if (reinterpret_cast<uintptr_t>(c.lpszClassName) < 0x10000)
        return FailWith(ERROR_INVALID_PARAMETER, ATOM(0));
    RegisterBuiltInClasses();
    std::lock_guard<std::mutex> guard(WindowLock());
    // Lookup and push_back share one guard, so two threads registering the same name cannot both
    // get through.
    if (LookupClassLocked(c.lpszClassName))
        return FailWith(ERROR_CLASS_ALREADY_EXISTS, ATOM(0));
    // Stopping here keeps the 16-bit counter from wrapping to 0, the value that reports failure.
    if (g_nextAtom == 0xFFFF)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, ATOM(0));
    auto windowClass = std::make_shared<WindowClass>();
    windowClass->name = c.lpszClassName;
    windowClass->atom = g_nextAtom++;
    windowClass->style = c.style;
    windowClass->proc = c.lpfnWndProc;
    windowClass->instance = c.hInstance;
    windowClass->icon = c.hIcon;
    windowClass->cursor = c.hCursor;
    windowClass->background = c.hbrBackground;
    windowClass->windowExtra = c.cbWndExtra;
    windowClass->classExtra.assign(static_cast<size_t>(c.cbClsExtra), 0);
    ClassesLocked().push_back(windowClass);
    return windowClass->atom;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (!windowClass)
        return FailWith(ERROR_INVALID_PARAMETER, ATOM(0));
    // Filled by position, so the order must follow WNDCLASSEXA; the trailing nullptr is the small
    // icon, which WNDCLASSA lacks.
    WNDCLASSEXA ex{sizeof(WNDCLASSEXA),       windowClass->style,         windowClass->lpfnWndProc,
                   windowClass->cbClsExtra,   windowClass->cbWndExtra,    windowClass->hInstance,
                   windowClass->hIcon,        windowClass->hCursor,       windowClass->hbrBackground,
                   windowClass->lpszMenuName, windowClass->lpszClassName, nullptr};
    return Register(ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA))
        return FailWith(ERROR_INVALID_PARAMETER, ATOM(0));
    return Register(*windowClass);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    RegisterBuiltInClasses();
    std::lock_guard<std::mutex> guard(WindowLock());
    auto windowClass = LookupClassLocked(className);
    if (!windowClass)
        return FailWith(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
    if (windowClass->windows > 0)
        return FailWith(ERROR_CLASS_HAS_WINDOWS, FALSE);
    auto& classes = ClassesLocked();
    // The find cannot miss: windowClass came from this same vector and the lock has been held
    // since, so erase is not given end().
    classes.erase(std::find(classes.begin(), classes.end(), windowClass));
    return TRUE;
}

// className may be a name or an atom and is handed back unchanged in the result, so the caller's
// string must outlive its use of the structure. The menu name is null because Register does not
// store it.
BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* windowClass)
{
    if (!windowClass)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    RegisterBuiltInClasses();
    std::lock_guard<std::mutex> guard(WindowLock());
    auto found = LookupClassLocked(className);
    if (!found)
        return FailWith(ERROR_CLASS_DOES_NOT_EXIST, FALSE);
    *windowClass = WNDCLASSA{found->style,
                             found->proc,
                             static_cast<int>(found->classExtra.size()),
                             found->windowExtra,
                             found->instance,
                             found->icon,
                             found->cursor,
                             found->background,
                             nullptr,
                             className};
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(hwnd);
    if (!window)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, 0);
    const std::string& name = window->windowClass->name;
    // One byte is kept for the terminator: the name Button with size 4 gives count 3, so But is
    // stored and 3 returned.
    const size_t count = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

// Zero may be a real value, such as a null cursor, so the return value alone does not tell failure
// from success.
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index)
{
    std::lock_guard<std::mutex> guard(WindowLock());
    auto window = LookupWindowLocked(hwnd);
    if (!window)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, ULONG_PTR(0));
    const WindowClass& c = *window->windowClass;
    switch (index) {
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_STYLE: return c.style;
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCW_ATOM: return c.atom;
    default: return FailWith(ERROR_INVALID_INDEX, ULONG_PTR(0));
    }
}
