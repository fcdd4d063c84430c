/*
 * Drives playback, track and playlist selection, source changes and library events for the player
 * and playlist windows. Play commands go through the command window; AwaitPlayback then turns
 * input off and clears ready_ until a position event, an error or the wait limit leads
 * OnAwaitedEvent to the registered completion. While ready_ is 0, play, stop, pause, seek and
 * track steps do nothing. Selecting a track or playlist stops playback first, so a caller that
 * wants to go on must remember the state. Core events enter through CControllerEventListener, and
 * package paths wait in a queue for ProcessQueuedEvents. The window pointers can be null.
 */
#include "app/controller/library_controller.h"

#include <algorithm>
#include <cstring>

#include "app/controller/controller_messages.h"
#include "app/controller/player_command_window.h"
#include "app/cd/cddb/cddb_client_ref.h"
#include "app/model/cd_drive_manager_lookup.h"
#include "app/model/item_holders.h"
#include "app/model/playlist_item.h"
#include "app/shell/profile_settings.h"
#include "core/util/bstr_text.h"
#include "core/util/references.h"
#include "platform/text/codepage.h"
#include "platform/mci/mci.h"
#include "platform/win32.h"
#include "plugins/drumlin/kept_packages.h"

namespace {

constexpr UINT kSavedAllTracksString = 58723;
constexpr int kVolumeStep = 4096;
constexpr int kVolumeMaximum = 65535;
// Events that carry a downloaded package's path: add it to the library, delete its track.
constexpr unsigned kEventDownloadAdded = 32;
constexpr unsigned kEventDownloadRemoved = 33;

// A null title or a failed query counts as "no", so callers cannot tell it from a flag of 0.
bool TitleAnswers(ITitle* title, HRESULT (ITitle::*query)(int32_t*))
{
    int32_t flag = 0;
    return title != nullptr && (title->*query)(&flag) == S_OK && flag != 0;
}

int TrackCountOf(ITitle* title)
{
    int32_t count = 0;
    if (title == nullptr || title->GetTrackCount(&count) != S_OK)
        return 0;
    return count;
}

// Input made while a play command was outstanding goes: keys and mouse buttons queued for the window.
void DropQueuedInput(HWND window)
{
    // Given a window, PeekMessageA also takes the messages of its child windows. Each loop ends
    // when no message of its range is left; other messages stay queued.
    MSG message;
    while (PeekMessageA(&message, window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageA(&message, window, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

}  // namespace

// S_OK goes back whatever was done with the event. The record has no fixed layout: the cases of
// OnLibraryEvent read it as ints, as an AspErrorEvent or as a pointer to a path.
HRESULT CControllerEventListener::OnEvent(int32_t eventId, void* record)
{
    controller_->OnLibraryEvent(static_cast<unsigned>(eventId), static_cast<int*>(record));
    return S_OK;
}

// The order matters: the library is opened before its event manager is fetched, and ResetPlayState
// runs before the switch and CheckWaveAudio, because it zeroes availability_ and
// waveDevicePresent_ and puts location_ back to kPcLocation.
CLibraryController::CLibraryController(IPlayerWindow* player) : player_(player), model_(std::make_unique<CLibraryModel>())
{
    libraryOpenResult_ = model_->Open();
    ITitle* restored = model_->GetCurrentPlaylist();
    if (restored != nullptr && restored != model_->AllTracksPlaylist() && TrackCountOf(restored) == 0) {
        DeletePlaylist(restored);
        model_->SetCurrentPlaylist(model_->AllTracksPlaylist(), 0);
    }
    listener_ = std::make_unique<CControllerEventListener>(this);
    eventManager_ = model_->EventManager();
    if (eventManager_ != nullptr) {
        // A reference of the controller's own, given back in the destructor once the listener is
        // removed.
        eventManager_->AddRef();
        eventManager_->AddListener(listener_.get(), &listenerCookie_);
        eventManager_->RegisterDeviceCallbacks();
    }
    commandWindow_ = std::make_unique<CPlayerCommandWnd>();
    commandWindow_->Create(this, player_ != nullptr ? player_->Handle() : nullptr);
    ResetPlayState();
    // The result decides which sources can be chosen. Without the media folder only the CD is
    // left, and it becomes the location; without an audio CD only the PC is left; any result not
    // named here leaves no source.
    switch (libraryOpenResult_) {
    case CLibraryModel::kAllOpened:
        availability_ = kCdAvailable | kPcAvailable;
        break;
    case CLibraryModel::kMediaFolderFailed:
        availability_ = kCdAvailable;
        location_ = kCdLocation;
        break;
    case CLibraryModel::kNoAudioCd:
        availability_ = kPcAvailable;
        break;
    default:
        availability_ = 0;
        break;
    }
    CheckWaveAudio();
    SetSlideInterval(-1);
    mediaFolder_ = settings::ReadText(settings::kMediaPath);
    awaited_.reset();
    SetPendingCompletion(nullptr, nullptr, 0);
}

// The listener goes first, so that no event reaches a controller whose model is already gone. The
// command window outlives the model, which is why it has to drop its playlist before the model is
// reset.
CLibraryController::~CLibraryController()
{
    if (eventManager_ != nullptr) {
        eventManager_->RemoveListener(listenerCookie_);
        eventManager_->Release();
        eventManager_ = nullptr;
    }
    // The playlist the command window holds reaches the library without a reference: it goes first.
    if (commandWindow_)
        commandWindow_->ForgetPlaylist();
    model_.reset();
    if (commandWindow_ && commandWindow_->m_hWnd)
        commandWindow_->DestroyWindow();
    commandWindow_.reset();
    mixer_.Close();
}

// --- Play control ---

bool CLibraryController::PlayQueueEmpty() const
{
    return model_->Queue().EntryCount() == 0;
}

// 0 when no track is current, which makes Pause refuse and the position event turn the pause
// button off.
int CLibraryController::CurrentTrackLength() const
{
    ITrack* track = model_->GetCurrentTrack();
    return track != nullptr ? CTrackItem(track).GetLength() : 0;
}

void CLibraryController::AwaitPlayback()
{
    // From here until the completion runs, input is off and ready_ is 0, so no second play command
    // can be posted. Whichever of the two awaited events comes first ends the wait.
    EnableInput(0);
    ready_ = 0;
    awaited_.reset();
    awaited_.set(kEventPosition);
    awaited_.set(kEventError);
    SetPendingCompletion(&CLibraryController::OnPlaybackStarted, nullptr, 0);
    // An engine that never answers must not leave every input off.
    commandWindow_->StartWaitLimit(kPlaybackWaitLimitMs);
}

void CLibraryController::OnPlaybackStarted(int eventId, void*, int)
{
    EnableInput(1);
    if (player_ != nullptr)
        DropQueuedInput(player_->Handle());
    if (playlistWindow_ != nullptr)
        DropQueuedInput(playlistWindow_->Handle());
    // Both are set before the event is looked at, for a failed start too: Stop does nothing while
    // ready_ is 0, and posts no stop command when the state is already kStopped.
    ready_ = 1;
    playState_ = kPlaying;
    if (eventId == kEventPosition) {
        if (player_ != nullptr)
            player_->SetScrollMode(1, 1);
    } else if (eventId == kEventError) {
        Stop();
    }
    // The hold ends with the start, so that the next Seek goes to the engine and not into the
    // hold.
    hold_ = 0;
    holdHasPosition_ = 0;
    if (player_ != nullptr) {
        player_->ShowTrackNumber(shownTrackNumber_);
        player_->SetPlayButtons(playState_, 1);
        player_->OnControllerReady();
    }
}

// A hold with a position starts there, a paused track gets the pause command again to resume, and
// anything else gets a plain play. A hold without a position, as MoveToEntry leaves it, takes the
// plain play, because the stop before it set playState_ to kStopped.
void CLibraryController::Play()
{
    if (PlayQueueEmpty() || waveDevicePresent_ == 0 || ready_ == 0)
        return;
    ITitle* playlist = model_->GetCurrentPlaylist();
    if (hold_ && holdHasPosition_)
        commandWindow_->PostPlayFrom(playlist, holdPosition_, holdLength_);
    else if (playState_ == kPaused)
        commandWindow_->PostPause(playlist);
    else
        commandWindow_->PostPlay(playlist);
    AwaitPlayback();
}

void CLibraryController::Stop()
{
    StopPlayback(false);
}

// A stop at once calls the core itself, where a plain stop posts its command; both leave the track stopped.
void CLibraryController::StopNow()
{
    StopPlayback(true);
}

// Clears hold, position and state, so that a following Play begins at the start of the current
// entry. When already stopped, no command is sent and only the display is reset: number -1 for an
// empty queue, otherwise time 0.
void CLibraryController::StopPlayback(bool atOnce)
{
    if (ready_ == 0)
        return;
    if (hold_)
        SetHold(0, 0, 0, 0);
    if (playState_ == kStopped) {
        if (player_ == nullptr)
            return;
        if (PlayQueueEmpty()) {
            player_->ShowTrackNumber(-1);
        } else {
            position_ = 0;
            player_->ShowPlayTime(0, 0);
        }
        return;
    }
    if (atOnce) {
        commandWindow_->PostBusy();
        if (ITitle* playlist = model_->GetCurrentPlaylist())
            playlist->Stop();
    } else {
        commandWindow_->PostStop(model_->GetCurrentPlaylist());
    }
    position_ = 0;
    playState_ = kStopped;
    if (player_ != nullptr)
        player_->SetScrollMode(1, 0);
    SetHold(0, 0, 0, 0);
}

void CLibraryController::Pause()
{
    if (ready_ == 0)
        return;
    // Refused near the end of a track: with length 180000, position 178999 still pauses and 179000
    // does not. The position event enables the pause button by the same bound.
    if (position_ + 1000 >= CurrentTrackLength())
        return;
    commandWindow_->PostPause(model_->GetCurrentPlaylist());
    playState_ = kPaused;
    if (player_ != nullptr) {
        player_->SetPlayButtons(kPaused, 1);
        player_->SetScrollMode(1, 0);
    }
}

// Without a hold or pause the jump is made at once by a play-from command. A held track only has
// its kept position changed, and a paused one becomes a stopped track with a hold, so that the
// next Play starts at the new position instead of resuming at the old one.
void CLibraryController::Seek(int position, int length)
{
    if (ready_ == 0)
        return;
    if (hold_) {
        SetHold(1, 1, position, length);
        return;
    }
    if (playState_ == kPaused) {
        position_ = 0;
        playState_ = kStopped;
        SetHold(1, 1, position, length);
        return;
    }
    holdPosition_ = position;
    commandWindow_->PostPlayFrom(model_->GetCurrentPlaylist(), position, length);
    AwaitPlayback();
}

// A hold shows the pause state without sending the engine a command; Play picks it up later.
// Without hasPosition the old holdPosition_ and holdLength_ stay as they were, so they count only
// while holdHasPosition_ is set.
void CLibraryController::SetHold(int held, int hasPosition, int position, int length)
{
    hold_ = held;
    holdHasPosition_ = hasPosition;
    if (held && hasPosition) {
        holdPosition_ = position;
        holdLength_ = length;
    }
    if (player_ == nullptr)
        return;
    const int shown = hasPosition ? holdPosition_ : position_;
    player_->ShowTrackNumber(shownTrackNumber_);
    player_->ShowPlayTime(shown, 0);
    player_->ShowPosition(shown, 0);
    player_->SetPlayButtons(held ? kPaused : playState_, 1);
}

void CLibraryController::RedisplayNumberAndPosition()
{
    if (player_ == nullptr)
        return;
    const int shown = hold_ && holdHasPosition_ ? holdPosition_ : position_;
    player_->ShowTrackNumber(shownTrackNumber_);
    player_->ShowPlayTime(shown, 0);
    player_->ShowPosition(shown, 0);
}

// The step's new entry becomes current; a playing track goes on playing there, a paused or held one is held
// at its start.
void CLibraryController::MoveToEntry(int position, int rememberedState)
{
    if (playlistWindow_ != nullptr)
        playlistWindow_->DeselectAllTracks();
    // This call stops playback and clears the hold, which is why the callers read the state
    // beforehand and pass it in.
    SetCurrentTrack(1, position, 0);
    if (rememberedState == kPlaying && player_ != nullptr)
        player_->PlayCurrent();
    else if (rememberedState == kPaused)
        SetHold(1, 0, 0, 0);
}

int CLibraryController::NextTrack()
{
    if (ready_ == 0)
        return 0;
    const int remembered = hold_ ? kPaused : playState_;
    int p = GetPlayPosition();
    const int n = TrackCountOf(model_->GetCurrentPlaylist());
    // Positions count from 1. With 5 entries, 4 goes to 5. At 5, or with no current entry (-1),
    // only repeat mode 2 goes on, to 1; the other modes redraw number and position and return 0.
    if (p > 0 && p < n) {
        ++p;
    } else if (repeatMode_ == 2) {
        p = 1;
    } else {
        if (n > 0)
            RedisplayNumberAndPosition();
        return 0;
    }
    MoveToEntry(p, remembered);
    return 1;
}

int CLibraryController::PreviousTrack()
{
    if (ready_ == 0)
        return 0;
    const int remembered = hold_ ? kPaused : playState_;
    int p = GetPlayPosition();
    const int n = TrackCountOf(model_->GetCurrentPlaylist());
    // A held position counts in place of the played one. From 1000 on the entry restarts, below
    // that the step goes to the one before. At entry 1 of 5 with position 400, repeat mode 2 goes
    // to 5 and the other modes stay.
    const int t = hold_ && holdHasPosition_ ? holdPosition_ : position_;
    if (t >= 1000) {
        // the current entry restarts
    } else if (p < 2) {
        if (repeatMode_ != 2) {
            if (n > 0)
                RedisplayNumberAndPosition();
            return 0;
        }
        p = n;
    } else {
        --p;
    }
    MoveToEntry(p, remembered);
    return 1;
}

// --- Entries and playlists ---

void CLibraryController::ShowCurrentTrack(CTrackItem& item, int keepFocus)
{
    // Disc texts are indexed by the shown track number itself, so track 3 reads element 3, and a
    // number of 0 or less reads element 0. They must be set before the player reads the item
    // below.
    if (location_ == kCdLocation && !discTexts_.empty()) {
        const size_t index = shownTrackNumber_ > 0 ? static_cast<size_t>(shownTrackNumber_) : 0;
        if (index < discTexts_.size()) {
            const CDDBTrackText& texts = discTexts_[index];
            item.SetDisplayTitle(texts.title.empty() ? texts.romanizedTitle : texts.title);
            item.SetDisplayArtist(texts.artist.empty() ? texts.romanizedArtist : texts.artist);
            item.SetArtistReading(texts.romanizedArtist);
        }
    }
    if (player_ != nullptr) {
        player_->ShowTrackTitle(item.GetDisplayArtist(), item.GetDisplayTitle(), 0);
        player_->SetLinkActive(!item.GetLinkUrl().empty() || !item.GetSecondLinkUrl().empty());
        player_->ShowTrackNumber(shownTrackNumber_);
        player_->SetPositionRange(item.GetLength());
        if (!player_->IsShowingNumberAndTime())
            player_->ShowPlayTime(0, 0);
    }
    if (playlistWindow_ != nullptr)
        playlistWindow_->SelectListItem(1, shownTrackNumber_ - 1, keepFocus);
}

// With inPlayOrder set, entry is a place in the play order, otherwise a place in the playlist that
// the queue translates. If entry 5 stands at position 2 of the order, (1, 2) and (0, 5) select the
// same track. Playback is stopped even when the entry is then refused.
int CLibraryController::SetCurrentTrack(int inPlayOrder, int entry, int keepFocus)
{
    StopNow();
    if (entry <= 0)
        return 0;
    const int position = inPlayOrder ? entry : model_->Queue().OrderPositionOf(entry);
    if (!model_->SetCurrentIndex(position))
        return 0;
    ITrack* track = model_->GetCurrentTrack();
    if (track == nullptr)
        return 0;
    CTrackItem item(track);
    shownTrackNumber_ = GetCurrentTrackNumber();
    ShowCurrentTrack(item, keepFocus);
    return 1;
}

int CLibraryController::SelectTrack(ITrack* track, int keepFocus)
{
    ITitle* playlist = model_->GetCurrentPlaylist();
    if (track == nullptr || playlist == nullptr)
        return SetCurrentTrack(1, 1, 0);
    // Tracks are compared by pointer, and the first match wins when a track is in the list twice.
    // A track that is not in the list selects entry 1, as a null one does.
    CItemEnumerator walk;
    walk.AttachPlaylist(playlist);
    int found = 1;
    int count = 1;
    for (ITrack* at = walk.NextTrack(); at != nullptr; at = walk.NextTrack(), ++count)
        if (at == track) {
            found = count;
            break;
        }
    return SetCurrentTrack(1, found, keepFocus);
}

// When the playlist is refused, playback has already been stopped. The track pane is filled before
// SelectTrack, which selects a row in it.
int CLibraryController::SelectPlaylist(ITitle* playlist, ITrack* track)
{
    StopNow();
    if (playlist == nullptr || !model_->SetCurrentPlaylist(playlist, repeatMode_))
        return 0;
    if (playlistWindow_ != nullptr) {
        FillTrackPane();
        playlistWindow_->EnableButtons(-1);
    }
    SelectTrack(track, 0);
    if (playlistWindow_ != nullptr)
        playlistWindow_->SelectListItemByKey(0, model_->GetCurrentPlaylist(), 0);
    // The CD list keeps the disc's texts on show; any other list shows its own name, count and length.
    if (location_ != kCdLocation)
        UpdatePlayerWindow(0);
    if (player_ != nullptr)
        player_->SetScrollMode(0, 1);
    return 1;
}

void CLibraryController::SetRepeatMode(int mode)
{
    // -1 steps to the next mode, with 3 going back to 0; any other value outside 0 to 3 becomes 0.
    if (mode == -1)
        mode = (repeatMode_ + 1) % 4;
    if (mode < 0 || mode > 3)
        mode = 0;
    repeatMode_ = mode;
    if (ITitle* playlist = model_->GetCurrentPlaylist()) {
        // The entry is read before the play mode changes and is handed to BuildOrder, because a
        // position means another entry once the order is rebuilt. In mode 0 the entry number
        // serves as the position itself.
        const int entry = GetCurrentTrackNumber();
        playlist->SetPlayMode(PlayModeOfPlaylist(playlist, mode), kApplyPlayMode, kShuffleCurrentFirst);
        model_->Queue().BuildOrder(playlist, entry);
        if (mode == 0)
            model_->SetCurrentIndex(entry);
    }
    if (player_ != nullptr)
        player_->ShowRepeatMode(repeatMode_);
}

// Clears more than the play state: the wave device flag, the repeat mode, the available sources
// and the location go too. A caller that wants to keep them must save them first, as SelectSource
// does. ready_ is left alone.
int CLibraryController::ResetPlayState()
{
    model_->SetCurrentIndex(0);
    const int entry = GetCurrentTrackNumber();
    waveDevicePresent_ = 0;
    editingBusy_ = 0;
    repeatMode_ = 0;
    availability_ = 0;
    hold_ = 0;
    holdHasPosition_ = 0;
    shownTrackNumber_ = entry;
    location_ = kPcLocation;
    playState_ = kStopped;
    return entry;
}

int CLibraryController::GetPlayPosition() const
{
    ITitle* playlist = model_->GetCurrentPlaylist();
    int32_t position = 0;
    // -1 stands alike for no playlist, a failed query and no current entry; real positions begin
    // at 1.
    if (playlist == nullptr || playlist->GetCurrentPosition(&position) != S_OK || position <= 0)
        return -1;
    return position;
}

int CLibraryController::GetCurrentTrackNumber() const
{
    const int position = GetPlayPosition();
    // The order is indexed by the position directly: with order[2] == 7, position 2 means entry 7.
    // A position past the order's end gives -1.
    const std::vector<int>& order = model_->Queue().Order();
    if (position == -1 || static_cast<size_t>(position) >= order.size())
        return -1;
    return order[static_cast<size_t>(position)];
}

void CLibraryController::EnableInput(int enable)
{
    // While the detail dialog is open the windows keep their state in both directions, so a
    // playback that starts meanwhile does not enable them.
    if (detailDialogOpen_)
        return;
    if (player_ != nullptr && player_->Handle() != nullptr)
        EnableWindow(player_->Handle(), enable);
    if (playlistWindow_ != nullptr && playlistWindow_->Handle() != nullptr)
        EnableWindow(playlistWindow_->Handle(), enable);
}

void CLibraryController::ReloadPlayQueue(int start)
{
    model_->Queue().Load(model_->GetCurrentPlaylist(), start);
}

// --- Events ---

void CLibraryController::SetPendingCompletion(Completion function, void* object, int value)
{
    // There is room for one completion: a new one replaces the old, which is then not called.
    completion_ = function;
    completionObject_ = object;
    completionValue_ = value;
}

void CLibraryController::OnAwaitedEvent(unsigned eventId)
{
    if (eventId >= awaited_.size() || !awaited_.test(eventId))
        return;
    // The completion is copied and cleared, with the awaited set, before it is called. It can then
    // register a wait of its own that is not wiped afterwards, and a second event cannot run it
    // again.
    const Completion function = completion_;
    void* object = completionObject_;
    const int value = completionValue_;
    awaited_.reset();
    SetPendingCompletion(nullptr, nullptr, 0);
    commandWindow_->StopWaitLimit();
    if (function != nullptr)
        (this->*function)(static_cast<int>(eventId), object, value);
}

void CLibraryController::OnLibraryEvent(unsigned eventId, int* record)
{
    // Without a player only the card events go on, since other cases use player_ without testing
    // it.
    if (eventId != kEventCardArrived && eventId != kEventCardRemoved && player_ == nullptr)
        return;
    // The completion runs before the event's own case. A position event that ends a play wait
    // therefore finds ready_ at 1 and the state kPlaying below and updates the display, and an
    // error stops the track before its message is shown.
    OnAwaitedEvent(eventId);
    switch (eventId) {
    case kEventTrackEnded:
        // Playback is ended here only after the last entry and in repeat modes 0 and 3; otherwise
        // this event changes nothing.
        if (GetPlayPosition() >= TrackCountOf(model_->GetCurrentPlaylist()) && (repeatMode_ == 0 || repeatMode_ == 3)) {
            Stop();
            PostMessageA(player_->Handle(), WM_COMMAND, ID_PLAY_NEXT_AFTER_END, 0);
        }
        break;
    case kEventPosition: {
        if (ready_ != 1 || playState_ != kPlaying || record == nullptr)
            break;
        const int position = record[1];
        // A position of 0 does not move the display, but the pause button is still set from it.
        if (position != 0) {
            position_ = position;
            player_->ShowPlayTime(position, 0);
            player_->ShowPosition(position, 0);
        }
        const bool enable = CurrentTrackLength() > position + 1000;
        if (player_->IsPauseEnabled() != enable)
            player_->EnablePause(enable);
        break;
    }
    case kEventProgress:
        if (progressDialog_ != nullptr && record != nullptr)
            SendMessageA(progressDialog_->Handle(), UM_PROGRESS_STEP, static_cast<WPARAM>(record[0]), record[1]);
        break;
    case kEventBytesWritten:
        if (progressDialog_ != nullptr && record != nullptr)
            SendMessageA(progressDialog_->Handle(), UM_PROGRESS_PERCENT, static_cast<WPARAM>(record[0]), record[1]);
        break;
    case kEventJobFinished:
        if (progressDialog_ != nullptr)
            PostMessageA(progressDialog_->Handle(), UM_PROGRESS_NEXT_ITEM, 0, 0);
        break;
    case kEventTrackChanged:
        PostMessageA(player_->Handle(), WM_COMMAND, ID_REFRESH_TRACK_INFO, 0);
        break;
    case kEventError: {
        const auto* error = reinterpret_cast<const AspErrorEvent*>(record);
        // One receiver at most gets the error: the record dialog comes before the check-out
        // dialog, then the conversion dialog, then the player. The check-out dialog is passed over
        // while the check-in dialog is open as well.
        if (recordDialog_ != nullptr)
            recordDialog_->OnOperationStatus(error);
        else if (checkOutDialog_ != nullptr) {
            if (checkInDialog_ == nullptr)
                checkOutDialog_->OnOperationStatus(error);
        } else if (conversionDialog_ != nullptr)
            conversionDialog_->OnOperationStatus(error);
        else
            player_->ShowEngineMessage(error);
        break;
    }
    case kEventCardArrived:
    case kEventCardRemoved: {
        if (record == nullptr)
            break;
        // The device is in the low 16 bits: 0x00020001 gives 1.
        const int device = record[0] & 0xFFFF;
        if (eventId == kEventCardArrived)
            OnCardArrived(device, record[1]);
        else
            OnCardRemoved(device, record[1]);
        break;
    }
    case kEventDownloadAdded:
    case kEventDownloadRemoved: {
        // The record's first word points at the package's path, UTF-16.
        std::string text;
        // A missing record, a null path or a failed conversion leaves the text empty, and it is
        // queued all the same. FindItemById matches no track to an empty text.
        if (record != nullptr)
            if (const auto* wide = *reinterpret_cast<const char16_t* const*>(record))
                text = platform::text::FromUtf16(std::u16string_view(wide), CP_ACP).value_or("");
        eventTexts_.Push(text, static_cast<int>(eventId));
        // Held texts are processed when the player posts the command itself, at busy off or the wait's end.
        if (!QueuedEventsHeld())
            PostMessageA(player_->Handle(), WM_COMMAND, ID_PROCESS_DEVICE_QUEUE, 0);
        break;
    }
    default:
        break;
    }
}

void CLibraryController::OnPlayerCommandFailed(int command)
{
    // A refused play from a position starts no playback either: its wait ends as a refused play's does.
    if (command != CPlayerCommandWnd::kPlayFailed && command != CPlayerCommandWnd::kPauseFailed &&
        command != CPlayerCommandWnd::kPlayFromFailed)
        return;
    // Stands in for the error event, so that a pending play wait ends through OnPlaybackStarted
    // and input comes back on. When no error is awaited it does nothing. The message is shown
    // without a record, which gives the general text.
    OnAwaitedEvent(kEventError);
    if (player_ != nullptr)
        player_->ShowEngineMessage(nullptr);
}

void CLibraryController::OnPlaybackWaitExpired()
{
    // The limit is for playback alone. A card transfer job awaits kEventError too, and without
    // this test a late expiry would end that job as failed.
    if (completion_ != &CLibraryController::OnPlaybackStarted)
        return;
    OnAwaitedEvent(kEventError);
    if (player_ != nullptr)
        player_->ShowEngineMessage(nullptr);
}

void CLibraryController::OnTrackChanged()
{
    ready_ = 0;
    ITrack* track = model_->GetCurrentTrack();
    CTrackItem item(track);
    shownTrackNumber_ = GetCurrentTrackNumber();
    ShowCurrentTrack(item, 0);
    position_ = 0;
    if (player_ != nullptr) {
        player_->ShowPlayTime(0, 0);
        player_->ShowPosition(0, 1);
    }
    // A missing track starts no wait, so ready_ is given back here; for any other track
    // OnPlaybackStarted does it.
    if (item.GetKind() != CTrackItem::kMissing)
        AwaitPlayback();
    else
        ready_ = 1;
}

void CLibraryController::ProcessQueuedEvents()
{
    // A command posted before the hold began reaches us during it: the texts stay queued until it ends.
    if (QueuedEventsHeld())
        return;
    // Each queued text may post a command of its own, but the first one handled empties the queue.
    // The later ones find nothing and must not move the current entry back to 1 or refill the
    // panes.
    bool any = false;
    while (std::optional<EventTextEntry> entry = eventTexts_.Pop()) {
        any = true;
        if (entry->eventId == static_cast<int>(kEventDownloadAdded))
            AddDownloadedItem(entry->text.c_str());
        else if (entry->eventId == static_cast<int>(kEventDownloadRemoved))
            DeleteItemById(entry->text.c_str());
    }
    if (!any)
        return;
    model_->SetCurrentIndex(1);
    ReloadPlayQueue(-1);
    UpdatePlayerWindow(1);
    if (playlistWindow_ != nullptr) {
        FillPlaylistPane();
        FillTrackPane();
        playlistWindow_->EnableButtons(-1);
    }
}

int CLibraryController::FindItemById(const char* path, ITrack** out)
{
    *out = nullptr;
    IContentLibrary* library = model_->Library();
    IEnumTracks* tracks = nullptr;
    if (library == nullptr || library->CreateTrackEnumerator(&tracks) != S_OK || tracks == nullptr)
        return 0;
    ITrack* track = nullptr;
    uint32_t fetched = 0;
    while (*out == nullptr && tracks->Next(1, &track, &fetched) == S_OK && fetched == 1) {
        // Compared byte for byte, so a path in other case or with other separators is not found.
        // Tracks without a package path are passed over.
        const std::string packagePath = zov::TextOf(track, &ITrack::GetPackagePath);
        if (!packagePath.empty() && packagePath == path)
            *out = track;
    }
    tracks->Release();
    return *out != nullptr ? 1 : 0;
}

void CLibraryController::AddDownloadedItem(const char* path)
{
    StopNow();
    ITrack* existing = nullptr;
    // A package the library already has is not opened a second time, though playback has been
    // stopped by then.
    if (FindItemById(path, &existing))
        return;
    IContentLibrary* library = model_->Library();
    int32_t cookie = 0;
    if (library == nullptr || library->OpenSource(path, kSourceDownloads, 0, &cookie) != S_OK)
        return;
    // The title just opened is the library's last one.
    CItemEnumerator titles;
    titles.AttachLibrary(library);
    ITitle* last = nullptr;
    for (ITitle* title = titles.NextTitle(); title != nullptr; title = titles.NextTitle())
        last = title;
    ITrack* track = nullptr;
    if (last == nullptr || last->GetTrackAt(1, &track) != S_OK || track == nullptr)
        return;
    // Confirms that the last title really is the package just opened; otherwise a track that has
    // nothing to do with it would enter the all-tracks list.
    if (zov::TextOf(track, &ITrack::GetPackagePath) != path)
        return;
    last->SetSourceCookie(model_->DownloadCookie());
    if (ITitle* allTracks = model_->AllTracksPlaylist())
        allTracks->AddTrack(track);
    // Taken into the library, it stays there at the next start, wherever it was saved.
    drumlin::KeepPackage(path);
}

void CLibraryController::DeleteItemById(const char* path)
{
    StopNow();
    ITrack* track = nullptr;
    if (FindItemById(path, &track))
        DeleteTrackFromLibrary(track);
}

// --- Player settings ---

void CLibraryController::CheckWaveAudio()
{
    char answer[256] = {};
    // MCI answers "true" or "false", and a failed command counts as no device. While the flag is
    // 0, Play does nothing.
    if (mciSendStringA("capability waveaudio can play", answer, sizeof answer, nullptr) != 0)
        waveDevicePresent_ = 0;
    else
        waveDevicePresent_ = std::string(answer) != "false" ? 1 : 0;
}

void CLibraryController::SetVolume(int volume)
{
    mixer_.SetSpeakerVolume(volume, 0);
    if (player_ != nullptr)
        player_->ShowVolume(volume);
}

void CLibraryController::VolumeUp()
{
    // The last step is cut to the maximum: from 0, fifteen steps give 61440 and the sixteenth
    // gives 65535, not 65536.
    const int v = mixer_.GetSpeakerVolume(0);
    SetVolume(v > kVolumeMaximum - kVolumeStep - 1 ? kVolumeMaximum : v + kVolumeStep);
}

void CLibraryController::VolumeDown()
{
    // Stops at 0 in the same way: 4097 goes to 1, while 4096 and less go to 0.
    const int v = mixer_.GetSpeakerVolume(0);
    SetVolume(v < kVolumeStep + 1 ? 0 : v - kVolumeStep);
}

void CLibraryController::SetSlideInterval(int milliseconds)
{
    // A negative value asks for the stored interval, kept in seconds: 5 becomes 5000.
    if (milliseconds < 0)
        milliseconds = settings::ReadInt(settings::kIntervalTime, settings::defaults::kIntervalTimeInController) * 1000;
    if (eventManager_ != nullptr)
        eventManager_->SetSlideshowInterval(milliseconds);
}

void CLibraryController::AttachPictureDlg(IPictureWindow* popup, int attach)
{
    // The controller is set in both cases; with attach 0 the window only stops listening to
    // events.
    popup->SetController(this);
    if (attach)
        popup->AttachEventManager(eventManager_);
    else
        popup->ListenEvents(0);
}

void CLibraryController::AttachLyricsDlg(ILyricsWindow* popup, int attach)
{
    popup->SetController(this);
    if (attach)
        popup->AttachEventManager(eventManager_);
    else
        popup->ListenEvents(0);
}

void CLibraryController::SavePlayerState()
{
    settings::WriteInt(settings::kRepeatMode, 0);
    ITitle* playlist = model_->GetCurrentPlaylist();
    // With no list, a CD list or a card list, the all-tracks name and entry 1 are stored instead,
    // since a disc's or card's list does not come from the media folder.
    if (playlist == nullptr || TitleAnswers(playlist, &ITitle::IsKind1) || TitleAnswers(playlist, &ITitle::IsOnCard)) {
        CString allTracks;
        allTracks.LoadString(kSavedAllTracksString);
        settings::WriteText(settings::kLastPlaylist, allTracks);
        settings::WriteInt(settings::kLastTrackIndex, 1);
        return;
    }
    settings::WriteText(settings::kLastPlaylist, CPlaylistItem(playlist).GetStoredName().c_str());
    // The place in the playlist is stored, not the place in the play order, which changes with the
    // repeat mode.
    settings::WriteInt(settings::kLastTrackIndex, GetCurrentTrackNumber());
}

// --- Sources and drives ---

int CLibraryController::SelectSource(int location, int refresh)
{
    StopNow();
    // These four are saved because ResetPlayState below clears them. SetRepeatMode then brings the
    // mode back and rebuilds the play order for whatever list is current by that time.
    const int wave = waveDevicePresent_;
    const int oldLocation = location_;
    const unsigned oldFlags = availability_;
    const int mode = repeatMode_;
    discTexts_.clear();
    int result = 0;
    switch (location) {
    case kCdLocation:
        model_->CloseCdSource();
        result = model_->OpenDefaultCdDrive(true) ? 1 : 0;
        break;
    case kPcLocation:
        model_->CloseCdSource();
        if (CCardDriveMap::Entry* card = cardDrives_.Current(); card != nullptr && card->cookie != 0) {
            model_->CloseCardSource(card->cookie);
            card->cookie = 0;
        }
        model_->SetCurrentPlaylist(model_->AllTracksPlaylist(), mode);
        model_->SetCurrentIndex(1);
        result = 1;
        break;
    case kCardLocation:
        // The card's source is opened afresh, so that the card's lists are read again.
        if (CCardDriveMap::Entry* card = cardDrives_.Current(); card != nullptr) {
            if (card->cookie != 0) {
                model_->CloseCardSource(card->cookie);
                card->cookie = 0;
            }
            selectingCardLocation_ = true;
            const int state = GetCardState(1);
            selectingCardLocation_ = false;
            result = state == kCardReadyProtected || state == kCardOpenWritable ? 1 : 0;
        }
        break;
    default:
        break;
    }
    ResetPlayState();
    SetRepeatMode(mode);
    waveDevicePresent_ = wave;
    // The location's value doubles as its bit in availability_. After a failure the old location
    // and bits come back, though the sources closed above stay closed.
    if (result) {
        location_ = location;
        availability_ = oldFlags | static_cast<unsigned>(location);
    } else {
        location_ = oldLocation;
        availability_ = oldFlags;
    }
    if (refresh)
        UpdatePlayerWindow(0);
    if (refresh && playlistWindow_ != nullptr) {
        FillPlaylistPane();
        FillTrackPane();
        playlistWindow_->EnableButtons(-1);
    }
    return result;
}

namespace {

// The extension of the packages the download source imports.
constexpr char kDownloadedPackageExtension[] = ".aacx";

std::string BackslashSeparated(std::string path)
{
    // A '/' is never the second byte of a double-byte character.
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// The tail is ASCII beginning with '.', which is never the second byte of a double-byte character.
bool EndsWithNoCase(const std::string& text, const char* tail)
{
    const size_t n = std::strlen(tail);
    return text.size() >= n && lstrcmpiA(text.c_str() + text.size() - n, tail) == 0;
}

}  // namespace

// A .cda file or a drive root selects the CD, any other path the all-tracks list, and the file is
// then looked up in the current list. For "D:\" the letter D is stored as the CD drive and entry 1
// is selected without a lookup. A CD that cannot be selected falls back to the all-tracks list.
int CLibraryController::OpenFile(const std::string& path)
{
    StopNow();
    auto selectAllTracks = [this] { SelectPlaylist(model_->AllTracksPlaylist(), nullptr); };
    if (EndsWithNoCase(path, ".cda")) {
        if (!SelectSource(kCdLocation, 1))
            selectAllTracks();
    } else if (path.size() >= 2 && path.compare(path.size() - 2, 2, ":\\") == 0) {
        const char letter[2] = {path[0], '\0'};
        settings::WriteText(settings::kCdMediaPath, letter);
        if (!SelectSource(kCdLocation, 1))
            selectAllTracks();
        return SetCurrentTrack(1, 1, 0);
    } else {
        selectAllTracks();
    }
    if (ITrack* track = TrackOfFile(path))
        return SelectTrack(track, 0);
    // A downloaded package saved anywhere, opened from the file manager: it joins the library the first
    // time, as a download does.
    if (!EndsWithNoCase(path, kDownloadedPackageExtension))
        return 0;
    AddDownloadedItem(path.c_str());
    if (playlistWindow_ != nullptr)
        FillPlaylistPane();
    selectAllTracks();
    // Looked up again, because AddDownloadedItem reports no result: a package it did not take in
    // is simply not found, and the answer is 0.
    ITrack* track = TrackOfFile(path);
    return track != nullptr ? SelectTrack(track, 0) : 0;
}

// Searches the current playlist only, so OpenFile has to select the right list first. Each track's
// audio address is resolved to a file path before the comparison.
ITrack* CLibraryController::TrackOfFile(const std::string& path) const
{
    ITitle* playlist = model_->GetCurrentPlaylist();
    if (playlist == nullptr)
        return nullptr;
    const std::string wanted = BackslashSeparated(path);
    CItemEnumerator walk;
    walk.AttachPlaylist(playlist);
    for (ITrack* track = walk.NextTrack(); track != nullptr; track = walk.NextTrack()) {
        std::string file;
        zov::ResolvePackUrlPath(file, zov::TextOf(track, &ITrack::GetAudioCel), model_->EventManager());
        // Case-blind for single-byte letters only: the trail byte of a double-byte character is compared
        // as it stands (ソ is 0x83 0x5C; ア 0x83 0x41 is not チ 0x83 0x61).
        if (lstrcmpiA(BackslashSeparated(file).c_str(), wanted.c_str()) == 0)
            return track;
    }
    return nullptr;
}

int CLibraryController::OpenCdSource()
{
    // Playback is stopped only when the CD is the current location; otherwise the source is
    // reopened without disturbing what plays. The same flag goes to the model with the open.
    const bool atCd = location_ == kCdLocation;
    if (atCd)
        StopNow();
    model_->CloseCdSource();
    const bool opened = model_->OpenDefaultCdDrive(atCd);
    if (opened)
        availability_ |= kCdAvailable;
    return opened ? 1 : 0;
}

void CLibraryController::OnCdMediaChanged(int arrived, int isCdDrive)
{
    if (!arrived) {
        if (recordDialog_ != nullptr)
            SendMessageA(recordDialog_->Handle(), WM_COMMAND, ID_CD_REMOVED, 0);
        if (isCdDrive) {
            // The bit is cleared before SelectSource, which saves availability_ and writes it
            // back; cleared afterwards, it would still be set when the windows are refreshed.
            availability_ &= ~kCdAvailable;
            if (location_ == kCdLocation)
                SelectSource(kPcLocation, 1);
        }
    } else if (isCdDrive && location_ != kCdLocation) {
        if (OpenCdSource())
            availability_ |= kCdAvailable;
    }
    if (player_ != nullptr)
        player_->EnableToolButtons(availability_);
}

int CLibraryController::SelectCdDrive(int driveLetter)
{
    // The old source is closed first, so a drive that cannot be opened leaves no CD source open.
    model_->CloseCdSource();
    return model_->OpenCdDrive(static_cast<char>(driveLetter), true) ? 1 : 0;
}

void CLibraryController::ReloadLibrary()
{
    ITitle* current = model_->GetCurrentPlaylist();
    if (current == nullptr)
        current = model_->AllTracksPlaylist();
    // Entry number, list kind and stored name are all read before the media folder closes, as none
    // can be asked of a released title. The all-tracks list then becomes current, so that the
    // closing does not take away the current playlist.
    const int entry = GetCurrentTrackNumber();
    // A CD or card list is not kept: its source is not the media folder.
    const bool kept = current != nullptr && !TitleAnswers(current, &ITitle::IsKind1) && !TitleAnswers(current, &ITitle::IsOnCard);
    const bool wasAllTracks = current == model_->AllTracksPlaylist();
    const std::string name = kept && !wasAllTracks ? CPlaylistItem(current).GetStoredName() : std::string();
    model_->SetCurrentPlaylist(model_->AllTracksPlaylist(), 0);
    model_->CloseMediaFolder();
    model_->OpenMediaFolder();
    model_->SetCurrentPlaylist(model_->AllTracksPlaylist(), repeatMode_);
    // Closing the media folder released its titles and the all-tracks list was made again: the kept
    // playlist is found again by its stored name, never through the old pointer.
    ITitle* again = nullptr;
    if (!name.empty() && model_->Library() != nullptr && model_->Library()->FindTitleByName(name.c_str(), &again) == S_OK &&
        again != nullptr)
        model_->SetCurrentPlaylist(again, repeatMode_);
    // The old entry number is used only when the same list is back; in any other list it would
    // point at an unrelated track, so entry 1 is taken.
    const bool found = kept && (wasAllTracks || again != nullptr);
    if (found && entry > 0)
        SetCurrentTrack(0, entry, 0);
    else
        SetCurrentTrack(1, 1, 0);
}

// Tries the cached texts, then the disc's own CD text, then the CDDB lookup when the setting
// allows it. Returns 1 only with texts in out. "D" and "D:" are both accepted as the drive.
int CLibraryController::LookUpDiscTexts(const std::string& driveLetter, std::vector<CDDBTrackText>* out)
{
    auto* lookup = dynamic_cast<CCdDriveManagerLookup*>(model_->CdDrives().get());
    if (lookup == nullptr || driveLetter.empty())
        return 0;
    CDDriveInfo* drive = lookup->Manager().FindDriveByLetter(driveLetter.c_str());
    if (drive == nullptr)
        return 0;
    CCDDBClientRef client;
    std::string device = driveLetter;
    if (device.back() != ':')
        device += ':';
    std::string toc;
    // A table of contents that could not be read names no disc: the cache cannot answer for it.
    const bool tocRead = client.GetClient()->GetDiscToc(device, &toc) && !toc.empty();
    DiscTextCache& cache = TheDiscTextCache();
    // Cached texts serve only the disc whose table of contents has just been read and matches. An
    // empty cached result is no answer, so a disc for which nothing was found is looked up again
    // at the next call.
    if (tocRead && toc == cache.tocText && !cache.texts.empty()) {
        *out = cache.texts;
        return 1;
    }
    // Another disc: what is cached belongs to the one before and goes with its table of contents.
    cache.tocText = toc;
    cache.texts.clear();
    if (lookup->Manager().ReadCdText(*drive, out) && !out->empty()) {
        cache.texts = *out;
        return 1;
    }
    if (settings::ReadInt(settings::kUseCddb, settings::defaults::kUseCddbInController) != 1 || !out->empty())
        return 0;
    const bool found = client.GetClient()->LookUpDisc(device, *out);
    cache.texts = *out;
    return found && !out->empty() ? 1 : 0;
}
