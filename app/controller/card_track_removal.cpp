// Taking a track out of a card playlist, or off the card: codes of UM_CONTROLLER_NOTIFY for the window
// that asked (the playlist window or the check-in dialog).
#include "app/controller/controller_messages.h"
#include "app/controller/library_controller.h"
#include "app/model/item_holders.h"
#include "platform/win32.h"

namespace {

enum CardRemovalCode {
    kCardTrackRemoved = 0,
    kCardOperationFailed = 2,
    kCardPlaylistNotSaved = 3,
    kCardPlaylistEmptiedAndDeleted = 8,
    kCardJobStarted = 9,
    kCardListEmptied = 10,
    kCardAskToErase = 11,
    kCardTrackSkipped = 12,
    kCardNoPlaylist = 101,
};

bool CardListHoldsTracks(ITitle* list)
{
    int32_t count = 0;
    return list != nullptr && list->GetTrackCount(&count) == S_OK && count > 0;
}

}  // namespace

int CLibraryController::RemoveCardTrack(ITitle* playlist, ITrack* track, HWND replyWindow)
{
    cardReplyWindow_ = replyWindow;
    if (playlist == nullptr)
        return kCardNoPlaylist;
    if (playlist == model_->CardAllTracksPlaylist())
        return TakeTrackOffCard(track);
    return RemoveTrackFromCardPlaylist(playlist, track);
}

int CLibraryController::RemoveTrackFromCardPlaylist(ITitle* playlist, ITrack* track)
{
    // A track that stays in the playlist is a failure, never "removed".
    if (playlist == nullptr || playlist->RemoveTrack(track) != S_OK)
        return kCardOperationFailed;
    if (CardListHoldsTracks(playlist))
        return playlist->UpdateOnCardDefault() != S_OK ? kCardPlaylistNotSaved : kCardTrackRemoved;
    const int deleted = DeletePlaylist(playlist);
    return deleted == 1 ? kCardPlaylistEmptiedAndDeleted : deleted;
}

int CLibraryController::TakeTrackOffCard(ITrack* track)
{
    // The core offers neither a job that brings a card track back into the library nor a value that marks
    // a card track for the check-in job: the track leaves the card only by erasing, and only when the
    // window confirms it.
    const LRESULT answer =
        cardReplyWindow_ != nullptr ? SendMessageA(cardReplyWindow_, UM_CONTROLLER_NOTIFY, kCardAskToErase, 0) : 0;
    if (answer != IDYES)
        return kCardTrackSkipped;
    return EraseCardTrack(track);
}

int CLibraryController::StartCardTransferJob(ITrack* track)
{
    if (track == nullptr || track->StartCardTransfer() != S_OK)
        return kCardOperationFailed;
    ready_ = 0;
    awaited_.reset();
    awaited_.set(kEventError);
    awaited_.set(kEventJobFinished);
    SetPendingCompletion(&CLibraryController::OnCardTransferDone, track, 0);
    return kCardJobStarted;
}

void CLibraryController::OnCardTransferDone(int eventId, void* object, int /*value*/)
{
    ready_ = 1;
    auto* track = static_cast<ITrack*>(object);
    int code = kCardOperationFailed;
    if (eventId == kEventError) {
        track->CancelJob();
    } else if (track->AbortJob() == S_OK) {
        ForgetCardTrack(track);
        code = CardListHoldsTracks(model_->CardAllTracksPlaylist()) ? kCardTrackRemoved : kCardListEmptied;
    }
    if (cardReplyWindow_ != nullptr)
        PostMessageA(cardReplyWindow_, UM_CONTROLLER_NOTIFY, static_cast<WPARAM>(code), 0);
    if (player_ != nullptr)
        player_->OnControllerReady();
}

int CLibraryController::EraseCardTrack(ITrack* track)
{
    if (track == nullptr || track->DeleteFromCard() != S_OK)
        return kCardOperationFailed;
    ForgetCardTrack(track);
    return CardListHoldsTracks(model_->CardAllTracksPlaylist()) ? kCardTrackRemoved : kCardListEmptied;
}

void CLibraryController::ForgetCardTrack(ITrack* track)
{
    // The core takes the track off the card but leaves it in the card's lists of the library, which would
    // then count a track the card no longer has.
    track->AddRef();
    CItemEnumerator titles;
    titles.AttachLibrary(model_->Library());
    for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle()) {
        int32_t onCard = 0;
        if (title->IsOnCard(&onCard) == S_OK && onCard != 0)
            title->RemoveTrack(track);
    }
    titles.Release();
    track->Release();
}
