/*
 * Turns requests to play, stop or pause into posted WM_COMMAND messages and carries them out when
 * the window receives them. A message carries only a command id; the playlist, start position and
 * length wait in the object, so a command uses what was stored last before it runs. Refusals by
 * the core go to the controller, which must have been set through Create before commands or the
 * timer arrive. The same window also runs the timer that limits the controller's wait for
 * playback.
 */
#include "app/controller/player_command_window.h"

#include "app/controller/controller_messages.h"
#include "app/controller/library_controller.h"
#include "platform/mfc/application.h"
#include "platform/win32.h"

namespace {

constexpr DWORD kBusyMs = 80;
constexpr UINT_PTR kWaitLimitTimer = 1;

std::function<void(DWORD)>& BusyWait()
{
    // Allocated once and not deleted, so the function stays usable during static destruction at
    // exit.
    static auto* wait = new std::function<void(DWORD)>;
    return *wait;
}

// Raises the wait cursor count by one. Each call needs one EndWaitCursor, which lowers it through
// the same route: the application object if there is one, else the global function.
void BeginCommandWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(1);
    else
        AfxDoWaitCursor(1);
}

// The remembered playlist held for the length of one command: what the core's call sets off (the
// controller hearing an event or a refusal) may post another command, which lets the remembered one go.
class HeldTitle {
public:
    explicit HeldTitle(ITitle* title) : title_(title)
    {
        if (title_ != nullptr)
            title_->AddRef();
    }
    ~HeldTitle()
    {
        if (title_ != nullptr)
            title_->Release();
    }
    HeldTitle(const HeldTitle&) = delete;
    HeldTitle& operator=(const HeldTitle&) = delete;
    ITitle* operator->() const { return title_; }
    explicit operator bool() const { return title_ != nullptr; }

private:
    ITitle* title_;
};

}  // namespace

void EndWaitCursor()
{
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(-1);
    else
        AfxDoWaitCursor(-1);
}

CPlayerCommandWnd::~CPlayerCommandWnd()
{
    Remember(nullptr);
}

void CPlayerCommandWnd::Remember(ITitle* playlist)
{
    // The new reference is taken before the old one is dropped. If the same playlist is passed
    // again and this window holds its last reference, releasing first would destroy it.
    if (playlist != nullptr)
        playlist->AddRef();
    if (playlist_ != nullptr)
        playlist_->Release();
    playlist_ = playlist;
}

void CPlayerCommandWnd::SetBusyWait(std::function<void(DWORD milliseconds)> wait)
{
    BusyWait() = std::move(wait);
}

BOOL CPlayerCommandWnd::Create(CLibraryController* controller, HWND owner)
{
    controller_ = controller;
    CreateEx(0, AfxRegisterWndClass(0), nullptr, 0, 0, 0, 0, 0, owner, nullptr);
    return TRUE;
}

BOOL CPlayerCommandWnd::PostCommand(UINT id)
{
    return PostMessageA(m_hWnd, WM_COMMAND, id, 0);
}

BOOL CPlayerCommandWnd::PostPlay(ITitle* playlist)
{
    Remember(playlist);
    return PostCommand(ID_PLAYCMD_PLAY);
}

BOOL CPlayerCommandWnd::PostStop(ITitle* playlist)
{
    Remember(playlist);
    return PostCommand(ID_PLAYCMD_STOP);
}

BOOL CPlayerCommandWnd::PostPause(ITitle* playlist)
{
    Remember(playlist);
    return PostCommand(ID_PLAYCMD_PAUSE);
}

BOOL CPlayerCommandWnd::PostBusy()
{
    return PostCommand(ID_PLAYCMD_BUSY);
}

BOOL CPlayerCommandWnd::PostPlayFrom(ITitle* playlist, int position, int length)
{
    // Runs directly instead of being posted, and before Remember, so it stops the playlist
    // remembered until now and not the new one. It also queues the busy command, which therefore
    // runs between this stop and the play posted below.
    OnStop();
    // For a length of 180000 ms, position 30000 is kept and position 180000 becomes 179000. A 1500
    // ms track starts at 0 whatever the position.
    if (length <= 2000)
        startPosition_ = 0;
    else if (position >= length)
        startPosition_ = length - 1000;
    else
        startPosition_ = position;
    Remember(playlist);
    length_ = length;
    return PostCommand(ID_PLAYCMD_PLAY_FROM);
}

void CPlayerCommandWnd::StartWaitLimit(UINT milliseconds)
{
    SetTimer(kWaitLimitTimer, milliseconds);
}

void CPlayerCommandWnd::StopWaitLimit()
{
    KillTimer(kWaitLimitTimer);
}

LRESULT CPlayerCommandWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kWaitLimitTimer) {
        // A window timer repeats until killed, so this makes the limit fire once. Killing it
        // before the call also lets the controller start a new limit from inside its handler.
        KillTimer(kWaitLimitTimer);
        controller_->OnPlaybackWaitExpired();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CPlayerCommandWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case ID_PLAYCMD_PLAY:
        OnPlay();
        return TRUE;
    case ID_PLAYCMD_STOP:
        OnStop();
        return TRUE;
    case ID_PLAYCMD_PAUSE:
        OnPause();
        return TRUE;
    case ID_PLAYCMD_PLAY_FROM:
        OnPlayFrom();
        return TRUE;
    case ID_PLAYCMD_BUSY:
        OnBusy();
        return TRUE;
    default:
        return CWnd::OnCommand(wParam, lParam);
    }
}

void CPlayerCommandWnd::OnPlay()
{
    BeginCommandWaitCursor();
    const HeldTitle playlist(playlist_);
    int32_t position = 0;
    // The conditions run left to right, and only a PlayTrackAt that doesn't return S_OK is
    // reported. Without a playlist, or with a current position of 0 or below, the command ends
    // quietly.
    if (playlist && playlist->GetCurrentPosition(&position) == S_OK && position > 0 &&
        playlist->PlayTrackAt(position, 0, 0, -1, 0) != S_OK)
        controller_->OnPlayerCommandFailed(kPlayFailed);
    EndWaitCursor();
}

void CPlayerCommandWnd::OnPlayFrom()
{
    BeginCommandWaitCursor();
    const HeldTitle playlist(playlist_);
    ITrack* track = nullptr;
    if (playlist && playlist->GetCurrentTrack(&track) == S_OK && track &&
        track->Play(startPosition_, 0, length_, 0) != S_OK)
        controller_->OnPlayerCommandFailed(kPlayFromFailed);
    EndWaitCursor();
}

void CPlayerCommandWnd::OnStop()
{
    BeginCommandWaitCursor();
    // Posted before Stop is called, so the busy wait is queued ahead of commands that Stop itself
    // may cause to be posted.
    PostBusy();
    const HeldTitle playlist(playlist_);
    if (playlist && playlist->Stop() != S_OK)
        controller_->OnPlayerCommandFailed(kStopFailed);
    EndWaitCursor();
}

void CPlayerCommandWnd::OnPause()
{
    BeginCommandWaitCursor();
    const HeldTitle playlist(playlist_);
    if (playlist && playlist->TogglePause() != S_OK)
        controller_->OnPlayerCommandFailed(kPauseFailed);
    EndWaitCursor();
}

void CPlayerCommandWnd::OnBusy()
{
    BeginCommandWaitCursor();
    // An empty function means that no replacement was set, and the thread really sleeps.
    if (BusyWait())
        BusyWait()(kBusyMs);
    else
        Sleep(kBusyMs);
    EndWaitCursor();
}
