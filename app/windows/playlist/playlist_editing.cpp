// Making and renaming playlists and storing renamed titles and artists: the new-playlist command with
// its numbered name, the rename command through the name dialog, and the checks of a name or text
// edited in place before the controller stores it.
#include <cstdio>

#include "app/controller/library_controller.h"
#include "app/controller/new_playlist_info.h"
#include "app/shell/name_code.h"
#include "app/shell/text_utilities.h"
#include "app/text/mbcs_text.h"
#include "app/windows/dialogs/playlist_name_dialog.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "app/windows/playlist/playlist_ids.h"

using namespace playlist;

namespace {

constexpr UINT kLockedText = 50041;
constexpr UINT kLockedCaption = 58005;
constexpr UINT kTooManyPlaylistsText = 50007;
constexpr UINT kEditCaption = 58762;
constexpr UINT kNameCaption = 58001;
constexpr UINT kEmptyNameText = 50025;
constexpr UINT kBadFileNameText = 50026;
constexpr UINT kNameTakenText = 50011;
constexpr UINT kNameTooLongText = 58823;
constexpr UINT kStoreFailedText = 50046;
constexpr UINT kNewPlaylistBase = 58733;
constexpr UINT kCreateFailedText = 58836;
constexpr UINT kCreatedText = 50012;
constexpr UINT kCreatedCaption = 58007;
// Counted after decoding with GetMbcsLength, so it limits characters and not bytes: 30 pass, 31
// are refused. Playlist names, titles and artists share it.
constexpr int kMaxNameCharacters = 30;

// The items hand out their edited texts in coded form, so the length is taken from the decoded
// text; counting the coded string would measure the coding instead of what the user typed.
int DecodedLength(const std::string& coded)
{
    std::string plain;
    DecodeWideName(plain, coded);
    return apptext::GetMbcsLength(plain);
}

}  // namespace

// The panes' OnEndLabelEdit puts the new text into the row item and then sends its address here. A
// nonzero answer lets the pane show the new text, 0 makes it keep the old one. The address is
// compared with the rows' own items before it is dereferenced, so a value that matches no row ends
// in 0 without being read.
LRESULT CPlaylistDlg::OnValidateNewName(WPARAM pane, LPARAM item)
{
    // The item is an address: only this thread's panes hand one over, and only one of their rows'.
    if (::InSendMessage() || item == 0)
        return 0;
    if (pane == kPlaylists) {
        for (int row = 0; row < playlists_.RowCount(); ++row)
            if (reinterpret_cast<LPARAM>(playlists_.ItemAt(row)) == item)
                return ValidatePlaylistName(*reinterpret_cast<CPlaylistRowItem*>(item));
        return 0;
    }
    if (pane == kTracks) {
        for (int row = 0; row < tracks_.RowCount(); ++row)
            if (reinterpret_cast<LPARAM>(tracks_.ItemAt(row)) == item)
                return ValidateTrackTexts(*reinterpret_cast<CTrackRowItem*>(item));
        return 0;
    }
    // A pane number that is neither list gets a message, whereas an unknown item in a known pane
    // is refused silently above.
    ShowMessage(kStoreFailedText, kEditCaption, MB_OK);
    return 0;
}

// Returns the controller's result, where 0 means nothing was stored. Both texts are measured
// although one cell is edited at a time, because the pane fills title and artist together and
// SaveTrackInfo receives the whole item.
int CPlaylistDlg::ValidateTrackTexts(CTrackRowItem& item)
{
    if (controller_ == nullptr)
        return 0;
    if (CardLocked()) {
        ShowMessage(kLockedText, kLockedCaption, MB_OK);
        return 0;
    }
    if (DecodedLength(item.GetEditedName()) > kMaxNameCharacters ||
        DecodedLength(item.GetEditedArtist()) > kMaxNameCharacters) {
        ShowMessage(kNameTooLongText, kNameCaption, MB_OK);
        return 0;
    }
    int result = 0;
    {
        // The inner block ends the wait cursor before a failure message can open.
        CWaitCursor wait;
        SetBusy(1);
        result = controller_->SaveTrackInfo(item);
        SetBusy(0);
    }
    if (result == 0)
        ShowMessage(kStoreFailedText, kEditCaption, MB_OK);
    return result;
}

// Shared by renaming in place, through OnValidateNewName, and by the rename command, which passes
// a temporary item. The name is taken from the item's edited name, and each refusal shows its own
// message and returns 0.
int CPlaylistDlg::ValidatePlaylistName(CPlaylistItem& item)
{
    if (controller_ == nullptr)
        return 0;
    if (CardLocked()) {
        ShowMessage(kLockedText, kLockedCaption, MB_OK);
        return 0;
    }
    std::string name;
    DecodeWideName(name, item.GetEditedName());
    const bool onCard = item.GetLocation() == CPlaylistItem::kCard;
    // Equals RowCount() when no row shows the playlist, hence the range test before CellText is
    // asked for that row.
    const int own = playlists_.FindPlaylistRow(item.GetPlaylist());
    // The first failing check decides the message: a name of 31 characters that another row
    // already shows is reported as taken, not as too long. Off the card an existing playlist file
    // also makes a name taken, except when the name equals the text of the playlist's own row,
    // because then the file found may be its own. Thus "A" may be renamed to "A".
    UINT refusal = 0;
    if (name.empty())
        refusal = kEmptyNameText;
    else if (!IsValidFileName(CString(name.c_str())))
        refusal = kBadFileNameText;
    else if (playlists_.ShowsName(name, own) ||
             (!onCard && !IsPlaylistFileFree(CString(name.c_str())) &&
              !(own < playlists_.RowCount() && std::string(static_cast<const char*>(playlists_.CellText(own, 0))) == name)))
        refusal = kNameTakenText;
    else if (apptext::GetMbcsLength(name) > kMaxNameCharacters)
        refusal = kNameTooLongText;
    if (refusal != 0) {
        ShowMessage(refusal, kNameCaption, MB_OK);
        return 0;
    }
    SetBusy(1);
    const int result = controller_->RenamePlaylist(item, onCard ? CLibraryController::kCardLocation
                                                                : CLibraryController::kPcLocation);
    if (result != 0)
        controller_->SelectPlaylist(item.GetPlaylist(), nullptr);
    SetBusy(0);
    if (result == 0)
        ShowMessage(kStoreFailedText, kEditCaption, MB_OK);
    return result;
}

void CPlaylistDlg::OnNewPlaylist()
{
    if (controller_ == nullptr)
        return;
    // At the card location the pane may show only its placeholder (a card without tracks): the new
    // playlist still belongs to the card.
    const CPlaylistRowItem* first = playlists_.ItemAt(0);
    const bool card = controller_->Location() == CLibraryController::kCardLocation ||
                      (first != nullptr && first->GetPlaylist() != nullptr && first->GetLocation() == CPlaylistItem::kCard);
    if (card) {
        if (controller_->CardWriteProtected()) {
            ShowMessage(kLockedText, kLockedCaption, MB_OK);
            return;
        }
        // The limit counts rows: with 99 rows the command goes on, with 100 it is refused.
        if (playlists_.RowCount() > kMaxCardPlaylistRows) {
            ShowMessage(kTooManyPlaylistsText, kEditCaption, MB_OK);
            return;
        }
    }
    // Comes after the refusals, so a refused command leaves the controller running as it was.
    controller_->Stop();
    CString base;
    base.LoadString(kNewPlaylistBase);
    NewPlaylistInfo info;
    info.location = card ? CLibraryController::kCardLocation : CLibraryController::kPcLocation;
    // Takes the lowest free number: if the names with 1 and 3 are shown, 2 is chosen and the
    // reading becomes PLAYLIST2. The -1 excludes no row from the comparison. On the PC the file
    // name must be free as well, since a file can exist without a row showing it.
    for (int n = 1;; ++n) {
        const std::string name = static_cast<const char*>(base) + ToFullWidthNumber(n);
        if (playlists_.ShowsName(name, -1) || (!card && !IsPlaylistFileFree(CString(name.c_str()))))
            continue;
        char reading[32];
        std::snprintf(reading, sizeof reading, "PLAYLIST%d", n);
        info.name = name;
        info.reading = reading;
        break;
    }
    int result = 0;
    {
        CWaitCursor wait;
        SetBusy(1);
        result = controller_->CreatePlaylist(info);
        SetBusy(0);
    }
    // CreatePlaylist reports success with 0, the reverse of RenamePlaylist and SaveTrackInfo
    // above, where 0 is the failure.
    if (result != 0)
        ShowMessage(kCreateFailedText, kEditCaption, MB_OK);
    else
        ShowMessage(kCreatedText, kCreatedCaption, MB_OK);
    controller_->RefreshView(1, 2);
}

// The dialog works on a local item built from the current playlist, and ValidatePlaylistName then
// reads the new name from that same item. A refused name ends the command; the dialog does not
// open again.
void CPlaylistDlg::OnRenamePlaylist()
{
    if (controller_ == nullptr)
        return;
    if (CardLocked()) {
        ShowMessage(kLockedText, kLockedCaption, MB_OK);
        return;
    }
    ITitle* current = controller_->Model().GetCurrentPlaylist();
    if (current == nullptr)
        return;
    controller_->Stop();
    CPlaylistItem item(current);
    // Remembered so that a player that was already disabled is not enabled when the dialog closes.
    const bool playerEnabled = player_ != nullptr && player_->m_hWnd != nullptr && player_->IsWindowEnabled();
    if (playerEnabled)
        player_->EnableWindow(FALSE);
    SetBusy(1);
    CPlaylistNameDlg dialog(this);
    dialog.m_item = &item;
    const INT_PTR answer = dialog.DoModal();
    SetBusy(0);
    // DoModal runs its own message loop, in which the player or this window can be destroyed, so
    // both handles are tested again before use.
    if (playerEnabled && player_->m_hWnd != nullptr)
        player_->EnableWindow(TRUE);
    if (answer != IDOK || m_hWnd == nullptr)
        return;
    if (ValidatePlaylistName(item) == 0)
        return;
    OnNameEditDone(kPlaylists, 0);
    controller_->SelectPlaylist(current, nullptr);
}
