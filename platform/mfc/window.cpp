/*
 * Ties window handles to CWnd objects and carries messages to their handlers. On creation or
 * subclassing an object is attached to its handle, and AfxWndProc replaces the window's procedure,
 * which is kept in m_pfnSuper. Messages then pass through WindowProc and OnWndMsg to a message map
 * entry, or to the earlier procedure if no entry takes them. Messages about a control can be
 * reflected to the control's own object. The handle tables are shared between threads under one
 * lock, while the message stack and the object awaiting its window belong to one thread.
 */
#include "platform/mfc/window.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/gdi/screen.h"
#include "platform/kernel/threads.h"
#include "platform/mfc/application.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/dialog.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_CTLCOLOR()
ON_WM_DRAWITEM()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace {

// Window objects attached to their handles, and wrappers of handles nobody attached (they live until
// their window is destroyed). The tables are never destroyed: a process that did not use them pages
// in no destructors at exit.
std::mutex g_handleMapLock;
// Does not own the objects; an entry lasts from Attach to Detach.
auto& g_attached = *new std::unordered_map<HWND, CWnd*>;
// Owns its objects, which ForgetWrapper deletes when the window goes.
auto& g_wrappers = *new std::unordered_map<HWND, std::unique_ptr<CWnd>>;

thread_local CWnd* t_creating = nullptr;  // attached to the next window this thread creates
// A stack is needed because a handler may send further messages before it returns.
thread_local std::vector<MSG> t_current;  // the messages being handled, innermost last
thread_local HHOOK t_filterHook = nullptr;

void ForgetWrapper(HWND hwnd, platform::user::WindowEvent event)
{
    if (event != platform::user::WindowEvent::destroying)
        return;
    // Declared outside the locked block so that the wrapper is destroyed only after the lock is
    // released.
    std::unique_ptr<CWnd> wrapper;
    {
        std::lock_guard<std::mutex> guard(g_handleMapLock);
        auto it = g_wrappers.find(hwnd);
        if (it == g_wrappers.end())
            return;
        wrapper = std::move(it->second);
        g_wrappers.erase(it);
    }
    // Without a handle, the destructor neither looks the window up nor tries to destroy it.
    wrapper->m_hWnd = nullptr;
}

void AttachCreated(HWND hwnd, const CREATESTRUCTA&)
{
    CWnd* wnd = t_creating;
    if (!wnd)
        return;
    // Cleared before the object is hooked up, so that a window created from PreSubclassWindow or a
    // later creation message is not attached to the same object.
    t_creating = nullptr;
    AfxHookCreatedWindow(wnd, hwnd);
}

// Every message a loop of this thread offers through CallMsgFilter passes the framework's
// pre-translation: the application's, else the walk from the message's window up. A popup menu's loop is
// left alone: its keys are the menu's own, and the window it belongs to (whose pre-translation may swallow
// Esc, Enter or the arrows, as a dialog's does) must not take them from it.
LRESULT FilterHook(int code, WPARAM, LPARAM lParam)
{
    if (code < 0 || code == MSGF_MENU || !lParam)
        return 0;
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    // A non-zero answer tells the loop that the message has been used up.
    if (CWinApp* app = AfxGetApp())
        return app->PreTranslateMessage(msg);
    return AfxPreTranslateMessage(msg);
}

void EnsureHooks()
{
    // The two window hooks serve the whole process and are set once, but a message filter hook
    // works for one thread, so each thread that gets here sets its own.
    static std::once_flag once;
    std::call_once(once, [] {
        platform::user::AddWindowEventHook(ForgetWrapper);
        platform::user::SetCreateWindowHook(AttachCreated);
    });
    if (!t_filterHook)
        t_filterHook = SetWindowsHookExA(WH_MSGFILTER, FilterHook, nullptr, GetCurrentThreadId());
}

}  // namespace

void AfxHookThreadMessages()
{
    EnsureHooks();
}

void AfxHookCreatedWindow(CWnd* wnd, HWND hwnd)
{
    // Attached before the procedure is switched, so AfxWndProc finds the object from its first
    // message on.
    wnd->Attach(hwnd);
    auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
    // If the procedure is already AfxWndProc, it must not become m_pfnSuper: DefWindowProc would
    // then call back into AfxWndProc without end.
    if (proc != AfxWndProc) {
        wnd->m_pfnSuper = proc;
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc));
    }
    wnd->PreSubclassWindow();
}

// Must be followed by AfxEndCreating on the same thread, or the next window this thread creates
// would get the object.
void AfxBeginCreating(CWnd* wnd)
{
    EnsureHooks();
    t_creating = wnd;
}

void AfxEndCreating(CWnd* wnd)
{
    // Still set only if no window came into being; a successful creation has cleared it in
    // AttachCreated.
    if (t_creating == wnd)
        t_creating = nullptr;
}

// Gives null outside message handling. The pointer leads into a vector that nested messages may
// move, so copy the message before anything that can dispatch another.
const MSG* AfxGetCurrentMessage()
{
    return t_current.empty() ? nullptr : &t_current.back();
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd)
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    t_current.push_back(MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}});
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    t_current.pop_back();
    // Looked up again because a handler may have detached or deleted the object meanwhile; until
    // then wnd is only compared, not used.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
        // The window's last message: the object lets go of it; the main window's end ends the loop.
        wnd->Detach();
        wnd->m_pfnSuper = nullptr;
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd == wnd) {
            app->m_pMainWnd = nullptr;
            AfxPostQuitMessage(0);
        }
        // Comes last because an override may delete the object; wnd is not touched afterwards.
        wnd->PostNcDestroy();
    }
    return result;
}

// Builds the class name from the arguments, so equal arguments share one registration and get the
// same pointer back.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    static std::mutex lock;
    static std::unordered_map<std::string, std::unique_ptr<std::string>> names;
    char name[96];
    std::snprintf(name, sizeof name, "Afx:%x:%p:%p:%p", classStyle, cursor, background, icon);
    std::lock_guard<std::mutex> guard(lock);
    auto& slot = names[name];
    // The string sits behind a unique_ptr so that its address holds when the map grows; the
    // returned name is valid until the process ends.
    if (!slot) {
        slot = std::make_unique<std::string>(name);
        WNDCLASSA c{};
        c.style = classStyle;
        c.lpfnWndProc = ::DefWindowProcA;
        c.hCursor = cursor;
        c.hbrBackground = background;
        c.hIcon = icon;
        c.lpszClassName = slot->c_str();
        RegisterClassA(&c);
    }
    return slot->c_str();
}

BOOL AfxPreTranslateMessage(MSG* msg)
{
    return msg && msg->hwnd && CWnd::WalkPreTranslateTree(nullptr, msg);
}

// Only an attached object takes its window with it; a wrapper does not. The derived parts are
// already gone here, so messages sent during the destruction reach CWnd's own virtual functions. A
// derived class that needs its handlers to run must destroy the window earlier.
CWnd::~CWnd()
{
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
}

// Finds only attached objects and makes no wrapper, so a null result means that nobody handles
// this window's messages here.
CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_handleMapLock);
    auto it = g_attached.find(hwnd);
    return it == g_attached.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    // The hooks must stand before a wrapper is made, because ForgetWrapper is what removes it.
    EnsureHooks();
    std::lock_guard<std::mutex> guard(g_handleMapLock);
    // The attached object takes precedence, even if a wrapper for the handle was made earlier.
    if (auto it = g_attached.find(hwnd); it != g_attached.end())
        return it->second;
    auto& slot = g_wrappers[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND hwnd)
{
    // An object that already has a window is refused, so its old table entry cannot be left
    // behind.
    if (!hwnd || m_hWnd)
        return FALSE;
    EnsureHooks();
    m_hWnd = hwnd;
    std::lock_guard<std::mutex> guard(g_handleMapLock);
    g_attached[hwnd] = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    if (hwnd) {
        std::lock_guard<std::mutex> guard(g_handleMapLock);
        auto it = g_attached.find(hwnd);
        // Another object may have taken over the handle since; its entry is left alone.
        if (it != g_attached.end() && it->second == this)
            g_attached.erase(it);
    }
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // The tests come before Attach, so a window that already has an object keeps it. Attach goes
    // last because it is the step that changes something.
    if (!::IsWindow(hwnd) || FromHandlePermanent(hwnd) || !Attach(hwnd))
        return FALSE;
    auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AfxWndProc)));
    // Keeping AfxWndProc here would make DefWindowProc call itself through it; null leads to the
    // system's default procedure instead.
    m_pfnSuper = old == AfxWndProc ? nullptr : old;
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND control = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return control && SubclassWindow(control);
}

// Puts the earlier procedure back before detaching, and returns the handle with its window still
// alive.
HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd)
        return nullptr;
    if (m_pfnSuper)
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// An override may change the structure, or return FALSE to cancel the creation.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, LPVOID param)
{
    if (m_hWnd)
        return FALSE;
    // The values follow the member order of CREATESTRUCT: height comes before width and y before
    // x.
    CREATESTRUCT cs{param, AfxGetInstanceHandle(), menuOrId, parent, height, width, y, x,
                    static_cast<LONG>(style), windowName, className, exStyle};
    if (!PreCreateWindow(cs))
        return FALSE;
    AfxBeginCreating(this);
    // Reads everything from cs rather than from the parameters, so that changes made by
    // PreCreateWindow count.
    HWND hwnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxEndCreating(this);
    // Also checks that the object is still attached to this window, not just that a handle came
    // back.
    return hwnd != nullptr && m_hWnd == hwnd;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param)
{
    // Turns edges into a size: left 10 and right 110 give width 100. The id travels in the menu
    // argument, as is usual for child windows.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  LPVOID param)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, param);
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

// An entry that returns false is treated like no entry at all: the default procedure supplies the
// answer.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT local = 0;
    if (!result)
        result = &local;
    // Commands and notifications are searched by code and id, so they leave here for their own
    // functions and do not reach the plain lookup below.
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        return header && OnNotify(wParam, lParam, result);
    }
    // All colour messages share one map entry: WM_CTLCOLORSTATIC, for example, is looked up as
    // WM_CTLCOLOR. The entry gets the real kind back from the current message.
    const UINT lookup = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC ? WM_CTLCOLOR : message;
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(lookup, 0, 0);
    return entry && entry->pfn(this, wParam, lParam, result);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Lets a handler run the default handling with the parameters as they arrived, whatever it did to
// its own copies. Returns 0 if the current message belongs to another window.
LRESULT CWnd::Default()
{
    const MSG* msg = AfxGetCurrentMessage();
    if (!msg || msg->hwnd != m_hWnd)
        return 0;
    // Copied because the default procedure may send messages that make t_current reallocate.
    const MSG copy = *msg;
    return DefWindowProc(copy.message, copy.wParam, copy.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Offers the message to each attached object from the target window upwards until one takes it.
// Windows without an object are passed over.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg)
{
    for (HWND hwnd = msg->hwnd; hwnd;) {
        if (CWnd* wnd = FromHandlePermanent(hwnd))
            if (wnd->PreTranslateMessage(msg))
                return TRUE;
        // The stop window has had its turn before the walk ends. The first window without WS_CHILD
        // also ends it, so an owner is not asked.
        if (hwnd == stop || !(static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE)) & WS_CHILD))
            break;
        hwnd = ::GetParent(hwnd);
    }
    return FALSE;
}

bool CWnd::ReflectToChild(HWND child, LRESULT* result)
{
    CWnd* control = FromHandlePermanent(child);
    const MSG* msg = AfxGetCurrentMessage();
    // Without an attached object there is no map to ask, and a window must not reflect to itself.
    if (!control || control == this || !msg)
        return false;
    const MSG copy = *msg;
    return control->OnChildNotify(copy.message, copy.wParam, copy.lParam, result);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // lParam is null for menu commands. For a control, its own object is asked first, and the
    // parent's map only if it declines.
    if (HWND control = reinterpret_cast<HWND>(lParam))
        if (CWnd* child = FromHandlePermanent(control); child && child != this)
            if (child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
                return TRUE;
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_COMMAND, code, id);
    LRESULT ignored = 0;
    return entry && entry->pfn(this, wParam, lParam, &ignored);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (CWnd* child = FromHandlePermanent(header->hwndFrom); child && child != this)
        if (child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
            return TRUE;
    // The id and code come from the header, not from wParam.
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
    return entry && entry->pfn(this, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // OnCommand passes no result, yet the entries write through the pointer, so a local takes its
    // place.
    LRESULT local = 0;
    if (!result)
        result = &local;
    const AFX_MSGMAP_ENTRY* entry = nullptr;
    if (message == WM_COMMAND)
        entry = FindMessageEntry(WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
    else if (message == WM_NOTIFY)
        entry = FindMessageEntry(WM_REFLECT_BASE + WM_NOTIFY, reinterpret_cast<NMHDR*>(lParam)->code, 0);
    else if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        entry = FindMessageEntry(WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0);
    else
        entry = FindMessageEntry(WM_REFLECT_BASE + message, 0, 0);
    return entry && entry->pfn(this, wParam, lParam, result);
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* control, UINT)
{
    LRESULT brush = 0;
    if (control && ReflectToChild(control->m_hWnd, &brush))
        return reinterpret_cast<HBRUSH>(brush);
    return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT item)
{
    LRESULT result = 0;
    if (item && ReflectToChild(item->hwndItem, &result))
        return;
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*)
{
    const MSG* msg = AfxGetCurrentMessage();
    LRESULT result = 0;
    // A null lParam means the window's own scroll bar, which has no control to reflect to.
    if (msg && msg->lParam && ReflectToChild(reinterpret_cast<HWND>(msg->lParam), &result))
        return;
    Default();
}

void CWnd::OnVScroll(UINT code, UINT position, CScrollBar* bar)
{
    // Sharing is possible because the reflection and Default both take the message from the stack,
    // where it is still WM_VSCROLL.
    OnHScroll(code, position, bar);
}

// DoDataExchange works in both directions: TRUE moves data from the controls to the members, FALSE
// the other way. The answer is FALSE if the exchange was marked as failed.
BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return !exchange.m_bFailed;
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND hwnd = m_hWnd;
    // Climbs while WS_CHILD is set; a window that is already top-level yields itself.
    while (hwnd && (static_cast<DWORD>(::GetWindowLongA(hwnd, GWL_STYLE)) & WS_CHILD))
        hwnd = ::GetParent(hwnd);
    return FromHandle(hwnd);
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = GetStyle();
    // Removal comes first, so a bit named in both masks ends up set: style 0x50 with remove 0x10
    // and add 0x11 gives 0x51.
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    // Flags of 0 change the style without any repositioning call; passing SWP_FRAMECHANGED makes
    // the frame take up the new style.
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = GetExStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
    // As in ModifyStyle, the window keeps its place and size, and only the caller's flags have an
    // effect.
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

void CWnd::GetWindowText(CString& text) const
{
    const int length = GetWindowTextLength();
    LPSTR buffer = text.GetBufferSetLength(length);
    // The length leaves out the terminating null, so the buffer size given is one more.
    const int got = ::GetWindowTextA(m_hWnd, buffer, length + 1);
    text.ReleaseBuffer(got);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    // Emptied first, so that a missing control gives an empty text and length 0.
    text.Empty();
    if (CWnd* control = GetDlgItem(id))
        control->GetWindowText(text);
    return text.GetLength();
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(CGdiObject::HandleOf(font)), redraw);
}

CFont* CWnd::GetFont() const
{
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    // The message answers with the icon used before, which the caller may have to release.
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL big) const
{
    return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert));
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int width, int height, UINT flags)
{
    // A null after becomes a null handle, which is HWND_TOP, unless flags contain SWP_NOZORDER.
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, width, height, flags);
}

void CWnd::CenterWindow(CWnd* alternate)
{
    RECT self{};
    ::GetWindowRect(m_hWnd, &self);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    const bool child = (GetStyle() & WS_CHILD) != 0;
    // Without an alternate, a child is centred in its parent and any other window over its owner,
    // which may be null.
    HWND over = alternate ? alternate->m_hWnd : (child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
    if (!child) {
        const RECT area = platform::dialogs::CentringArea(over);
        // In an area from 0 to 1920 a window 400 wide lands at (1920 - 400) / 2 = 760.
        const int x = area.left + (area.right - area.left - width) / 2;
        const int y = area.top + (area.bottom - area.top - height) / 2;
        const RECT placed = platform::gdi::KeepWithinWorkArea(RECT{x, y, x + width, y + height}, area);
        ::SetWindowPos(m_hWnd, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // A child's position is relative to its parent's client area, so the area must be in those
    // coordinates.
    RECT area{};
    ::GetClientRect(::GetParent(m_hWnd), &area);
    // Another window's rectangle comes in screen coordinates and is mapped into the parent's, both
    // corners at once.
    if (over && over != ::GetParent(m_hWnd)) {
        ::GetWindowRect(over, &area);
        ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&area), 2);
    }
    // There is no clamping here: a child 300 wide in an area 200 wide starts at -50.
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Converts the two corners separately; this relies on left and top, like right and bottom, lying
// next to each other as in a POINT.
void CWnd::ClientToScreen(RECT* rect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->right));
}

void CWnd::ScreenToClient(RECT* rect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&rect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&rect->right));
}
