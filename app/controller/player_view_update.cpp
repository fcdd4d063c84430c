// What the player window shows of the library: the playlist's name, the current track's texts, number and
// time, the buttons, the sliders and the volume, refreshed whenever the location, the playlist or the
// library changes.
#include <string>

#include "app/controller/library_controller.h"
#include "app/model/playlist_item.h"
#include "app/shell/profile_settings.h"
#include "platform/mfc/cstring.h"

namespace {

constexpr UINT kCardAllTracksString = 58723;
constexpr char kNoPlaylist[] = "NO PLAYLIST";
constexpr char kNoTitle[] = "NO TITLE";
constexpr char kNoInfo[] = "NO INFO.";
// The top of the range in which CMixerVolume reports the volume, so its value goes to the slider
// unscaled.
constexpr int kVolumeRangeMaximum = 65535;

std::string OrReading(const std::string& text, const std::string& reading)
{
    return text.empty() ? reading : text;
}

}  // namespace

// View 0 is the player window and view 1 the playlist window; other values do nothing. `part` is
// handed on unchanged.
void CLibraryController::RefreshView(int view, int part)
{
    if (view == 0)
        UpdatePlayerWindow(part);
    else if (view == 1)
        UpdatePlaylistWindow(part);
}

// Gathers the texts and the volume first, then fills the window by one of two routes: fixed
// placeholders when the play queue is empty, or the current track's data. With a filled queue,
// part 0 shows the list's track count and total length, part 1 the current track's number and play
// time, and other values skip that step.
void CLibraryController::UpdatePlayerWindow(int part)
{
    if (player_ == nullptr)
        return;
    if (location_ == kCdLocation) {
        // Emptied before the lookup, so a failed lookup leaves no texts of an earlier disc behind.
        discTexts_.clear();
        // Keeps the first character only: a path starting with "D:" gives "D". An empty setting
        // gives an empty string, since substr accepts position 0 there.
        const std::string drive = settings::ReadText(settings::kCdMediaPath).substr(0, 1);
        std::vector<CDDBTrackText> texts;
        if (LookUpDiscTexts(drive, &texts))
            discTexts_ = texts;
        // The location is tested again because it may have changed during the lookup; in that case
        // nothing is drawn by this call.
        if (location_ != kCdLocation)
            return;
    }
    ITitle* playlist = model_->GetCurrentPlaylist();
    std::string name;
    // The null test comes first because two null pointers would compare equal, and no playlist at
    // all would then be named as the card's list.
    if (playlist != nullptr && playlist == model_->CardAllTracksPlaylist()) {
        CString text;
        text.LoadString(kCardAllTracksString);
        name = static_cast<const char*>(text);
    } else if (playlist != nullptr) {
        name = CPlaylistItem(playlist).GetDisplayName();
        // Entry 0 of the disc texts names the playlist; entry 1, used further down, describes the
        // track. With a single entry only the name is replaced.
        if (location_ == kCdLocation && !discTexts_.empty())
            name = OrReading(discTexts_[0].title, discTexts_[0].romanizedTitle);
    }
    // Read once for both routes below. It is -1 when there is no speakers line or readable volume,
    // and that value is passed on as it is.
    const int volume = mixer_.GetSpeakerVolume(0);
    if (PlayQueueEmpty()) {
        // Only the two all-tracks lists give way to the placeholder; another playlist keeps its
        // own name although nothing is queued.
        if (playlist != nullptr && (playlist == model_->AllTracksPlaylist() || playlist == model_->CardAllTracksPlaylist()))
            name = kNoPlaylist;
        player_->ShowPlaylistName(name, 0);
        player_->ShowTrackTitle(kNoInfo, kNoTitle, 0);
        player_->SetLinkActive(0);
        player_->ShowTrackNumber(-1);
        player_->ShowPlayTime(-1, 0);
        player_->ShowRepeatMode(repeatMode_);
        // Passes 0 in place of playState_, which the route for a filled queue passes here.
        player_->SetControlStates(waveDevicePresent_, 0, location_, availability_);
        player_->SetVolumeRange(kVolumeRangeMaximum);
        player_->ShowVolume(volume);
        player_->SetPositionRange(0);
        if (!player_->IsShowingNumberAndTime())
            player_->ShowPlayTime(0, 0);
        player_->ShowPosition(0, 0);
        return;
    }
    player_->ShowPlaylistName(name, 0);
    CTrackItem item(model_->GetCurrentTrack());
    if (location_ == kCdLocation && discTexts_.size() > 1) {
        const CDDBTrackText& texts = discTexts_[1];
        // The disc's texts replace the item's title and artist before they are shown below. Each
        // falls back to its romanized form when empty.
        item.SetDisplayTitle(OrReading(texts.title, texts.romanizedTitle));
        item.SetDisplayArtist(OrReading(texts.artist, texts.romanizedArtist));
        item.SetArtistReading(texts.romanizedArtist);
    }
    player_->ShowTrackTitle(item.GetDisplayArtist(), item.GetDisplayTitle(), 0);
    // Either of the two addresses is enough to make the link active.
    player_->SetLinkActive(!item.GetLinkUrl().empty() || !item.GetSecondLinkUrl().empty());
    if (part == 0) {
        CPlaylistItem list(playlist);
        player_->ShowTrackNumberAndTime(list.GetCount(), list.GetLength());
    } else if (part == 1) {
        shownTrackNumber_ = GetCurrentTrackNumber();
        player_->ShowTrackNumber(shownTrackNumber_);
        player_->ShowPlayTime(position_, 0);
    }
    player_->ShowRepeatMode(repeatMode_);
    player_->SetControlStates(waveDevicePresent_, playState_, location_, availability_);
    player_->SetVolumeRange(kVolumeRangeMaximum);
    player_->ShowVolume(volume);
    // The range is set to this track's length before the position is shown, so position_ is placed
    // on the new scale and not on the previous track's.
    player_->SetPositionRange(item.GetLength());
    if (!player_->IsShowingNumberAndTime())
        player_->ShowPlayTime(0, 0);
    player_->ShowPosition(position_, 0);
}

// Returns 1 after a rebuild and 0 when the build fails, in which case the current playlist is not
// set here.
int CLibraryController::RebuildAllTracksList()
{
    // Must be noted before the build, because afterwards the model's all-tracks pointer no longer
    // matches the old list. If both pointers are null they also compare equal, and the newly built
    // list then becomes the current one.
    const bool wasCurrent = model_->GetCurrentPlaylist() == model_->AllTracksPlaylist();
    if (!model_->BuildAllTracksList())
        return 0;
    // The old list is gone: a current all-tracks list is the new one.
    if (wasCurrent)
        model_->SetCurrentPlaylist(model_->AllTracksPlaylist(), repeatMode_);
    return 1;
}
