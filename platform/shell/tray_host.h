// Inside libplatform: the tray hosts that Shell_NotifyIcon hands icons to when a presenter shows real
// windows (a status-notifier watcher on the session bus, the XEmbed system tray), and what they report back.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/user/user.h"

namespace platform::shell {

// What a host shows of an icon.
struct TrayIconView {
    HWND window = nullptr;
    UINT id = 0;
    HICON icon = nullptr;  // null: none given yet
    std::string tip;       // code page 932
};

// A host is asked under one lock, one call at a time; its reports (below) may come from any thread.
class TrayHost {
public:
    virtual ~TrayHost() = default;
    // False when the host is not there or does not take the icon.
    virtual bool Add(const TrayIconView& icon) = 0;
    virtual bool Change(const TrayIconView& icon) = 0;
    virtual void Remove(HWND window, UINT id) = 0;
};

// The hosts, in the order an add tries them.
TrayHost& StatusNotifierTray();
TrayHost& XEmbedTray();

// A click on an icon as its host saw it: the cursor is put at `screen`, then the icon's callback message is
// posted once for each mouse message, in order.
void TrayIconClicked(HWND window, UINT id, POINT screen, std::initializer_list<UINT> mouseMessages);
// The host went away and its icons with it: they wait for a host (another may take them at once), or with
// `forGood` (the display closing) are dropped.
void TrayHostGone(TrayHost& host, bool forGood = false);
// A host may have come (a tray manager announced itself, a status-notifier watcher took its name or a host
// registered with it): the icons that wait are offered to the hosts again, on the thread that added them.
// Any thread may tell it.
void TrayHostAppeared();

}  // namespace platform::shell
