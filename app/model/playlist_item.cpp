/*
 * Reads a playlist's texts and totals once, when the item is built, and answers the windows from
 * those copies. The stored name stays in its coded form; the display name is decoded from it, and
 * the edited copies start out equal to the stored texts. The Read and Get calls that return an
 * HRESULT ask the playlist again, so the playlist must still exist when they are used.
 */
#include "app/model/playlist_item.h"

#include "app/model/item_holders.h"
#include "app/model/track_item.h"
#include "app/shell/name_code.h"

CPlaylistItem::CPlaylistItem() : displayName_(kNoName) {}

CPlaylistItem::CPlaylistItem(ITitle* playlist) : playlist_(playlist)
{
    ReadName(storedName_);
    ReadReading(storedReading_);
    if (GetTrackCount(&trackCount_) != S_OK)
        trackCount_ = 0;
    // Needs the stored name and reading, so both are read before this.
    displayName_ = MakeDisplayName();
    if (GetTotalTime(&totalLength_) != S_OK)
        totalLength_ = 0;
    reading_ = storedReading_;
    editedReading_ = storedReading_;
    editedName_ = storedName_;
}

void CPlaylistItem::SetEditedName(const std::string& text, bool encode)
{
    if (encode)
        EncodeWideName(editedName_, text);
    else
        editedName_ = text;
}

HRESULT CPlaylistItem::ReadName(std::string& out) const
{
    return ReadText(playlist_, &ITitle::GetName, out);
}

HRESULT CPlaylistItem::ReadReading(std::string& out) const
{
    return ReadText(playlist_, &ITitle::GetRomanizedName, out);
}

HRESULT CPlaylistItem::GetTrackCount(int* out) const
{
    if (playlist_ == nullptr)
        return E_POINTER;
    return playlist_->GetTrackCount(out);
}

HRESULT CPlaylistItem::GetTotalTime(int* out) const
{
    if (out == nullptr)
        return E_POINTER;
    *out = 0;
    if (playlist_ == nullptr)
        return E_POINTER;
    CItemEnumerator tracks;
    tracks.AttachPlaylist(playlist_);
    while (ITrack* track = tracks.NextTrack()) {
        int32_t duration = 0;
        // A track whose duration cannot be read adds nothing, and the sum still succeeds.
        if (track->GetDuration(&duration) == S_OK)
            *out += duration;
    }
    return S_OK;
}

int CPlaylistItem::GetLocation() const
{
    int32_t flag = 0;
    if (playlist_ != nullptr && playlist_->IsKind1(&flag) == S_OK && flag != 0)
        return kAudioCd;
    // Cleared because the first query may have written to it.
    flag = 0;
    if (playlist_ != nullptr && playlist_->IsOnCard(&flag) == S_OK && flag != 0)
        return kCard;
    return kPc;
}

std::string CPlaylistItem::MakeDisplayName() const
{
    std::string decoded;
    DecodeWideName(decoded, storedName_);
    // A name that decodes to nothing gives way to the reading, then to the fixed text.
    if (!decoded.empty())
        return decoded;
    if (!storedReading_.empty())
        return storedReading_;
    return kNoName;
}
