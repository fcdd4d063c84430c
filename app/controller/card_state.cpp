// The controller's following of memory cards: arrival and removal, the card-present flag, the card's state
// and space as its device reports them.
#include <cstring>

#include "app/controller/controller_messages.h"
#include "app/controller/library_controller.h"
#include "app/windows/transfer/playlist_manager_repair.h"
#include "card_device.h"
#include "platform/win32.h"

void CLibraryController::OnCardArrived(int device, int drive)
{
    cardDrives_.Arrive(device, drive);
    // Only a damaged playlist manager file is mended; a missing one is the card's own business.
    if (CheckPlaylistManagerFile(drive) == kPlmDamaged) {
        FixupPlaylistManagerFile(drive);
        RebuildPlaylistManagerFile(drive);
    }
    SetCardPresent(1);
}

void CLibraryController::OnCardRemoved(int /*device*/, int drive)
{
    CCardDriveMap::Entry removed;
    const bool wasShown = cardDrives_.Remove(drive, &removed) && removed.cookie != 0;
    if (wasShown)
        model_->CloseCardSource(removed.cookie);
    if (checkOutDialog_ != nullptr)
        SendMessageA(checkOutDialog_->Handle(), WM_COMMAND, ID_CARD_REMOVED, 0);
    else if (recordDialog_ != nullptr)
        SendMessageA(recordDialog_->Handle(), WM_COMMAND, ID_CARD_REMOVED, 0);
    // The card flag stays while another card is in; the player leaves the card location when the card it
    // showed has gone, since the other card's contents are not open.
    if (wasShown && location_ == kCardLocation && !cardDrives_.Empty())
        SelectSource(kPcLocation, 1);
    SetCardPresent(cardDrives_.Empty() ? 0 : 1);
}

void CLibraryController::SetCardPresent(int present)
{
    if (present) {
        availability_ |= kCardPresent;
    } else {
        availability_ &= ~kCardPresent;
        if (location_ == kCardLocation)
            SelectSource(kPcLocation, 1);
    }
    if (player_ != nullptr)
        player_->EnableToolButtons(availability_);
}

int CLibraryController::GetCardState(int openSource)
{
    CCardDriveMap::Entry* card = cardDrives_.Current();
    if (card == nullptr)
        return kCardNoDrive;
    // A card that is not prepared is left so: preparing deletes what the card holds, so it runs only at
    // the user's request (PrepareCardFolder, InitializeCard).
    PD_DeviceStatus status;
    std::memset(&status, 0, sizeof status);
    if (eventManager_ == nullptr || eventManager_->GetDeviceStatus(card->device, &status) != S_OK)
        return kCardStatusFailed;
    if (!status.cardPresent)
        return kCardMissing;
    if (!status.sdAudioReady)
        return kCardUnprepared;
    if (openSource) {
        if (card->cookie == 0) {
            int cookie = 0;
            // The card's all-tracks list becomes current only at the card location (or on the way to
            // it): a dialog asking at the PC location must not change what the player plays.
            const bool select = location_ == kCardLocation || selectingCardLocation_;
            const bool opened = model_->OpenCardSource(card->device, &cookie, select);
            if (opened)
                card->cookie = cookie;
            WriteCardPictureFile();
            if (!opened)
                return kCardOpenFailed;
        }
        if (!status.writeProtected) {
            cardWriteProtected_ = 0;
            return kCardOpenWritable;
        }
    } else if (!status.writeProtected) {
        return kCardWritable;
    }
    cardWriteProtected_ = 1;
    return kCardReadyProtected;
}

int CLibraryController::GetCardSpace(int drive, int64_t* freeBytes, int64_t* usedBytes)
{
    if (freeBytes != nullptr)
        *freeBytes = 0;
    if (usedBytes != nullptr)
        *usedBytes = 0;
    const CCardDriveMap::Entry* card = cardDrives_.Find(drive);
    if (card == nullptr)
        return 0;
    PD_DeviceStatus status;
    std::memset(&status, 0, sizeof status);
    if (eventManager_ != nullptr)
        eventManager_->GetDeviceStatus(card->device, &status);
    const uint64_t total = status.totalBytes;
    const uint64_t available = status.freeBytes < total ? status.freeBytes : total;
    if (freeBytes != nullptr)
        *freeBytes = static_cast<int64_t>(available);
    if (usedBytes != nullptr)
        *usedBytes = static_cast<int64_t>(total - available);
    return 1;
}

int CLibraryController::GetCardTrackCount(int location)
{
    ITitle* list = model_->CardAllTracksPlaylist();
    int32_t count = 0;
    if (location != kCardLocation || list == nullptr || list->GetTrackCount(&count) != S_OK)
        return -1;
    return count;
}
