/*
 * Keeps the list of a program's tray icons and passes each change on to whichever tray host shows
 * them, or to a plain record when running headless. Shell_NotifyIconA adds, changes and deletes
 * entries; hosts report back through TrayIconClicked, TrayHostAppeared and TrayHostGone. Under X11
 * an icon no host takes stays in the list as waiting, and a message to a hidden window offers it
 * again once a host appears. The shared state has two locks: the call lock is taken first and held
 * across calls into a host, while the inner lock covers only short reads and writes of the list.
 */
#include "platform/shell/notify_icon.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/input/input.h"
#include "platform/kernel/errors.h"
#include "platform/present/present.h"
#include "platform/shell/tray_host.h"

namespace platform::shell {

namespace {

// Posted to the retry window only, so it cannot clash with a program's own messages.
constexpr UINT kRetryWaitingIcons = WM_APP + 0x3F02;

struct ShownTrayIcon {
    test::TrayIcon icon;
    TrayHost* host = nullptr;  // null: the headless recorder, or none while it waits
    bool waiting = false;      // no host has it yet (under X11): it is offered again when one appears
};

// Hosts are called under `callLock` only: a host's click report, which takes `lock`, may come from a thread
// of the host while a call waits for that host.
struct TrayState {
    // Where both are needed, this one is taken before `lock`. Taking it in a host's report could
    // deadlock with a call that is waiting for that host.
    std::mutex callLock;
    std::mutex lock;
    // Headless only: whether the recorder accepts icons, as SetTrayHost sets it.
    bool headlessHost = true;
    std::vector<ShownTrayIcon> icons;
    HWND retryWindow = nullptr;  // message-only, on the thread of the first add under X11
};

TrayState& Tray()
{
    static TrayState state;
    return state;
}

// The caller holds `lock`, and the iterator is good only until it is released. An icon is known by
// its window and id together, so two windows may use the same id.
std::vector<ShownTrayIcon>::iterator FindTrayIconLocked(TrayState& state, HWND window, UINT id)
{
    return std::find_if(state.icons.begin(), state.icons.end(),
                        [&](const ShownTrayIcon& shown) { return shown.icon.window == window && shown.icon.id == id; });
}

// A host drops the icons of windows that are gone. Runs under the call lock.
void DropOrphanTrayIcons(TrayState& state)
{
    // Entries are copied out and their hosts told after `lock` is released, since a host may be
    // waiting for that lock in a click report.
    std::vector<ShownTrayIcon> orphans;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        for (auto it = state.icons.begin(); it != state.icons.end();) {
            if (IsWindow(it->icon.window)) {
                ++it;
            } else {
                orphans.push_back(*it);
                it = state.icons.erase(it);
            }
        }
    }
    for (const ShownTrayIcon& orphan : orphans)
        if (orphan.host)
            orphan.host->Remove(orphan.icon.window, orphan.icon.id);
}

std::string TipOf(const NOTIFYICONDATAA& data)
{
    // Reads at most one byte less than the field, so a tip that fills it without a terminator
    // still ends inside it.
    return std::string(data.szTip, strnlen(data.szTip, sizeof data.szTip - 1));
}

// Only the flagged fields change: a NIM_MODIFY with NIF_TIP alone keeps the icon and the callback
// message.
void Apply(test::TrayIcon& icon, const NOTIFYICONDATAA& data)
{
    if (data.uFlags & NIF_MESSAGE)
        icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        icon.icon = data.hIcon;
    if (data.uFlags & NIF_TIP)
        icon.tip = TipOf(data);
}

TrayIconView ViewOf(const test::TrayIcon& icon)
{
    return TrayIconView{icon.window, icon.id, icon.icon, icon.tip};
}

// Headless, the recorder hosts every icon; under X11 the first host that takes it (a status-notifier
// watcher, else the XEmbed tray). False when none does.
bool AddToHost(TrayState& state, const test::TrayIcon& icon, TrayHost*& host)
{
    // Takes `lock` itself, so the caller must hold only the call lock. A null host together with
    // true means the recorder has the icon.
    if (present::Current() == present::Kind::headless) {
        host = nullptr;
        std::lock_guard<std::mutex> guard(state.lock);
        return state.headlessHost;
    }
    for (TrayHost* candidate : {&StatusNotifierTray(), &XEmbedTray()}) {
        if (candidate->Add(ViewOf(icon))) {
            host = candidate;
            return true;
        }
    }
    return false;
}

// Offers each waiting icon to the hosts again. On the thread of the retry window.
void RetryWaitingIcons()
{
    TrayState& state = Tray();
    std::lock_guard<std::mutex> calls(state.callLock);
    DropOrphanTrayIcons(state);
    // Copies are offered, not the entries themselves, because the list may change while a host is
    // being asked without `lock`.
    std::vector<test::TrayIcon> waiting;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        for (const ShownTrayIcon& shown : state.icons)
            if (shown.waiting)
                waiting.push_back(shown.icon);
    }
    for (const test::TrayIcon& icon : waiting) {
        TrayHost* host = nullptr;
        // An icon that is refused again keeps its waiting mark and is offered at the next
        // appearance of a host.
        if (!AddToHost(state, icon, host))
            continue;
        std::lock_guard<std::mutex> guard(state.lock);
        // Looked up afresh, since earlier iterators may be stale. If the entry has gone or no
        // longer waits, the host has just been given an icon nobody tracks and must drop it.
        auto found = FindTrayIconLocked(state, icon.window, icon.id);
        if (found != state.icons.end() && found->waiting) {
            found->host = host;
            found->waiting = false;
        } else if (host) {
            host->Remove(icon.window, icon.id);  // gone meanwhile
        }
    }
}

LRESULT RetryWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRetryWaitingIcons) {
        RetryWaitingIcons();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The icons wait and are retried on the thread that adds them, which owns their windows: a host's own
// thread (the status-notifier loop) cannot wait for itself.
void EnsureRetryWindow(TrayState& state)
{
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // The lock is let go before the window is created; the call lock held by Shell_NotifyIconA
        // keeps two adds from both creating one.
        if (state.retryWindow)
            return;
    }
    WNDCLASSA c{};
    c.lpfnWndProc = RetryWindowProc;
    c.lpszClassName = "OrvellaTrayRetry";
    RegisterClassA(&c);
    // A message-only window is never shown. It belongs to the calling thread, which must pump
    // messages for the retry to run. If creation fails the handle stays null and the next add
    // under X11 tries again.
    HWND window = CreateWindowExA(0, c.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    std::lock_guard<std::mutex> guard(state.lock);
    state.retryWindow = window;
}

}  // namespace

// Posts instead of retrying in place, so a host may call it from its own thread. Nothing is posted
// when no icon waits.
void TrayHostAppeared()
{
    TrayState& state = Tray();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.retryWindow && std::any_of(state.icons.begin(), state.icons.end(),
                                         [](const ShownTrayIcon& shown) { return shown.waiting; }))
        PostMessageA(state.retryWindow, kRetryWaitingIcons, 0, 0);
}

void TrayIconClicked(HWND window, UINT id, POINT screen, std::initializer_list<UINT> mouseMessages)
{
    UINT callback = 0;
    {
        TrayState& state = Tray();
        std::lock_guard<std::mutex> guard(state.lock);
        auto found = FindTrayIconLocked(state, window, id);
        if (found == state.icons.end() || found->icon.callbackMessage == 0)
            return;
        // Copied out so that the cursor call and the posts below run without the lock. An icon
        // without a callback message drops its clicks.
        callback = found->icon.callbackMessage;
    }
    // The posted messages carry no position, so a program that opens a menu at the cursor needs
    // the cursor to be at the click.
    SetCursorPos(screen.x, screen.y);
    // Each message goes out in the order given, with the icon's id in wParam and the mouse message
    // in lParam: a press and a release make two posts of the same callback message.
    for (UINT mouse : mouseMessages)
        PostMessageA(window, callback, id, static_cast<LPARAM>(mouse));
}

void TrayHostGone(TrayHost& host, bool forGood)
{
    TrayState& state = Tray();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        // A host that is gone for good takes its icons with it; otherwise they lose their host,
        // are marked as waiting and may move to another one.
        if (forGood) {
            std::erase_if(state.icons, [&](const ShownTrayIcon& shown) { return shown.host == &host; });
            return;
        }
        for (ShownTrayIcon& shown : state.icons)
            if (shown.host == &host) {
                shown.host = nullptr;
                shown.waiting = true;
            }
    }
    // Called after the block above has released `lock`, which TrayHostAppeared takes again.
    TrayHostAppeared();
}

namespace test {

std::vector<TrayIcon> TrayIcons()
{
    TrayState& state = Tray();
    std::lock_guard<std::mutex> guard(state.lock);
    std::vector<TrayIcon> icons;
    // Icons of destroyed windows are only left out of the answer here; DropOrphanTrayIcons removes
    // them at a later call.
    for (const ShownTrayIcon& shown : state.icons)
        if (!shown.waiting && IsWindow(shown.icon.window))
            icons.push_back(shown.icon);
    return icons;
}

void SetTrayHost(bool present)
{
    TrayState& state = Tray();
    std::lock_guard<std::mutex> guard(state.lock);
    state.headlessHost = present;
    // Icons held by the recorder have no host, so turning it off clears them, as if the tray had
    // vanished.
    if (!present)
        std::erase_if(state.icons, [](const ShownTrayIcon& shown) { return shown.host == nullptr; });
}

// Unlike TrayIconClicked, this leaves the cursor alone, posts a single message and reports whether
// it was posted.
bool ClickTrayIcon(HWND window, UINT id, UINT mouseMessage)
{
    UINT callback = 0;
    {
        TrayState& state = Tray();
        std::lock_guard<std::mutex> guard(state.lock);
        auto found = FindTrayIconLocked(state, window, id);
        if (found == state.icons.end() || found->icon.callbackMessage == 0)
            return false;
        callback = found->icon.callbackMessage;
    }
    return PostMessageA(window, callback, id, static_cast<LPARAM>(mouseMessage)) != FALSE;
}

}  // namespace test

}  // namespace platform::shell

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data)
{
    using platform::shell::ShownTrayIcon;
    // A larger structure is accepted, as only the fields known here are read; a smaller one would
    // be read past its end.
    if (!data || data->cbSize < sizeof(NOTIFYICONDATAA))
        return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (message != NIM_ADD && message != NIM_MODIFY && message != NIM_DELETE)
        return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    auto& state = platform::shell::Tray();
    // Held to the end of the call, so no other add, change, delete or retry can come between
    // looking an icon up and storing the result. A host's report still can, as it takes only
    // `lock`.
    std::lock_guard<std::mutex> calls(state.callLock);
    if (platform::present::Current() == platform::present::Kind::headless) {
        std::lock_guard<std::mutex> guard(state.lock);
        if (!state.headlessHost)
            return platform::FailWith(ERROR_FILE_NOT_FOUND, FALSE);
    }
    // Done before the lookup, so an entry left by a destroyed window does not count as existing.
    platform::shell::DropOrphanTrayIcons(state);
    std::optional<ShownTrayIcon> existing;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        auto found = platform::shell::FindTrayIconLocked(state, data->hWnd, data->uID);
        if (found != state.icons.end())
            existing = *found;
    }
    const bool waiting = existing && existing->waiting;
    switch (message) {
    case NIM_ADD: {
        // A shown icon cannot be added twice, but a waiting one can: a program that repeats
        // NIM_ADD until it succeeds replaces its entry each time.
        if ((existing && !waiting) || !IsWindow(data->hWnd))
            return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
        ShownTrayIcon added{{data->hWnd, data->uID, 0, nullptr, {}}, nullptr};
        platform::shell::Apply(added.icon, *data);
        const bool shown = platform::shell::AddToHost(state, added.icon, added.host);
        const bool x11 = platform::present::Current() == platform::present::Kind::x11;
        // Comes before the entry is stored, so the window is there when TrayHostAppeared finds the
        // icon waiting. It takes `lock` itself and so must run outside the block below.
        if (x11)
            platform::shell::EnsureRetryWindow(state);
        {
            std::lock_guard<std::mutex> guard(state.lock);
            // Removes the waiting entry that this add replaces, keeping one entry for each window
            // and id.
            std::erase_if(state.icons, [&](const ShownTrayIcon& icon) {
                return icon.icon.window == data->hWnd && icon.icon.id == data->uID;
            });
            added.waiting = !shown;
            // Under X11 a refused icon is stored although the call reports failure, and may appear
            // later by itself. Headless, a refused icon leaves no trace.
            if (shown || x11)
                state.icons.push_back(std::move(added));
        }
        return shown ? TRUE : platform::FailWith(ERROR_FILE_NOT_FOUND, FALSE);
    }
    case NIM_MODIFY: {
        if (!existing)
            return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
        // Changes the copy first: if the host refuses the change, the stored icon keeps its old
        // values. A waiting icon has no host to ask, so its new values are simply stored for the
        // next offer.
        platform::shell::Apply(existing->icon, *data);
        if (existing->host && !existing->host->Change(platform::shell::ViewOf(existing->icon)))
            return platform::FailWith(ERROR_FILE_NOT_FOUND, FALSE);
        {
            std::lock_guard<std::mutex> guard(state.lock);
            auto found = platform::shell::FindTrayIconLocked(state, data->hWnd, data->uID);
            if (found != state.icons.end())
                found->icon = existing->icon;  // its host may have gone meanwhile
        }
        // The change to a waiting icon has been stored, yet the call reports failure because no
        // tray shows the icon.
        return waiting ? platform::FailWith(ERROR_FILE_NOT_FOUND, FALSE) : TRUE;
    }
    default: {  // NIM_DELETE
        if (!existing)
            return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
        if (existing->host)
            existing->host->Remove(data->hWnd, data->uID);
        {
            std::lock_guard<std::mutex> guard(state.lock);
            // Searched again because the host was called without `lock` and may have dropped the
            // entry in the meantime.
            auto found = platform::shell::FindTrayIconLocked(state, data->hWnd, data->uID);
            if (found != state.icons.end())
                state.icons.erase(found);
        }
        return waiting ? platform::FailWith(ERROR_FILE_NOT_FOUND, FALSE) : TRUE;
    }
    }
}
