// What the library controller calls on each window it serves, one small interface per window: the
// window's handle (notices are posted and sent to it) and the display operations the controller uses.
// The windows implement them; the controller never reaches a window any other way.
#pragma once

#include <string>

#include "event_manager.h"
#include "event_manager_events.h"
#include "platform/types.h"

class CLibraryController;
class ITitle;
class ITrack;
struct CDDBTrackText;
struct ConvertFileInfo;

class IControllerWindow {
public:
    virtual HWND Handle() const = 0;

protected:
    ~IControllerWindow() = default;
};

// The player window.
class IPlayerWindow : public IControllerWindow {
public:
    virtual void SetScrollMode(int line, int mode) = 0;
    virtual void ShowTrackNumber(int number) = 0;
    virtual void SetPlayButtons(int state, int moveFocus) = 0;
    virtual void ShowPlayTime(int milliseconds, int forceElapsed) = 0;
    virtual void ShowPosition(int milliseconds, int endDrag) = 0;
    virtual void ShowTrackTitle(const std::string& artist, const std::string& title, int scrollMode) = 0;
    virtual void SetLinkActive(int active) = 0;
    virtual void ShowRepeatMode(int mode) = 0;
    virtual void ShowVolume(int volume) = 0;
    virtual void EnableToolButtons(unsigned flags) = 0;
    // Plays the current entry (the play button's action).
    virtual void PlayCurrent() = 0;
    // Prepares the engine's message box and posts it to the player; null: a refused play or pause.
    virtual int ShowEngineMessage(const AspErrorEvent* record) = 0;
    // The position slider's range, 0 to `maximum` milliseconds.
    virtual void SetPositionRange(int maximum) = 0;
    // Whether the temporary number-and-time display is on.
    virtual bool IsShowingNumberAndTime() const = 0;
    // The pause button (control 1155).
    virtual bool IsPauseEnabled() const = 0;
    virtual void EnablePause(bool enable) = 0;
    // The view refresh: the playlist's name, the number and time shown for a while (ended by the next
    // number or time), the buttons by play state, location and availability, the volume slider's range.
    virtual void ShowPlaylistName(const std::string& name, int scrollMode) = 0;
    virtual void ShowTrackNumberAndTime(int number, int milliseconds) = 0;
    virtual void SetControlStates(int enable, int state, int location, unsigned toolFlags) = 0;
    virtual void SetVolumeRange(int maximum) = 0;
    // The controller takes commands again after waiting for an operation it started (playback, a card
    // job): what the player held back meanwhile may run now. Called from within the core's event delivery.
    virtual void OnControllerReady() = 0;

protected:
    ~IPlayerWindow() = default;
};

// The playlist window: pane 0 lists the playlists, pane 1 the current playlist's entries.
class IPlaylistWindow : public IControllerWindow {
public:
    virtual void DeselectAllTracks() = 0;
    virtual void SelectListItem(int pane, int row, int keepFocus) = 0;
    virtual void SelectListItemByKey(int pane, ITitle* key, int keepFocus) = 0;
    virtual void EnableButtons(int which) = 0;
    // Row operations. UpdateList: operation 0 inserts a playlist row at `index` for `title` (texts: the
    // CD list's name and reading in title and romanizedTitle), 1 a track row for `track` (texts: the CD
    // track's title, title reading, artist and artist reading), 2 the playlist pane's placeholder row,
    // 3 the track pane's placeholder row (the delete button then replaces the check-in buttons). The
    // unused object and `texts` are null.
    virtual void UpdateList(int operation, int index, ITitle* title, ITrack* track, const CDDBTrackText* texts) = 0;
    // In pane 0 or 1: how 0 deletes every selected row, 1 row `index` (when it exists), 2 all rows. Other
    // panes: pane - 1.
    virtual int DeleteListItems(int pane, int how, int index) = 0;
    // Pane 1 is sorted again by its sort column and direction; other panes: pane - 1.
    virtual int SortTrackList(int pane) = 0;
    // The pane's column widths from the profile (or from its width when none are saved).
    virtual void RestoreLayout(int pane) = 0;
    // The pane's window (0 playlists, 1 tracks): told UM_LIST_SCROLLED after the controller filled it.
    virtual HWND PaneHandle(int pane) const = 0;

protected:
    ~IPlaylistWindow() = default;
};

// A transfer dialog that takes the engine's errors while it runs: recording, conversion, check-out.
class ITransferWindow : public IControllerWindow {
public:
    virtual void OnOperationStatus(const AspErrorEvent* record) = 0;

protected:
    ~ITransferWindow() = default;
};

// The CD recording dialog.
class IRecordWindow : public ITransferWindow {
public:
    // drives 1: the CD list combo; 0: the playlist combo.
    virtual void AddComboItem(int drives, int index, ITitle* title) = 0;
    // cdList 1: a row of the CD track list, with the disc's texts for it or null; 0: a library list row.
    virtual void AddTrackRow(int cdList, int row, ITrack* track, const CDDBTrackText* texts) = 0;
    // The library row of a finished recording now stands for its new track.
    virtual void RemoveLibraryRow(int row, ITrack* track) = 0;
    // The card playlist the recorded tracks are sent to (a card playlist the controller just made).
    virtual void SetCardPlaylist(ITitle* playlist) = 0;

protected:
    ~IRecordWindow() = default;
};

// The file conversion dialog.
class IConversionWindow : public ITransferWindow {
public:
    virtual void AddComboItem(int list, int index, ITitle* title) = 0;
    virtual void AddRow(int list, int row, ITrack* track) = 0;
    // The row of a finished import now stands for its new track.
    virtual void RemoveRow(int row, ITrack* track) = 0;
    // The import checks of a source file: 1 when it can be imported (findings filled), else the code
    // says why.
    virtual int CheckMp3File(const std::string& path, int* code, ConvertFileInfo* findings) = 0;
    virtual int CheckWaveFile(const std::string& path, int* code, ConvertFileInfo* findings) = 0;
    // The message box for an import result code, naming the file.
    virtual void ShowImportResult(const std::string& path, int code, int withNote) = 0;

protected:
    ~IConversionWindow() = default;
};

// The check-out dialog.
class ICheckOutWindow : public ITransferWindow {
public:
    // library 1: the library playlist combo; 0: the card playlist combo (index 0 the card's all-tracks
    // list, -1 appends).
    virtual void AddComboItem(int library, int index, ITitle* title) = 0;
    // library 1: a row of the tracks to send; 0: a row of the card list.
    virtual void AddRow(int library, int row, ITrack* track) = 0;

protected:
    ~ICheckOutWindow() = default;
};

// The check-in dialog: while it is open over the check-out dialog, engine errors go nowhere.
class ICheckInWindow : public IControllerWindow {
public:
    virtual void AddRow(int list, int row, ITrack* track) = 0;
    // The card list it offers: the card's all-tracks list (null without one).
    virtual void SetCardList(ITitle* allTracks) = 0;

protected:
    ~ICheckInWindow() = default;
};

// The transfer progress dialog: takes the progress notices.
class IProgressWindow : public IControllerWindow {
protected:
    ~IProgressWindow() = default;
};

// The lyrics and picture pop-ups: each listens to the event manager while attached.
class IPopupWindow : public IControllerWindow {
public:
    virtual void SetController(CLibraryController* controller) = 0;
    virtual void AttachEventManager(IEventManager* events) = 0;
    virtual void ListenEvents(int listen) = 0;

protected:
    ~IPopupWindow() = default;
};

// Virtual bases, so that one pop-up base class can serve both.
class ILyricsWindow : public virtual IPopupWindow {
protected:
    ~ILyricsWindow() = default;
};

class IPictureWindow : public virtual IPopupWindow {
protected:
    ~IPictureWindow() = default;
};
