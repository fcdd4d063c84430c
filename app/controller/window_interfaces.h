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

class IRecordWindow : public ITransferWindow {
protected:
    ~IRecordWindow() = default;
};

class IConversionWindow : public ITransferWindow {
protected:
    ~IConversionWindow() = default;
};

class ICheckOutWindow : public ITransferWindow {
protected:
    ~ICheckOutWindow() = default;
};

// The check-in dialog: while it is open over the check-out dialog, engine errors go nowhere.
class ICheckInWindow : public IControllerWindow {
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

class ILyricsWindow : public IPopupWindow {
protected:
    ~ILyricsWindow() = default;
};

class IPictureWindow : public IPopupWindow {
protected:
    ~IPictureWindow() = default;
};
