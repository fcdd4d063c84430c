#include "platform/shell/notify_icon.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/kernel/errors.h"
#include "platform/present/present.h"

namespace platform::shell {

namespace {

struct TrayState {
    std::mutex lock;
    bool headlessHost = true;
    std::vector<test::TrayIcon> icons;
};

TrayState& Tray()
{
    static TrayState state;
    return state;
}

bool HostPresentLocked(const TrayState& state)
{
    // Only the headless recorder hosts icons so far.
    return present::Current() == present::Kind::headless && state.headlessHost;
}

// A host drops the icons of windows that are gone.
void DropOrphansLocked(TrayState& state)
{
    std::erase_if(state.icons, [](const test::TrayIcon& icon) { return !IsWindow(icon.window); });
}

std::string TipOf(const NOTIFYICONDATAA& data)
{
    return std::string(data.szTip, strnlen(data.szTip, sizeof data.szTip - 1));
}

void Apply(test::TrayIcon& icon, const NOTIFYICONDATAA& data)
{
    if (data.uFlags & NIF_MESSAGE)
        icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        icon.icon = data.hIcon;
    if (data.uFlags & NIF_TIP)
        icon.tip = TipOf(data);
}

}  // namespace

namespace test {

std::vector<TrayIcon> TrayIcons()
{
    TrayState& state = Tray();
    std::lock_guard<std::mutex> guard(state.lock);
    DropOrphansLocked(state);
    return state.icons;
}

void SetTrayHost(bool present)
{
    TrayState& state = Tray();
    std::lock_guard<std::mutex> guard(state.lock);
    state.headlessHost = present;
    if (!present)
        state.icons.clear();
}

bool ClickTrayIcon(HWND window, UINT id, UINT mouseMessage)
{
    UINT callback = 0;
    {
        TrayState& state = Tray();
        std::lock_guard<std::mutex> guard(state.lock);
        auto found = std::find_if(state.icons.begin(), state.icons.end(),
                                  [&](const TrayIcon& icon) { return icon.window == window && icon.id == id; });
        if (found == state.icons.end() || found->callbackMessage == 0)
            return false;
        callback = found->callbackMessage;
    }
    return PostMessageA(window, callback, id, static_cast<LPARAM>(mouseMessage)) != FALSE;
}

}  // namespace test

}  // namespace platform::shell

BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data)
{
    using platform::shell::test::TrayIcon;
    if (!data || data->cbSize < sizeof(NOTIFYICONDATAA))
        return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    auto& state = platform::shell::Tray();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!platform::shell::HostPresentLocked(state))
        return platform::FailWith(ERROR_FILE_NOT_FOUND, FALSE);
    platform::shell::DropOrphansLocked(state);
    auto found = std::find_if(state.icons.begin(), state.icons.end(),
                              [&](const TrayIcon& icon) { return icon.window == data->hWnd && icon.id == data->uID; });
    switch (message) {
    case NIM_ADD:
        if (found != state.icons.end() || !IsWindow(data->hWnd))
            return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
        state.icons.push_back(TrayIcon{data->hWnd, data->uID, 0, nullptr, {}});
        platform::shell::Apply(state.icons.back(), *data);
        return TRUE;
    case NIM_MODIFY:
        if (found == state.icons.end())
            return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
        platform::shell::Apply(*found, *data);
        return TRUE;
    case NIM_DELETE:
        if (found == state.icons.end())
            return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
        state.icons.erase(found);
        return TRUE;
    default:
        return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
}
