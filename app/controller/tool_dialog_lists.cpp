// The lists of the tool dialogs (recording, conversion, check-out, check-in): their playlist combos and
// track lists, filled from the library in library order.
#include <vector>

#include "app/controller/library_controller.h"
#include "app/model/item_holders.h"

namespace {

bool ToolListTitleIs(ITitle* title, HRESULT (ITitle::*query)(int32_t*))
{
    int32_t flag = 0;
    return title != nullptr && (title->*query)(&flag) == S_OK && flag != 0;
}

// A playlist of the PC library the user made: writable, neither a CD list nor on the card.
bool IsPcUserPlaylist(ITitle* title)
{
    return ToolListTitleIs(title, &ITitle::IsWritable) && !ToolListTitleIs(title, &ITitle::IsKind1) &&
           !ToolListTitleIs(title, &ITitle::IsOnCard);
}

}  // namespace

int CLibraryController::FillPlaylistLists(int mode)
{
    IContentLibrary* library = model_->Library();
    if (library == nullptr)
        return 0;
    if (mode == 7) {
        if (checkInDialog_ != nullptr)
            checkInDialog_->SetCardList(model_->CardAllTracksPlaylist());
        return 1;
    }
    // A dialog that is not open is handed nothing: nothing is added to it.
    const bool dialogOpen = (mode == 1) || ((mode == 2 || mode == 3) && recordDialog_ != nullptr) ||
                            ((mode == 4 || mode == 5) && checkOutDialog_ != nullptr) ||
                            (mode == 6 && conversionDialog_ != nullptr);
    if (!dialogOpen)
        return 0;
    ITitle* allTracks = model_->AllTracksPlaylist();
    ITitle* cardAllTracks = model_->CardAllTracksPlaylist();
    int index = 0;
    CItemEnumerator walk;
    walk.AttachLibrary(library);
    for (ITitle* title = walk.NextTitle(); title != nullptr; title = walk.NextTitle()) {
        switch (mode) {
        case 1:
            break;
        case 2:
            if (!ToolListTitleIs(title, &ITitle::IsKind1))
                continue;
            recordDialog_->AddComboItem(1, index, title);
            break;
        case 3:
        case 6:
            if (title == allTracks || !IsPcUserPlaylist(title))
                continue;
            if (mode == 3)
                recordDialog_->AddComboItem(0, index, title);
            else
                conversionDialog_->AddComboItem(1, index, title);
            break;
        case 4:
            if (title != allTracks && !IsPcUserPlaylist(title))
                continue;
            checkOutDialog_->AddComboItem(1, title == allTracks ? 0 : index, title);
            break;
        case 5:
            if (!ToolListTitleIs(title, &ITitle::IsOnCard))
                continue;
            checkOutDialog_->AddComboItem(0, title == cardAllTracks ? 0 : -1, title);
            break;
        default:
            break;
        }
        ++index;
    }
    return index > 0 ? 1 : 0;
}

namespace {

// The tracks a dialog's list shows for a playlist: the play queue's entries when it is the current
// playlist, else the playlist's own tracks.
std::vector<ITrack*> ToolListTracksOf(ITitle* title, ITitle* current, const CPlayQueue& queue)
{
    if (title == current)
        return queue.Tracks();
    std::vector<ITrack*> tracks;
    CItemEnumerator walk;
    walk.AttachPlaylist(title);
    for (ITrack* track = walk.NextTrack(); track != nullptr; track = walk.NextTrack())
        tracks.push_back(track);
    return tracks;
}

}  // namespace

int CLibraryController::FillTrackList(ITitle* title, int mode)
{
    if (title == nullptr || mode < 0 || mode == 1 || mode > 7)
        return 0;
    if (mode == 0)
        return 1;
    const std::vector<ITrack*> tracks = ToolListTracksOf(title, model_->GetCurrentPlaylist(), model_->Queue());
    for (int row = 0; row < static_cast<int>(tracks.size()); ++row) {
        ITrack* track = tracks[static_cast<size_t>(row)];
        switch (mode) {
        case 2:
        case 3:
            if (recordDialog_ != nullptr)
                recordDialog_->AddTrackRow(mode == 2 ? 1 : 0, row, track, nullptr);
            break;
        case 4:
        case 5:
            if (checkOutDialog_ != nullptr)
                checkOutDialog_->AddRow(mode == 4 ? 1 : 0, row, track);
            break;
        case 6:
            if (conversionDialog_ != nullptr)
                conversionDialog_->AddRow(1, row, track);
            break;
        default:
            if (checkInDialog_ != nullptr)
                checkInDialog_->AddRow(0, row, track);
            break;
        }
    }
    return 1;
}

int CLibraryController::FillCdTrackList(ITitle* title, int mode, const std::vector<CDDBTrackText>* texts)
{
    if (title == nullptr || mode != 2)
        return 0;
    const std::vector<ITrack*> tracks = ToolListTracksOf(title, model_->GetCurrentPlaylist(), model_->Queue());
    for (size_t row = 0; row < tracks.size(); ++row) {
        // Element 0 is the disc; a list shorter than the disc gives the tracks past its end no texts.
        const CDDBTrackText* record = texts != nullptr && row + 1 < texts->size() ? &(*texts)[row + 1] : nullptr;
        if (recordDialog_ != nullptr)
            recordDialog_->AddTrackRow(1, static_cast<int>(row), tracks[row], record);
    }
    return 1;
}
