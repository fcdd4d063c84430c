// Sending one track to a card playlist (the check-out), and ending it.
#include <cstdio>
#include <string>

#include "app/controller/library_controller.h"
#include "platform/mfc/cstring.h"
#include "platform/win32.h"

namespace {

constexpr UINT kCheckOutFailedText = 58021;
constexpr UINT kCheckOutCaption = 58016;

// The reasons, code page 932.
constexpr char kNoCardDriveReason[] =
    "\r\n(SD\x83h\x83\x89\x83" "C\x83u\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B)";
constexpr char kNoSdAudioReason[] =
    "\r\n(SD-AUDIO\x82\xCC\x8BK\x8Ai\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B)";
constexpr char kNoPlaylistReason[] = "\r\n(Playlist\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B)";
constexpr char kNoTrackReason[] = "\r\n(Track,Playlist\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B)";

std::string CheckOutReasonNumber(long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return text;
}

}  // namespace

// Tests the drive, the card's folder, the playlist and the track in that order, then starts the
// check-out itself, so true means that StartCheckOut answered S_OK. Through `shown` the caller
// learns whether a message box has already reported the failure.
bool CLibraryController::CheckCardForTransfer(ITrack* track, ITitle* cardPlaylist, bool* shown)
{
    if (shown != nullptr)
        *shown = false;
    // Puts the reason behind the general failure text and shows both, owned by the check-out
    // dialog when there is one. It returns false so that a failing test can report and leave in
    // one statement.
    const auto refuse = [this, shown](const std::string& reason) {
        CString text;
        text.LoadString(kCheckOutFailedText);
        CString caption;
        caption.LoadString(kCheckOutCaption);
        const std::string message = std::string(static_cast<const char*>(text)) + reason;
        MessageBoxA(checkOutDialog_ != nullptr ? checkOutDialog_->Handle() : nullptr, message.c_str(), caption, MB_OK);
        if (shown != nullptr)
            *shown = true;
        return false;
    };
    const int drive = cardDrives_.CurrentDrive();
    // The range keeps the letter built below between A and Z: drive 5 gives 5 + 64 = 69, 'E'.
    if (drive < 1 || drive > 26)
        return refuse(kNoCardDriveReason);
    char folder[16];
    std::snprintf(folder, sizeof folder, "%c:\\Sd_audio", drive + 64);
    const DWORD attributes = GetFileAttributesA(folder);
    // A plain file of that name is refused like a missing folder.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return refuse(kNoSdAudioReason);
    if (cardPlaylist == nullptr)
        return refuse(kNoPlaylistReason);
    int32_t onCard = 0;
    const HRESULT asked = cardPlaylist->IsOnCard(&onCard);
    // The number shown is the result of the query, not the flag, so a list that answers it is not
    // on the card shows 0.
    if (asked != S_OK || onCard == 0)
        return refuse(CheckOutReasonNumber(asked));
    if (track == nullptr)
        return refuse(kNoTrackReason);
    const HRESULT started = track->StartCheckOut(cardPlaylist);
    if (started == S_OK)
        return true;
    // Without a check-out dialog a failed start raises no box, and `shown` stays false.
    if (checkOutDialog_ != nullptr)
        refuse(CheckOutReasonNumber(started));
    return false;
}

// Differs from EndTrackCheckOut only in the track method it calls. In both, a null item or an item
// without a track gives false.
bool CLibraryController::EndTrackCheckOutNoWait(const CTrackItem* item)
{
    ITrack* track = item != nullptr ? item->GetTrack() : nullptr;
    return track != nullptr && track->EndCheckOutNoWait() == S_OK;
}

bool CLibraryController::EndTrackCheckOut(const CTrackItem* item)
{
    ITrack* track = item != nullptr ? item->GetTrack() : nullptr;
    return track != nullptr && track->EndCheckOut() == S_OK;
}
