/*
 * Describes the playlist window's dialog and its two context popups as data built in code. The
 * dialog template is built on first use, kept for the life of the program and registered by
 * address, while the popups are returned by value for the menu resource to take in. Control and
 * command ids come from playlist_ids.h, which the window's handlers use too. Button and menu texts
 * are written as Shift-JIS bytes.
 */
#include "app/windows/playlist/playlist_template.h"

#include "app/windows/playlist/playlist_ids.h"
#include "platform/win32.h"
#include "platform/controls/common_controls.h"
#include "platform/controls/controls.h"

namespace playlist {

const platform::dialogs::DialogTemplate& PlaylistTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        // The window draws its own title bar.
        d.style = WS_POPUP | WS_SYSMENU;
        d.cx = 596;
        d.cy = 274;
        d.pixels = true;
        d.title = "Orvella";
        // Spans x 9 to 230, and 230 is also kPlaylistPaneSplitX, which decides the pane under a
        // drag; change both together.
        d.items.push_back({WC_LISTVIEWA, "", kPlaylistPane, LVS_REPORT | WS_TABSTOP, 0, 9, 9, 221, 199});
        d.items.push_back({WC_LISTVIEWA, "", kTrackPane, LVS_REPORT | WS_TABSTOP, 0, 238, 9, 353, 199});
        // This button and the next two share one rectangle, x 337 to 413, so whoever shows one has
        // to hide the others.
        d.items.push_back({"Button", "\x8d\xed\x8f\x9c", kDeleteButton, BS_OWNERDRAW | WS_TABSTOP, 0, 337, kButtonTop, 76, 27});
        d.items.push_back({"Button", "\x83\x60\x83\x46\x83\x62\x83\x4e\x83\x43\x83\x93", kCheckInButton, BS_OWNERDRAW | WS_TABSTOP, 0,
                           337, kButtonTop, 76, 27});  // "チェックイン"
        d.items.push_back({"Button", "\x83\x60\x83\x46\x83\x62\x83\x4e\x83\x43\x83\x93", kMoveToPcButton, BS_OWNERDRAW | WS_TABSTOP,
                           0, 337, kButtonTop, 76, 27});
        d.items.push_back({"Button", "\x8f\xda\x8d\xd7\x8f\xee\x95\xf1", kDetailButton, BS_OWNERDRAW | WS_TABSTOP, 0, 418,
                           kButtonTop, 76, 27});  // "詳細情報"
        d.items.push_back({"Button", "\x95\xc2\x82\xb6\x82\xe9", kCloseButton, BS_OWNERDRAW | WS_TABSTOP, 0, 515, kButtonTop, 76,
                           27});  // "閉じる"
        return d;
    }();
    return dialog;
}

void RegisterPlaylistTemplate()
{
    // The lookup makes repeated calls harmless.
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(kTemplateId)))
        platform::dialogs::RegisterDialogTemplate(kTemplateId, &PlaylistTemplate());
}

platform::menus::MenuItemTemplate PlaylistPopupTemplate()
{
    return {"Playlist",
            0,
            MF_POPUP,
            {
                {"\x90\x56\x8b\x4b\x83\x76\x83\x8c\x83\x43\x83\x8a\x83\x58\x83\x67", ID_NEW_PLAYLIST, 0, {}},  // "新規プレイリスト"
                {"\x96\xbc\x91\x4f\x82\xcc\x95\xcf\x8d\x58", ID_RENAME_PLAYLIST, 0, {}},  // "名前の変更"
                {"\x8d\xed\x8f\x9c", ID_DELETE_PLAYLIST, 0, {}},  // "削除"
            }};
}

// The track pane rewrites position 0 and appends its detail command after it, so exactly one item
// belongs here.
platform::menus::MenuItemTemplate TrackPopupTemplate()
{
    // One item that the track pane replaces by its delete command.
    return {"Track", 0, MF_POPUP, {{"\x8b\xc8", ID_DELETE_TRACKS, 0, {}}}};  // "曲"
}

}  // namespace playlist
