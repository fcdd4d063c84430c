// What the playlist window shows of the library: the location's playlists in the playlist pane and the
// play queue's entries in the track pane, each pane emptied and filled again.
#include <cstdio>
#include <string>

#include "app/cd/drive/cddb_track_text.h"
#include "app/controller/library_controller.h"
#include "app/kit/owner_draw_list_ctrl.h"
#include "app/model/item_holders.h"
#include "app/shell/profile_settings.h"
#include "core/util/bstr_text.h"
#include "platform/win32.h"

namespace {

// Three sets of numbers whose values overlap: 0 and 1 name the panes, 2 is the delete mode that
// empties a pane, and the last four are the row kinds UpdateList takes.
constexpr int kViewPlaylistPane = 0;
constexpr int kViewTrackPane = 1;
constexpr int kViewDeleteAllRows = 2;
constexpr int kViewPlaylistRow = 0;
constexpr int kViewTrackRow = 1;
constexpr int kViewPlaylistPlaceholder = 2;
constexpr int kViewTrackPlaceholder = 3;

bool ViewTitleAnswers(ITitle* title, HRESULT (ITitle::*query)(int32_t*))
{
    int32_t flag = 0;
    return title != nullptr && (title->*query)(&flag) == S_OK && flag != 0;
}

// A null title or a failed query counts as 0, which makes FillPlaylistPane show its placeholder.
int ViewTrackCount(ITitle* title)
{
    int32_t count = 0;
    return title != nullptr && title->GetTrackCount(&count) == S_OK ? count : 0;
}

// The name under which the CD source lists the disc in the drive the profile names.
std::string ViewCdListName()
{
    const std::string drive = settings::ReadText(settings::kCdMediaPath);
    char name[32];
    std::snprintf(name, sizeof name, "CD Audio [%c:]", drive.empty() ? ' ' : drive[0]);
    return name;
}

}  // namespace

// Part 0 refills both panes and restores their layouts, 2 refills the playlists and 3 the tracks;
// other values change nothing.
void CLibraryController::UpdatePlaylistWindow(int part)
{
    if (playlistWindow_ == nullptr)
        return;
    switch (part) {
    case 0:
        FillPlaylistPane();
        playlistWindow_->RestoreLayout(kViewPlaylistPane);
        FillTrackPane();
        playlistWindow_->RestoreLayout(kViewTrackPane);
        playlistWindow_->EnableButtons(-1);
        break;
    case 2:
        FillPlaylistPane();
        break;
    case 3:
        FillTrackPane();
        playlistWindow_->EnableButtons(-1);
        break;
    default:
        break;
    }
}

void CLibraryController::FillPlaylistPane()
{
    if (playlistWindow_ == nullptr)
        return;
    playlistWindow_->DeleteListItems(kViewPlaylistPane, kViewDeleteAllRows, 0);
    // Stays null for the CD location, so the walk below skips no title on its account.
    ITitle* allTracks = nullptr;
    int row = 0;
    if (location_ == kPcLocation || location_ == kCardLocation) {
        allTracks = location_ == kPcLocation ? model_->AllTracksPlaylist() : model_->CardAllTracksPlaylist();
        if (ViewTrackCount(allTracks) == 0) {
            playlistWindow_->UpdateList(kViewPlaylistPlaceholder, 0, nullptr, nullptr, nullptr);
            // This path returns before the selection and sorting at the end, so the pane gets its
            // message here.
            SendMessageA(playlistWindow_->PaneHandle(kViewPlaylistPane), UM_LIST_SCROLLED, 0, 0);
            return;
        }
        playlistWindow_->UpdateList(kViewPlaylistRow, row++, allTracks, nullptr, nullptr);
    }
    const std::string cdName = location_ == kCdLocation ? ViewCdListName() : std::string();
    CItemEnumerator titles;
    titles.AttachLibrary(model_->Library());
    for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle()) {
        // The all-tracks list already has row 0 and must not appear twice.
        if (title == allTracks)
            continue;
        const bool cdList = ViewTitleAnswers(title, &ITitle::IsKind1);
        const bool onCard = ViewTitleAnswers(title, &ITitle::IsOnCard);
        const bool writable = ViewTitleAnswers(title, &ITitle::IsWritable);
        const CDDBTrackText* texts = nullptr;
        bool listed = false;
        if (location_ == kCdLocation) {
            // The CD source makes its list read-only; it is listed all the same.
            listed = cdList && zov::TextOf(title, &ITitle::GetName) == cdName;
            // Element 0 holds the texts of the disc itself; the tracks' texts start at element 1.
            texts = listed && !discTexts_.empty() ? &discTexts_[0] : nullptr;
        } else if (location_ == kPcLocation) {
            listed = writable && !cdList && !onCard;
        } else if (location_ == kCardLocation) {
            listed = writable && onCard;
        }
        if (listed)
            playlistWindow_->UpdateList(kViewPlaylistRow, row++, title, nullptr, texts);
    }
    titles.Release();
    // Selected by title rather than by row number, since the walk does not record which row the
    // current playlist got.
    playlistWindow_->SelectListItemByKey(kViewPlaylistPane, model_->GetCurrentPlaylist(), 0);
    playlistWindow_->SortTrackList(kViewPlaylistPane);
}

void CLibraryController::FillTrackPane()
{
    if (playlistWindow_ == nullptr)
        return;
    playlistWindow_->DeleteListItems(kViewTrackPane, kViewDeleteAllRows, 0);
    const CPlayQueue& queue = model_->Queue();
    if (queue.EntryCount() == 0) {
        playlistWindow_->UpdateList(kViewTrackPlaceholder, 0, nullptr, nullptr, nullptr);
        SendMessageA(playlistWindow_->PaneHandle(kViewTrackPane), UM_LIST_SCROLLED, 0, 0);
        return;
    }
    const bool cdTexts = location_ == kCdLocation && !discTexts_.empty();
    for (int i = 0; i < queue.EntryCount(); ++i) {
        // Row 0 takes element 1, because element 0 is the disc. With 8 elements, rows 0 to 6 get
        // texts and later rows get none.
        const size_t textIndex = static_cast<size_t>(i) + 1;
        const CDDBTrackText* texts = cdTexts && textIndex < discTexts_.size() ? &discTexts_[textIndex] : nullptr;
        playlistWindow_->UpdateList(kViewTrackRow, i, nullptr, queue.TrackAt(i + 1), texts);
    }
    ITitle* current = model_->GetCurrentPlaylist();
    // A CD and the two all-tracks lists are sorted. Other playlists stay in queue order, which
    // MoveTracks needs because it reads row numbers as queue positions.
    if (location_ == kCdLocation ||
        (current != nullptr && (current == model_->AllTracksPlaylist() || current == model_->CardAllTracksPlaylist())))
        playlistWindow_->SortTrackList(kViewTrackPane);
    // Track numbers count from 1 and rows from 0, so track 1 selects row 0.
    playlistWindow_->SelectListItem(kViewTrackPane, GetCurrentTrackNumber() - 1, 0);
}
