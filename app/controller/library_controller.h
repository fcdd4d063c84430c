// The one object through which every window plays: it owns the library model, listens to the core's
// events, keeps the play state the player shows (location, availability, entry, play state, repeat mode,
// position, hold) and carries out play, stop, pause, seek, next and previous through its hidden command
// window, so that the core's calls run after the message that asked for them. GUI thread only.
//
// Locations: 1 CD, 2 PC library, 4 memory card. Play states: 1 stopped, 2 playing, 3 paused. Repeat
// modes: 0 normal, 1 repeat one, 2 repeat all, 3 shuffle.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/card_drives.h"
#include "app/controller/event_text_queue.h"
#include "app/controller/mixer_volume.h"
#include "app/controller/new_playlist_info.h"
#include "app/controller/tool_job_state.h"
#include "app/controller/window_interfaces.h"
#include "app/model/library_model.h"
#include "app/model/playlist_item.h"
#include "app/model/track_item.h"
#include "content_library.h"
#include "event_manager.h"
#include "job_records.h"
#include "app/cd/drive/cddb_track_text.h"

class CPlayerCommandWnd;
class CLibraryController;

// The controller's listener of the core's events.
class CControllerEventListener final : public IEventListener {
public:
    explicit CControllerEventListener(CLibraryController* controller) : controller_(controller) {}
    HRESULT OnEvent(int32_t eventId, void* record) override;

private:
    CLibraryController* controller_;
};

class CLibraryController {
public:
    enum Location { kCdLocation = 1, kPcLocation = 2, kCardLocation = 4 };
    enum PlayState { kStopped = 1, kPlaying = 2, kPaused = 3 };
    // Availability flags.
    static constexpr unsigned kCdAvailable = 1, kPcAvailable = 2, kCardPresent = 4;

    using Completion = void (CLibraryController::*)(int eventId, void* object, int value);

    // The windows the controller serves; the player must live as long as the controller.
    explicit CLibraryController(IPlayerWindow* player);
    virtual ~CLibraryController();
    CLibraryController(const CLibraryController&) = delete;
    CLibraryController& operator=(const CLibraryController&) = delete;

    void SetPlaylistWindow(IPlaylistWindow* window) { playlistWindow_ = window; }
    void SetRecordDialog(IRecordWindow* window) { recordDialog_ = window; }
    void SetCheckOutDialog(ICheckOutWindow* window) { checkOutDialog_ = window; }
    void SetConversionDialog(IConversionWindow* window) { conversionDialog_ = window; }
    void SetCheckInDialog(ICheckInWindow* window) { checkInDialog_ = window; }
    void SetProgressDialog(IProgressWindow* window) { progressDialog_ = window; }
    // The player window object goes before the controller (its destruction): events then stop but those
    // of cards.
    void PlayerWindowGone() { player_ = nullptr; }
    void SetDetailDialogOpen(int open) { detailDialogOpen_ = open; }
    void SetEditingBusy(int busy) { editingBusy_ = busy; }

    // Play control: nothing (or 0) while a play command is outstanding.
    void Play();
    void Stop();
    void StopNow();
    void Pause();
    int NextTrack();
    int PreviousTrack();
    void Seek(int position, int length);
    void SetHold(int held, int hasPosition, int position, int length);
    void OnPlaybackStarted(int eventId, void* object, int value);

    // Entries and playlists.
    int SetCurrentTrack(int inPlayOrder, int entry, int keepFocus);
    int SelectTrack(ITrack* track, int keepFocus);
    int SelectPlaylist(ITitle* playlist, ITrack* track);
    void SetRepeatMode(int mode);
    int ResetPlayState();
    int GetPlayPosition() const;
    int GetCurrentTrackNumber() const;
    void EnableInput(int enable);
    void ReloadPlayQueue(int start);

    // Events and awaited completions.
    void OnLibraryEvent(unsigned eventId, int* record);
    void SetPendingCompletion(Completion function, void* object, int value);
    void OnAwaitedEvent(unsigned eventId);
    void OnTrackChanged();
    void ProcessQueuedEvents();
    void OnPlayerCommandFailed(int command);
    // The wait for playback to start has lasted its limit: it ends as a refused play does.
    void OnPlaybackWaitExpired();
    static constexpr UINT kPlaybackWaitLimitMs = 10000;
    int FindItemById(const char* path, ITrack** out);
    void AddDownloadedItem(const char* path);
    void DeleteItemById(const char* path);

    // Playlist and track editing. Each returns the code its window shows; none shows a message itself.
    // CreatePlaylist: 0 done; 1 the playlist's file exists; 2 the playlist cannot be made; 3 no card
    // drive; 4 the card cannot be asked; 5 the card refuses it; 6 its file cannot be saved; 100 no library.
    int CreatePlaylist(NewPlaylistInfo info);
    // True when a new PC playlist can have this name: it becomes the name of the playlist's file.
    static bool IsPcPlaylistName(const std::string& name);
    // The item's edited name and reading become the playlist's (location 2 or 4): 1 done, 0 failed
    // (its file not written included) or refused.
    int RenamePlaylist(const CPlaylistItem& item, int location);
    // 1 done; 6 the all-tracks list; 5 its file or card entry cannot be deleted; 4 the library refuses.
    int DeletePlaylist(ITitle* playlist);
    // The tracks join the item's playlist, which takes the item's edited name and reading: 0 done (always
    // on the card), 1 no playlist or the save failed (the tracks are taken out again).
    int AddTracksToPlaylist(const CPlaylistItem& item, const std::vector<CTrackItem*>& tracks);
    // The tracks are added to the playlist, which is written to its file or the card; 0.
    int SavePlaylistTracks(ITitle* playlist, const std::vector<ITrack*>& tracks);
    // The first PC user playlist whose stored (coded) name is `codedName`; null when none.
    void FindPlaylistByName(const std::string& codedName, ITitle** out);
    // The playlist window's delete: 0 done (or nothing current), 2 the library refused, 3 the playlist
    // refused, 8 the playlist went with its last track, 10 the library became empty, 100 no library,
    // 101 the library cannot tell its current playlist.
    int DeleteTrack(ITrack* track);
    // 1 done, 0 failed; *playlistDeleted = 1 when the playlist went with its last track.
    int RemoveTrackFromPlaylist(ITitle* playlist, ITrack* track, int* playlistDeleted);
    // The track leaves every playlist and the library, its files deleted: 1 done, 0 a playlist could not
    // be written.
    int DeleteTrackFromLibrary(ITrack* track);
    // The item's edited texts are written into every playlist that holds its track and into the track's
    // own file: 1 done, 0 failed.
    int SaveTrackInfo(const CTrackItem& item);
    // The selected rows of the track pane (queue entries from 0) move after row `target`: 1 moved, 0
    // nothing to do.
    int MoveTracks(int target, const std::vector<int>& selected);
    // Empty playlists of the location (2 the PC, 4 the card) are deleted with their files.
    void DeleteEmptyPlaylists(int location);
    // The playlist window's refresh: part 0 both panes with their saved layout, 2 the playlist pane, 3 the
    // track pane.
    void UpdatePlaylistWindow(int part);
    // The location's playlists, and the play queue's entries.
    void FillPlaylistPane();
    void FillTrackPane();

    // Sources and drives.
    int SelectSource(int location, int refresh);
    int OpenFile(const std::string& path);
    int OpenCdSource();
    void OnCdMediaChanged(int arrived, int isCdDrive);
    int SelectCdDrive(int driveLetter);
    void ReloadLibrary();
    int LookUpDiscTexts(const std::string& driveLetter, std::vector<CDDBTrackText>* out);
    const std::vector<CDDBTrackText>& DiscTexts() const { return discTexts_; }

    // Memory cards. Drive numbers: 1 = A:. Card state codes (GetCardState, PrepareCardFolder, SelectSource):
    enum CardState {
        kCardNoDrive = 102,         // no current card drive
        kCardMissing = 104,         // no card in the drive
        kCardUnprepared = 105,      // not prepared for SD-Audio (PrepareCardFolder: preparing it failed)
        kCardStatusFailed = 106,    // the card's status cannot be read
        kCardReadyProtected = 107,  // ready, write-protected
        kCardOpenFailed = 108,      // the card's content source cannot be opened
        kCardOpenWritable = 109,    // the source is open and the card writable
        kCardWritable = 110,        // (without opening) the card is writable
        kCardFolderReady = 111,     // the card folder exists or was prepared
        kCardFat32 = 112,
        kCardNtfs = 113,
    };
    // Events 29 and 30; handled also after the player window has gone.
    void OnCardArrived(int device, int drive);
    void OnCardRemoved(int device, int drive);
    // Sets or clears the card-present availability bit; leaving the card location when cleared there.
    void SetCardPresent(int present);
    // With openSource the card's content source is opened when it is closed.
    int GetCardState(int openSource);
    // Free and used bytes of a card in the map: 1; 0 (both 0) for a drive not in the map.
    int GetCardSpace(int drive, int64_t* freeBytes, int64_t* usedBytes);
    // The card's all-tracks list's count at the card location (4), else -1.
    int GetCardTrackCount(int location);
    // `out` = `base` when no card playlist has that name, else base + full-width "-" + full-width n for
    // the first free n from 0. The count of card playlists and the suffix used go only through non-null
    // pointers; the suffix is not written when the base is free.
    void MakeUniqueCardPlaylistName(std::string& out, const std::string& base, int* playlistCount, int* suffix);
    int PrepareCardFolder();
    // 0 done; 1 failed; 2 formatting refused; 3 the card's drive cannot be locked.
    int InitializeCard(int format);
    void RefreshCardLibrary();
    void WriteCardPictureFile();
    // Bytes the item's track needs on the card; 0 on failure.
    int64_t GetTrackTransferSize(const CTrackItem& item);
    // Takes a track out of a card playlist or, from the card's all-tracks list, off the card; the result
    // (and a card job's later result) is a UM_CONTROLLER_NOTIFY code for `replyWindow`.
    int RemoveCardTrack(ITitle* playlist, ITrack* track, HWND replyWindow);
    int RemoveTrackFromCardPlaylist(ITitle* playlist, ITrack* track);
    int TakeTrackOffCard(ITrack* track);
    int StartCardTransferJob(ITrack* track);
    int EraseCardTrack(ITrack* track);
    void OnCardTransferDone(int eventId, void* object, int value);
    // Check-out of one track to a card playlist; a refusal of the card, playlist or track is shown in a
    // message box, the core's refusal only while the check-out dialog is open. `shown` says whether a box
    // told the user, so that a caller adds a message of its own only where none was given.
    bool CheckCardForTransfer(ITrack* track, ITitle* cardPlaylist, bool* shown = nullptr);
    bool EndTrackCheckOutNoWait(const CTrackItem* item);
    bool EndTrackCheckOut(const CTrackItem* item);
    int CurrentCardDrive() const { return cardDrives_.CurrentDrive(); }
    // 1 after a state check found the card ready and write-protected (107), 0 after one opened a writable
    // card (109): card edits are refused while it is 1.
    int CardWriteProtected() const { return cardWriteProtected_; }
    const CCardDriveMap& CardDrives() const { return cardDrives_; }

    // Player settings.
    void CheckWaveAudio();
    void VolumeUp();
    void VolumeDown();
    void SetVolume(int volume);
    void SetSlideInterval(int milliseconds);
    void AttachPictureDlg(IPictureWindow* popup, int attach);
    void AttachLyricsDlg(ILyricsWindow* popup, int attach);
    void SavePlayerState();

    // The tool dialogs' lists, recordings and imports. The dialog that runs a job first sets the CD
    // settings and the picture files handed to it. Each output written joins the new outputs until the
    // dialog has the finished ones added to the library.
    int FillPlaylistLists(int mode);
    int FillTrackList(ITitle* title, int mode);
    int FillCdTrackList(ITitle* title, int mode, const std::vector<CDDBTrackText>* texts);
    void SetJobSettings(const CdRipSettings& settings) { jobSettings_ = settings; }
    const CdRipSettings& JobSettings() const { return jobSettings_; }
    void SetJobPictures(std::vector<std::string> paths) { jobPictures_ = std::move(paths); }
    int StartTrackRip(CTrackItem* item);
    int FinishTrackRip(CTrackItem* item);
    int AbortTrackRip(CTrackItem* item);
    int AddRecordedTracks(int firstRow);
    bool StartFileImport(int kind, CTrackItem* item);
    int FinishFileImport();
    int AbortFileImport(int kind);
    int AddImportedTracks(int firstRow);
    const std::vector<std::string>& NewOutputs() const { return newOutputs_; }
    // The finished outputs not yet added to the library are dropped and their files deleted (a run that
    // records its tracks again).
    void DiscardNewOutputs();
    // A run starts: its rows take only the outputs of its own jobs. Any an earlier run left unfiled are
    // no longer handed out (their files stay where they are).
    void BeginToolRun() { newOutputs_.clear(); }

    // Window updates: view 0 the player, 1 the playlist window.
    void RefreshView(int view, int part);
    void UpdatePlayerWindow(int part);
    // The library's all-tracks list made again (after a tool dialog added tracks); 1 when done.
    int RebuildAllTracksList();
    int Busy() const { return editingBusy_; }

    CLibraryModel& Model() { return *model_; }
    CPlayerCommandWnd& CommandWindow() { return *commandWindow_; }
    int Ready() const { return ready_; }
    int Location() const { return location_; }
    unsigned AvailabilityFlags() const { return availability_; }
    int PlayStateValue() const { return playState_; }
    int RepeatMode() const { return repeatMode_; }
    int Position() const { return position_; }
    int ShownTrackNumber() const { return shownTrackNumber_; }
    int Held() const { return hold_; }
    int HoldHasPosition() const { return holdHasPosition_; }
    int HoldPosition() const { return holdPosition_; }
    int WaveDevicePresent() const { return waveDevicePresent_; }
    int LibraryOpenResult() const { return libraryOpenResult_; }
    std::bitset<64> AwaitedEvents() const { return awaited_; }

private:
    // The current card drive's device number and card source cookie; false without a current card drive.
    bool CurrentCardSource(int* device, int32_t* cookie) const;
    // Drops a track that has left the card from the card's lists in the library.
    void ForgetCardTrack(ITrack* track);
    // The current playlist's first track whose audio is the file at `path`, or null.
    ITrack* TrackOfFile(const std::string& path) const;
    void StopPlayback(bool atOnce);
    // Queued package texts wait while an editing operation runs or a started operation is awaited: adding
    // or deleting a package stops playback and reloads the play queue, which neither may see under it.
    bool QueuedEventsHeld() const { return editingBusy_ != 0 || ready_ == 0; }
    void MoveToEntry(int position, int rememberedState);
    void AwaitPlayback();
    // Shows the current track as a track change does: texts, link, number, slider, selection.
    void ShowCurrentTrack(CTrackItem& item, int keepFocus);
    int CurrentTrackLength() const;
    void RedisplayNumberAndPosition();
    bool PlayQueueEmpty() const;
    // Tool dialog jobs: the picture list handed to the next job; the end of the job this controller
    // started (its output kept, or deleted and dropped); the new outputs added to the library.
    const EmbeddedFileList* PreparePictureList();
    void EndToolJob(bool discardOutput);
    void RestoreRipBlockLength();
    void AddNewOutputsToLibrary(int firstRow, bool recorded);

    std::vector<CDDBTrackText> discTexts_;
    int ready_ = 1;
    IPlayerWindow* player_ = nullptr;
    IPlaylistWindow* playlistWindow_ = nullptr;
    IRecordWindow* recordDialog_ = nullptr;
    ICheckOutWindow* checkOutDialog_ = nullptr;
    IConversionWindow* conversionDialog_ = nullptr;
    ICheckInWindow* checkInDialog_ = nullptr;
    IProgressWindow* progressDialog_ = nullptr;
    std::unique_ptr<CPlayerCommandWnd> commandWindow_;
    std::unique_ptr<CLibraryModel> model_;
    IEventManager* eventManager_ = nullptr;
    std::unique_ptr<CControllerEventListener> listener_;
    int32_t listenerCookie_ = 0;
    std::string mediaFolder_;
    CMixerVolume mixer_;
    int waveDevicePresent_ = 0;
    int location_ = kPcLocation;
    unsigned availability_ = 0;
    int shownTrackNumber_ = 0;
    int playState_ = kStopped;
    int repeatMode_ = 0;
    int position_ = 0;
    int hold_ = 0;
    int holdHasPosition_ = 0;
    int holdPosition_ = 0;
    int holdLength_ = 0;
    int editingBusy_ = 0;
    int detailDialogOpen_ = 0;
    int libraryOpenResult_ = 0;
    std::bitset<64> awaited_;
    Completion completion_ = nullptr;
    void* completionObject_ = nullptr;
    int completionValue_ = 0;
    CEventTextQueue eventTexts_;

    // Tool dialog jobs.
    CdRipSettings jobSettings_;
    std::vector<std::string> jobPictures_;
    std::vector<std::string> newOutputs_;

    CCardDriveMap cardDrives_;
    int cardWriteProtected_ = 0;
    bool selectingCardLocation_ = false;
    HWND cardReplyWindow_ = nullptr;
    CToolJobState toolJob_;
};
