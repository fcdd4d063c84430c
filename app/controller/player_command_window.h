// The controller's hidden command window: play, stop and pause are posted to it, so that the core's call
// runs after the message that asked for it has returned. Each command runs under the wait cursor; a
// refused command is reported to the controller. The playlist a command acts on is held by a reference
// of the window's own: the library may let it go (a reload, a deleted playlist, a closed source) before
// the command runs or before the next play-from stops it.
#pragma once

#include <functional>

#include "content_model.h"
#include "platform/mfc/window.h"

class CLibraryController;

class CPlayerCommandWnd : public CWnd {
public:
    CPlayerCommandWnd() = default;
    ~CPlayerCommandWnd() override;
    CPlayerCommandWnd(const CPlayerCommandWnd&) = delete;
    CPlayerCommandWnd& operator=(const CPlayerCommandWnd&) = delete;

    // Commands reported to CLibraryController::OnPlayerCommandFailed.
    enum FailedCommand { kPlayFailed = 1, kPlayFromFailed = 2, kStopFailed = 3, kPauseFailed = 4 };

    BOOL Create(CLibraryController* controller, HWND owner);

    BOOL PostPlay(ITitle* playlist);
    BOOL PostStop(ITitle* playlist);
    BOOL PostPause(ITitle* playlist);
    BOOL PostBusy();
    // Stops what plays now at once, then posts a play of the current track from `position`: from its start
    // for a track of 2 s or less, from 1 s before its end for a position at or past the end.
    BOOL PostPlayFrom(ITitle* playlist, int position, int length);

    int StartPosition() const { return startPosition_; }
    // Lets the remembered playlist go; the controller calls it before the library that made it closes.
    void ForgetPlaylist() { Remember(nullptr); }
    // The limit of the controller's wait for playback to start: when it passes, the controller hears it.
    void StartWaitLimit(UINT milliseconds);
    void StopWaitLimit();

    // How the busy command waits its 80 ms (Sleep; a test moves its clock instead).
    static void SetBusyWait(std::function<void(DWORD milliseconds)> wait);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPlay();
    void OnStop();
    void OnPause();
    void OnPlayFrom();
    void OnBusy();
    BOOL PostCommand(UINT id);
    void Remember(ITitle* playlist);

    ITitle* playlist_ = nullptr;  // one reference held
    int startPosition_ = -1;
    int length_ = -1;
    CLibraryController* controller_ = nullptr;
};

// Ends the application's wait cursor.
void EndWaitCursor();
