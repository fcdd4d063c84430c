// The player window's behaviour: its buttons, sliders and keys through the library controller, the tool
// dialogs, the messages of the other windows and of the media watch, the start-up settings and the
// shut-down.
#include <algorithm>
#include <cstdio>

#include "app/controller/controller_messages.h"
#include "app/controller/engine_message.h"
#include "app/controller/library_controller.h"
#include "app/shell/manager_service.h"
#include "app/shell/platform_gates.h"
#include "app/shell/player_app.h"
#include "app/shell/profile_settings.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/popups/lyrics_dialog.h"
#include "app/windows/popups/picture_dialog.h"
#include "app/windows/media_watch.h"
#include "app/windows/player/web_address.h"
#include "app/windows/tray_window.h"
#include "platform/controls/common_controls.h"
#include "platform/ipc/window_bridge.h"
#include "platform/menus/menus.h"
#include "platform/user/volume_notices.h"

using namespace player;

namespace {

constexpr UINT kCaption = 58762;
constexpr UINT kCheckOutCaption = 58005;
constexpr UINT kNoDiscString = 58826;
constexpr UINT kNoServiceString = 58901;
constexpr UINT kNoCardString = 58827;
constexpr UINT kEmptyLibraryString = 58834;
constexpr UINT kCardNotPreparedString = 50057;
constexpr UINT kCardFolderString = 58905;
constexpr UINT kCardNotUsableString = 50041;
constexpr UINT kNoBrowserString = 58821;
// The client x that counts as position 0 when OnHScroll turns a click on the position slider into
// a position.
constexpr int kSeekClickLeftEdge = 69;
// The height in pixels that must be free on the screen below the player, or below its docked list,
// for PlacePopup to put a pop-up there.
constexpr int kPopupRoomBelow = 150;

// Starts the service only on Windows NT for a user below administrator level, and gives true
// without starting anything otherwise. The callers go on after a false and use it, if at all, to
// choose between the no-service and the no-disc message.
bool ManagerServiceReady()
{
    if (IsWindowsNT() && GetAdminLevel() < shell::kAdministratorLevel)
        return StartManagerService();
    return true;
}

// The messages whose arguments are addresses come from this thread's own windows (the pop-ups); the
// window bridge refuses them from other processes, and what another thread sends is refused here.
bool SentFromThisThread()
{
    return InSendMessage() == FALSE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPlayerDlg, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_NCCALCSIZE()
ON_WM_NCPAINT()
ON_WM_NCACTIVATE()
ON_WM_ACTIVATEAPP()
ON_WM_NCHITTEST()
ON_WM_NCLBUTTONDOWN()
ON_WM_NCLBUTTONUP()
ON_WM_NCMOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
ON_WM_TIMER()
ON_WM_QUERYDRAGICON()
ON_WM_SETFOCUS()
ON_WM_HSCROLL()
ON_WM_MOVE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SYSCOMMAND()
ON_WM_DEVICECHANGE()
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFFu, OnToolTipText)
ON_NOTIFY(NM_RELEASEDCAPTURE, kVolumeSlider, OnVolumeReleased)
ON_NOTIFY(NM_RELEASEDCAPTURE, kPositionSlider, OnPositionReleased)
ON_MESSAGE(UM_TOOL_DIALOG_CLOSED, OnToolDialogClosed)
ON_MESSAGE(UM_TRAY_NOTIFY, OnTrayNotify)
ON_MESSAGE(WM_NCRBUTTONUP, OnNcRButtonUpMessage)
ON_MESSAGE(UM_MEDIA_FOLDER_CHANGED, OnMediaFolderChanged)
ON_MESSAGE(UM_SHOW_PLAYER_MESSAGE, OnShowPlayerMessage)
ON_MESSAGE(UM_SET_BUSY, OnSetBusy)
ON_MESSAGE(UM_OPEN_COMMAND_LINE, OnOpenCommandLine)
ON_MESSAGE(UM_GET_PLAYER_RECT, OnGetPlayerRect)
ON_MESSAGE(UM_KEY_COMMAND, OnKeyCommand)
END_MESSAGE_MAP()

BOOL CPlayerDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    switch (id) {
    case kPlay:
        OnPlayButton();
        return TRUE;
    case kStop:
        OnStopButton();
        return TRUE;
    case kPause:
        OnPauseButton();
        return TRUE;
    case kPrevious:
        controller_->PreviousTrack();
        return TRUE;
    case kNext:
        controller_->NextTrack();
        return TRUE;
    case kVolumeDown:
        controller_->VolumeDown();
        return TRUE;
    case kVolumeUp:
        controller_->VolumeUp();
        return TRUE;
    case kRepeat:
        controller_->SetRepeatMode(-1);
        return TRUE;
    case kList:
        OnListButton();
        return TRUE;
    case kWeb:
        OnWebButton();
        return TRUE;
    case kArtistLabel:
        // A static control can also send other notifications, such as a double click; only the
        // plain click opens the link.
        if (HIWORD(wParam) == STN_CLICKED)
            OpenTrackLink();
        return TRUE;
    case kQuit:
        SetFocus();
        // Posted rather than sent, so that the button's own command is finished before the window
        // is closed.
        PostMessage(WM_CLOSE);
        return TRUE;
    case kSourceCdRadio:
    case kSourcePcRadio:
    case kSourceCardRadio:
        OnSource(id);
        return TRUE;
    case kRecord:
    case kCheckOut:
    case kFileConvert:
    case kOption:
        OnToolButton(id);
        return TRUE;
    default:
        break;
    }
    // These ids come from menus or from commands posted with a zero lParam. A control's
    // notification carries its window handle there, so it cannot trigger them by having the same
    // number.
    if (lParam == 0) {
        switch (id) {
        case ID_PLAY_NEXT_AFTER_END:
            // A click on the position slider that has not been finished belongs to the track that
            // ended, so it is forgotten before the next one is chosen.
            seekClick_ = 0;
            ShowPosition(0, 0);
            controller_->SetCurrentTrack(1, 1, 0);
            return TRUE;
        case ID_REFRESH_TRACK_INFO:
            controller_->OnTrackChanged();
            return TRUE;
        case ID_PROCESS_DEVICE_QUEUE:
            controller_->ProcessQueuedEvents();
            return TRUE;
        case ID_TRAY_MINIMIZE:
            OnTrayMinimize();
            return TRUE;
        case ID_TRAY_EXIT:
            // The window is disabled while a modal dialog is up, and closing it then would take
            // the player away from under that dialog.
            if (IsWindowEnabled())
                PostMessage(WM_CLOSE);
            return TRUE;
        case ID_TRAY_ABOUT:
            if (CWnd* tray = GetOwner())
                tray->PostMessage(WM_COMMAND, ID_TRAY_ABOUT, 0);
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// --- Transport ---

void CPlayerDlg::OnPlayButton()
{
    controller_->SetRepeatMode(controller_->RepeatMode());
    PlayCurrent();
}

void CPlayerDlg::OnStopButton()
{
    controller_->Stop();
}

void CPlayerDlg::OnPauseButton()
{
    controller_->Pause();
}

void CPlayerDlg::OnPlayOrPauseKey()
{
    // A hold that has a position counts as paused whatever the play state says, so the key plays.
    // Otherwise the key plays unless a track is playing, and pauses a playing track only when
    // pausing is enabled; a playing track that cannot be paused is left alone.
    const bool heldAt = controller_->Held() && controller_->HoldHasPosition();
    if (heldAt || controller_->PlayStateValue() != CLibraryController::kPlaying)
        OnPlayButton();
    else if (IsPauseEnabled())
        OnPauseButton();
}

void CPlayerDlg::OnStopKey()
{
    // The stop goes through when a position is held, even if the state already reads stopped, so
    // that the key also ends a hold.
    const bool heldAt = controller_->Held() && controller_->HoldHasPosition();
    if (heldAt || controller_->PlayStateValue() != CLibraryController::kStopped)
        OnStopButton();
}

LRESULT CPlayerDlg::OnKeyCommand(WPARAM key, LPARAM)
{
    // The codes 0 to 3 stand for the same actions as Ctrl+P, Ctrl+S, Ctrl+B and Ctrl+F in
    // PreTranslateMessage; other codes are ignored.
    switch (key) {
    case 0:
        OnPlayOrPauseKey();
        break;
    case 1:
        OnStopKey();
        break;
    case 2:
        controller_->PreviousTrack();
        break;
    case 3:
        controller_->NextTrack();
        break;
    default:
        break;
    }
    return 0;
}

BOOL CPlayerDlg::PreTranslateMessage(MSG* msg)
{
    // The tool tips see each message first, before the returns below can swallow it.
    if (tips_.m_hWnd)
        tips_.RelayEvent(msg);
    const bool keyDown = msg->message == WM_KEYDOWN;
    const bool keyUp = msg->message == WM_KEYUP;
    if ((keyDown || keyUp) && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        // Left to the dialog manager, these keys would become the OK and Cancel commands. Press
        // and release are both dropped.
        msg->message = 0;
        return TRUE;
    }
    // The four arrow codes are consecutive: left, up, right, down. The press is swallowed so that
    // it moves no slider and no radio button, and the focus moves on the release instead, so
    // holding an arrow down moves it one control only.
    if (keyDown && msg->wParam >= VK_LEFT && msg->wParam <= VK_DOWN)
        return TRUE;
    if (keyUp && msg->wParam >= VK_LEFT && msg->wParam <= VK_DOWN) {
        // Left and up go to the previous tab stop, right and down to the next one.
        const bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
        HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), previous);
        if (next != nullptr)
            ::SetFocus(next);
    }
    if (::GetForegroundWindow() == m_hWnd) {
        // The shortcuts act when the letter is released with Ctrl still down; if Ctrl is let go
        // first, nothing happens.
        if (keyUp && ::GetKeyState(VK_CONTROL) < 0) {
            switch (msg->wParam) {
            case 'P':
                OnPlayOrPauseKey();
                return TRUE;
            case 'S':
                OnStopKey();
                return TRUE;
            case 'B':
                controller_->PreviousTrack();
                return TRUE;
            case 'F':
                controller_->NextTrack();
                return TRUE;
            default:
                break;
            }
        }
    }
    // The playlist window takes the keys while it is in the foreground.
    if (PlaylistWindowOpen() && ::GetForegroundWindow() == playlist_->m_hWnd)
        return playlist_->PreTranslateMessage(msg);
    return CDialog::PreTranslateMessage(msg);
}

// --- Sliders ---

void CPlayerDlg::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    // A message without a scroll bar gives a null handle here, and so does a slider that has not
    // been created. The null tests below keep the two from matching.
    const HWND from = bar != nullptr ? bar->m_hWnd : nullptr;
    if (from == volumeSlider_.m_hWnd && from != nullptr) {
        const int p = volumeSlider_.GetPos();
        const int minimum = volumeSlider_.GetRangeMin();
        const int maximum = volumeSlider_.GetRangeMax();
        // Codes not listed below, such as SB_ENDSCROLL, keep the slider's own position, so the
        // volume is set to where the thumb stands.
        int v = p;
        switch (code) {
        case SB_LINELEFT:
            v = p - 1;
            break;
        case SB_LINERIGHT:
            v = p + 1;
            break;
        case SB_PAGELEFT:
            v = p - volumeSlider_.GetPageSize();
            break;
        case SB_PAGERIGHT:
            v = p + volumeSlider_.GetPageSize();
            break;
        case SB_THUMBTRACK:
            // While the thumb is dragged its position comes with the message, and only the low 16
            // bits are taken.
            v = static_cast<int>(position & 0xFFFF);
            break;
        case SB_LEFT:
            v = minimum;
            break;
        case SB_RIGHT:
            v = maximum;
            break;
        default:
            break;
        }
        // std::clamp needs its upper bound not to be below the lower one, hence the inner max.
        // With a range of 0 to 100, a page of 10 up from 95 gives 105, which is held at 100.
        controller_->SetVolume(std::clamp(v, minimum, std::max(minimum, maximum)));
    } else if (from == positionSlider_.m_hWnd && from != nullptr) {
        const int minimum = positionSlider_.GetRangeMin();
        const int maximum = std::max(minimum, positionSlider_.GetRangeMax());
        // A click on the channel beside the thumb arrives as a page step. The thumb jumps to the
        // clicked point instead of moving by a page.
        if (code == SB_PAGELEFT || code == SB_PAGERIGHT) {
            if (controller_->Ready()) {
                POINT cursor{};
                ::GetCursorPos(&cursor);
                ScreenToClient(&cursor);
                RECT channel{};
                // The rectangle is in the slider's coordinates while the cursor is in the
                // dialog's; only the width is used, so the two are not mixed.
                positionSlider_.GetChannelRect(&channel);
                const int width = channel.right - channel.left;
                if (cursor.x > kSeekClickLeftEdge && width > 0) {
                    // The click's share of the channel is scaled to the range: at x 169 with a
                    // channel 200 wide and a maximum of 300, (169 - 69) / 200 * 300 gives 150.
                    const double at = static_cast<double>(cursor.x - kSeekClickLeftEdge) / width * maximum;
                    // Marks a jump that is not carried out yet. The SB_ENDSCROLL branch does the
                    // seek and clears the mark.
                    seekClick_ = 1;
                    positionSlider_.SetPos(std::clamp(static_cast<int>(at), minimum, maximum));
                }
            } else {
                // While the controller is not ready a click must not move the thumb, so it goes
                // back to the held position.
                positionSlider_.SetPos(controller_->HoldPosition());
            }
        } else if (code == SB_ENDSCROLL) {
            // The seek is done once, at the end of a click or a drag; the steps in between leave
            // playback alone. The maximum goes along with the position so that the controller can
            // tell what share of the track is meant.
            const int pos = std::clamp(positionSlider_.GetPos(), minimum, maximum);
            controller_->Seek(pos, maximum);
            seekClick_ = 0;
        }
    }
    CDialog::OnHScroll(code, position, bar);
}

void CPlayerDlg::OnVolumeReleased(NMHDR*, LRESULT* result)
{
    controller_->SetVolume(volumeSlider_.GetPos());
    *result = 0;
}

// Nothing is sought here: OnHScroll has that work in its SB_ENDSCROLL branch.
void CPlayerDlg::OnPositionReleased(NMHDR*, LRESULT* result)
{
    *result = 0;
}

// --- Sources ---

void CPlayerDlg::OnSource(int id)
{
    // The radio buttons' ids must be consecutive and in the order of sources_: 0 for the CD, 1 for
    // the PC, 2 for the card. OnCdSource and RefuseCardAction use the fixed indexes 0 and 2 on the
    // same understanding.
    const int index = id - kSourceCdRadio;
    // Choosing the source that is already checked does nothing, so it does not interrupt playback.
    if (sources_[index].GetCheck())
        return;
    CWaitCursor wait;
    // Playback stops before the new source is tried, so it stays stopped even when that source is
    // refused.
    controller_->StopNow();
    if (id == kSourceCdRadio)
        OnCdSource();
    else if (id == kSourcePcRadio)
        OnPcSource();
    else
        OnCardSource();
}

void CPlayerDlg::OnCdSource()
{
    // The playlist window takes no input while the disc is read, nor while a refusal is shown.
    const bool listOpen = PlaylistWindowOpen();
    if (listOpen)
        playlist_->EnableWindow(FALSE);
    const bool ok = ManagerServiceReady();
    // The second call runs only when the first one fails, so a disc is refused after two failed
    // attempts.
    if (!controller_->SelectSource(CLibraryController::kCdLocation, 1) &&
        !controller_->SelectSource(CLibraryController::kCdLocation, 1)) {
        ::SetFocus(::GetDlgItem(m_hWnd, kPlaylistLabel));
        sources_[0].Invalidate();
        ShowMessage(ok ? kNoDiscString : kNoServiceString, kCaption, MB_OK);
    }
    // The message box runs its own message loop, in which the playlist window may have been
    // closed, so it is looked up again.
    if (listOpen && PlaylistWindowOpen())
        playlist_->EnableWindow(TRUE);
}

void CPlayerDlg::OnPcSource()
{
    controller_->SelectSource(CLibraryController::kPcLocation, 1);
}

// A card that has no SD-Audio folder yet (a newly formatted one) is prepared before it is shown.
void CPlayerDlg::OnCardSource()
{
    // A result not listed here leads on to selecting the card, which can still fail and is then
    // reported as no card.
    switch (controller_->PrepareCardFolder()) {
    case CLibraryController::kCardUnprepared:
        RefuseCardAction(kCardNotPreparedString);
        return;
    case CLibraryController::kCardFat32:
    case CLibraryController::kCardNtfs:
        RefuseCardAction(kCardFolderString);
        return;
    case CLibraryController::kCardNoDrive:
        RefuseCardAction(kNoCardString);
        return;
    default:
        break;
    }
    if (!controller_->SelectSource(CLibraryController::kCardLocation, 1))
        RefuseCardAction(kNoCardString);
}

void CPlayerDlg::RefuseCardAction(UINT textId)
{
    ::SetFocus(::GetDlgItem(m_hWnd, kPlaylistLabel));
    // The focus has just left the source buttons for the label; the card's button is repainted so
    // that it does not keep the look of the refused choice while the message is up.
    sources_[2].Invalidate();
    ShowMessage(textId, kCaption, MB_OK);
}

// --- Tool dialogs ---

void CPlayerDlg::BusyOn()
{
    controller_->SetEditingBusy(1);
    StopMediaWatch();
}

void CPlayerDlg::BusyOff()
{
    // Busy is cleared first because OnMediaFolderChanged tests it and would otherwise hold the
    // change again. A held change that can be handled now reloads the library, and that restarts
    // the watch. If the controller is not ready the change stays held until OnControllerReady
    // posts it.
    controller_->SetEditingBusy(0);
    if (folderChangeHeld_ != 0)
        OnMediaFolderChanged(0, 0);
    else
        StartMediaWatch();
    PostMessage(WM_COMMAND, ID_PROCESS_DEVICE_QUEUE, 0);
}

LRESULT CPlayerDlg::OnSetBusy(WPARAM busy, LPARAM)
{
    // Only the value 1 turns busy on; every other value turns it off.
    if (busy == 1)
        BusyOn();
    else
        BusyOff();
    return 0;
}

// Leaves the player busy and the playlist window disabled on return. The message posted at the end
// brings OnToolDialogClosed, which enables the list again through RefreshPlaylistPanes and calls
// BusyOff. It is posted even when no dialog service is set, so the busy state still ends.
void CPlayerDlg::RunToolDialog(int id, int closedCode)
{
    BusyOn();
    if (PlaylistWindowOpen())
        playlist_->EnableWindow(FALSE);
    PlayerServices& services = ThePlayerServices();
    if (services.runToolDialog)
        services.runToolDialog(id, this);
    controller_->RebuildAllTracksList();
    PostMessage(UM_TOOL_DIALOG_CLOSED, static_cast<WPARAM>(closedCode), 0);
}

void CPlayerDlg::OnToolButton(int id)
{
    if (!controller_->Ready())
        return;
    controller_->StopNow();
    if (id == kOption) {
        OnSettingsDialog();
        return;
    }
    if (id == kRecord) {
        const bool ok = ManagerServiceReady();
        if (!controller_->OpenCdSource()) {
            ShowMessage(ok ? kNoDiscString : kNoServiceString, kCaption, MB_OK);
            // Without a readable disc the CD cannot remain the current source, so the player goes
            // over to the PC library.
            if (controller_->Location() == CLibraryController::kCdLocation)
                OnPcSource();
            return;
        }
        RunToolDialog(id, kRecordDialogClosed);
    } else if (id == kFileConvert) {
        RunToolDialog(id, kConversionDialogClosed);
    } else if (id == kCheckOut) {
        OnCheckOutButton();
    }
}

// The check-out dialog opens only over a card that is prepared for SD-Audio (it is prepared here when it
// has no folder yet) and writable.
void CPlayerDlg::OnCheckOutButton()
{
    // The count stays 0 when there is no all-tracks playlist or when its count cannot be read, and
    // both cases are reported as an empty library.
    int count = 0;
    if (ITitle* all = controller_->Model().AllTracksPlaylist()) {
        int32_t n = 0;
        if (all->GetTrackCount(&n) == S_OK)
            count = n;
    }
    if (count == 0) {
        ShowMessage(kEmptyLibraryString, kCheckOutCaption, MB_OK);
        return;
    }
    // The card is prepared before its state is asked for, since the preparation can change what
    // the card holds. A missing drive is not refused here but left to the state test below.
    const int prepared = controller_->PrepareCardFolder();
    if (prepared == CLibraryController::kCardUnprepared) {
        RefuseCardAction(kCardNotPreparedString);
        return;
    }
    if (prepared == CLibraryController::kCardFat32 || prepared == CLibraryController::kCardNtfs) {
        RefuseCardAction(kCardFolderString);
        return;
    }
    switch (controller_->GetCardState(1)) {
    case CLibraryController::kCardOpenWritable:
        RunToolDialog(kCheckOut, kCheckOutDialogClosed);
        break;
    case CLibraryController::kCardReadyProtected:
        ShowMessage(kCardNotUsableString, kCheckOutCaption, MB_OK);
        // The current source is selected again, so the view is built anew after the refusal.
        controller_->SelectSource(controller_->Location(), 1);
        break;
    default:
        ShowMessage(kNoCardString, kCaption, MB_OK);
        break;
    }
}

void CPlayerDlg::OnSettingsDialog()
{
    // Remembered before the dialog can change it: the library is reloaded below only if the folder
    // is a different one afterwards.
    const std::string mediaPath = settings::ReadText(settings::kMediaPath);
    BusyOn();
    if (PlaylistWindowOpen())
        playlist_->EnableWindow(FALSE);
    PlayerServices& services = ThePlayerServices();
    if (services.runToolDialog)
        services.runToolDialog(kOption, this);
    // Repaints what the dialog covered now, because the steps below keep the thread from handling
    // paint messages for a while.
    UpdateWindow();
    CWaitCursor wait;
    const int bits = settings::ReadInt(settings::kCheckBoxes, settings::defaults::kCheckBoxes);
    scrollContinuously_ = (bits & settings::kScrollTexts) ? 1 : 0;
    AttachPopups(bits);
    controller_->SetSlideInterval(-1);
    // The settings may name another CD drive, so the disc is opened again; if that fails while the
    // CD is the source, the PC library takes its place.
    if (!controller_->OpenCdSource() && controller_->Location() == CLibraryController::kCdLocation)
        OnPcSource();
    if (settings::ReadText(settings::kMediaPath) != mediaPath)
        controller_->ReloadLibrary();
    RefreshPlayer(1);
    RefreshPlaylistPanes();
    // Comes last, so that the watch starts again only after the library and both windows show the
    // new settings.
    BusyOff();
}

LRESULT CPlayerDlg::OnToolDialogClosed(WPARAM code, LPARAM)
{
    // The controller drops its pointer to the closed dialog before anything below makes it refresh
    // its views.
    if (code == kRecordDialogClosed)
        controller_->SetRecordDialog(nullptr);
    else if (code == kCheckOutDialogClosed)
        controller_->SetCheckOutDialog(nullptr);
    else if (code == kConversionDialogClosed)
        controller_->SetConversionDialog(nullptr);
    // The source that was shown may be gone by now, for example a card that was taken out; the PC
    // library is the fallback.
    if (!controller_->SelectSource(controller_->Location(), 0))
        controller_->SelectSource(CLibraryController::kPcLocation, 0);
    controller_->ReloadPlayQueue(-1);
    RefreshPlayer(1);
    RefreshPlaylistPanes();
    BusyOff();
    return 0;
}

void CPlayerDlg::RefreshPlayer(int part)
{
    controller_->RefreshView(0, part);
}

// --- Web page ---

void CPlayerDlg::OpenAddress(const std::string& address)
{
    CString opener;
    opener.LoadString(settings::defaults::kBrowsePathString);
    std::string browser = settings::ReadText(settings::kBrowsePath);
    // With no browser set, the default text from the string resources is used. It equals the
    // opener below, so the program passed on is empty.
    if (browser.empty())
        browser = static_cast<const char*>(opener);
    // The desktop's opener is the program that opens an address by itself.
    const std::string program = browser == static_cast<const char*>(opener) ? std::string() : browser;
    PlayerServices& services = ThePlayerServices();
    // A missing service counts as a browser that was not found, and this is the one result that
    // shows a message.
    const int result = services.openAddress ? services.openAddress(program, address) : kOpenNotFound;
    if (result == kOpenNotFound)
        ShowMessage(kNoBrowserString, kCaption, MB_OK);
}

void CPlayerDlg::OnWebButton()
{
    CString fallback;
    fallback.LoadString(settings::defaults::kEmdUrlString);
    std::string address = settings::ReadText(settings::kEmdUrl);
    if (address.empty())
        address = static_cast<const char*>(fallback);
    // An address from the settings that is not a web address is ignored without a message.
    if (IsWebAddress(address))
        OpenAddress(address);
}

void CPlayerDlg::OpenTrackLink()
{
    const std::string link = CTrackItem(controller_->Model().GetCurrentTrack()).GetLinkUrl();
    // A link comes with the content: only a web address is opened, never a file or a program.
    if (!link.empty() && IsWebAddress(link))
        OpenAddress(link);
}

// --- Tray ---

void CPlayerDlg::OnTrayMinimize()
{
    // The tray window does the minimising and its answer is kept; the playlist window, if open, is
    // then toggled along with it.
    if (CWnd* tray = GetOwner())
        lastMinimizeAnswer_ = static_cast<int>(tray->SendMessage(UM_TOGGLE_MINIMIZE));
    if (PlaylistWindowOpen())
        playlist_->ToggleShow();
}

void CPlayerDlg::OnListButton()
{
    if (PlaylistWindowOpen()) {
        // The button works as a toggle: an open list is asked to close, and otherwise the list is
        // given its controller and opened.
        playlist_->PostMessage(WM_CLOSE);
        return;
    }
    playlist_->SetController(controller_.get());
    playlist_->Open(SW_RESTORE);
}

void CPlayerDlg::RefreshPlaylistPanes()
{
    if (!PlaylistWindowOpen())
        return;
    // Undoes the disabling done before a tool dialog or the settings dialog was opened.
    playlist_->EnableWindow(TRUE);
    controller_->RefreshView(1, 2);
    controller_->RefreshView(1, 3);
}

void CPlayerDlg::ShowTrayMenu()
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    CMenu menu;
    if (!menu.LoadMenu(kTrayMenuResource))
        return;
    HMENU popup = ::GetSubMenu(menu.m_hMenu, 2);
    if (popup == nullptr)
        return;
    // Windows closes a pop-up menu on a click elsewhere only if its owner is in the foreground.
    SetForegroundWindow();
    // Matches OnCommand, which ignores the exit command while the window is disabled. The chosen
    // command comes back there with a zero lParam.
    if (!IsWindowEnabled())
        ::EnableMenuItem(popup, ID_TRAY_EXIT, MF_BYCOMMAND | MF_GRAYED);
    ::TrackPopupMenu(popup, TPM_CENTERALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr);
}

LRESULT CPlayerDlg::OnTrayNotify(WPARAM icon, LPARAM mouse)
{
    // Notices of any other icon are ignored.
    if (icon != kTrayIconId)
        return 0;
    switch (static_cast<UINT>(mouse)) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnTrayMinimize();
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        ShowTrayMenu();
        break;
    default:
        break;
    }
    return 0;
}

// Without a tray icon the title bar stands in for it: a right click there gives the icon's menu, through the
// tray window as the icon's clicks come.
LRESULT CPlayerDlg::OnNcRButtonUpMessage(WPARAM hit, LPARAM)
{
    auto* tray = dynamic_cast<CTrayWnd*>(GetOwner());
    if (hit == HTCAPTION && tray != nullptr && !tray->HasTrayIcon())
        tray->PostMessage(UM_TRAY_NOTIFY, kTrayIconId, WM_RBUTTONDOWN);
    return 0;
}

LRESULT CPlayerDlg::OnOpenCommandLine(WPARAM waiting, LPARAM)
{
    // Without a tray icon the minimise toggle minimises the player itself rather than the tray window.
    CWnd* tray = GetOwner();
    const auto* trayWindow = dynamic_cast<const CTrayWnd*>(tray);
    const bool playerMinimised = trayWindow != nullptr && !trayWindow->HasTrayIcon() && IsIconic();
    if (tray != nullptr && (tray->IsIconic() || playerMinimised))
        OnTrayMinimize();
    // Any waiting value restores a minimised player; only 1 means that a file name has been left
    // in the settings to be opened.
    if (waiting != 1)
        return 0;
    const std::string file = settings::ReadText(settings::kLastCmdInfo);
    if (file.empty())
        return 0;
    // The file is played from the PC library, so that source is chosen first; OnSource, which does
    // nothing for a checked button, is bypassed.
    OnPcSource();
    if (controller_->OpenFile(file))
        PlayCurrent();
    return 0;
}

// --- Pop-up placement ---

void CPlayerDlg::PlacePopup(int* a, int* width)
{
    CRect r;
    GetWindowRect(&r);
    *width = r.Width();
    // The array receives the left and top of the pop-up, so it must have room for two values.
    a[0] = r.left;
    const int screen = ::GetSystemMetrics(SM_CYSCREEN);
    CRect list;
    if (PlaylistWindowOpen() && playlist_->Docked()) {
        playlist_->GetWindowRect(&list);
        // On a screen 1080 high, a docked list ending at 900 leaves room (900 + 150 = 1050) and
        // the pop-up goes below it. One ending at 950 needs 1100, so the player's own bottom edge
        // is tried next, and if that has no room either, the player's top is given.
        if (list.bottom + kPopupRoomBelow <= screen) {
            a[1] = list.bottom;
            return;
        }
    }
    a[1] = r.bottom + kPopupRoomBelow <= screen ? r.bottom : r.top;
}

LRESULT CPlayerDlg::OnGetPlayerRect(WPARAM a, LPARAM w)
{
    // Other processes reach the window through the bridge: their numbers are no addresses here.
    if (!SentFromThisThread() || a == 0 || w == 0)
        return 0;
    PlacePopup(reinterpret_cast<int*>(a), reinterpret_cast<int*>(w));
    return 0;
}

// --- The media folder and devices ---

LRESULT CPlayerDlg::OnMediaFolderChanged(WPARAM, LPARAM)
{
    // A notice posted just before busy on reaches us in a tool dialog's modal loop: the library is not
    // reloaded under the dialog, nor the watch restarted, until busy off. Nor while the controller waits
    // for a play it posted: the reload would replace the titles under that command, and the controller
    // ignores the reload's stop until the wait ends.
    if (controller_->Busy() != 0 || controller_->Ready() == 0)
        folderChangeHeld_ = 1;
    else
        ReloadMediaFolder();
    return 0;
}

void CPlayerDlg::OnControllerReady()
{
    // The wait ends inside the core's event delivery: the held reload and the package texts queued
    // meanwhile are processed from our own queue.
    if (m_hWnd == nullptr)
        return;
    // The flag stays set. OnMediaFolderChanged tests the conditions again when the message
    // arrives, and holds the change once more if the player has become busy meanwhile.
    if (folderChangeHeld_ != 0)
        PostMessage(UM_MEDIA_FOLDER_CHANGED);
    PostMessage(WM_COMMAND, ID_PROCESS_DEVICE_QUEUE, 0);
}

void CPlayerDlg::ReloadMediaFolder()
{
    // This reload answers the held change; if the flag stayed set, the next BusyOff would reload
    // again.
    folderChangeHeld_ = 0;
    controller_->StopNow();
    // The pop-ups close when the stream reports the stop, but closing the media folder ends the stream
    // before that report comes: they are closed here.
    DestroyPopups();
    controller_->ReloadLibrary();
    RefreshPlayer(1);
    RefreshPlaylistPanes();
    // The watch's thread ends after a single report, so it has to be started anew for the next
    // change.
    StartMediaWatch();
}

void CPlayerDlg::DestroyPopups()
{
    for (CPopupDlg* popup : {static_cast<CPopupDlg*>(picture_.get()), static_cast<CPopupDlg*>(lyrics_.get())})
        if (popup->Exists())
            popup->DestroyWindow();
}

void CPlayerDlg::StartMediaWatch()
{
    // A running watch is stopped first, so callers may start it without knowing whether one is on.
    StopMediaWatch();
    PlayerServices& services = ThePlayerServices();
    if (services.startMediaWatch)
        services.startMediaWatch(m_hWnd);
}

void CPlayerDlg::StopMediaWatch()
{
    PlayerServices& services = ThePlayerServices();
    if (services.stopMediaWatch)
        services.stopMediaWatch();
}

BOOL CPlayerDlg::OnDeviceChange(UINT event, DWORD_PTR data)
{
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
        return TRUE;
    const auto* notice = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data);
    // Only volume notices with the media flag count, meaning a disc or other medium changed inside
    // a drive. Arrivals of other devices end here.
    if (notice == nullptr || notice->dbcv_devicetype != DBT_DEVTYP_VOLUME || !(notice->dbcv_flags & DBTF_MEDIA))
        return TRUE;
    const std::string drive = settings::ReadText(settings::kCdMediaPath);
    const char letter = drive.empty() ? 0 : drive[0];
    // The unit mask has one bit for each drive, with A as bit 0: for E the shift is 4 and the bit
    // tested is 16. An empty path, or a first character outside A to Z, gives 0.
    const int isCdDrive = letter >= 'A' && letter <= 'Z' && (notice->dbcv_unitmask & (1u << (letter - 'A'))) != 0;
    if (event == DBT_DEVICEARRIVAL) {
        // The service is started before the controller hears of the disc and may read it. The
        // result is not needed, as no message is shown here.
        ManagerServiceReady();
        // The drives are scanned again at the next open: another disc may be in a drive now.
        controller_->Model().ResetCdDriveManager();
        controller_->OnCdMediaChanged(1, isCdDrive);
    } else {
        controller_->OnCdMediaChanged(0, isCdDrive);
    }
    return TRUE;
}

// --- Engine messages ---

int CPlayerDlg::ShowEngineMessage(const AspErrorEvent* record)
{
    std::optional<EngineMessage> message = PrepareEngineMessage(record);
    if (!message)
        return 0;
    // The text is kept in members and the box is opened later from the message queue, so the
    // engine's call returns without waiting for the user.
    pendingText_ = message->text;
    pendingCaption_ = message->caption;
    pendingType_ = message->type;
    return PostMessage(UM_SHOW_PLAYER_MESSAGE);
}

LRESULT CPlayerDlg::OnShowPlayerMessage(WPARAM, LPARAM)
{
    // While the window is disabled another dialog is in front; the message is dropped, and
    // playback is not stopped either.
    if (!IsWindowEnabled())
        return 0;
    const bool listOpen = PlaylistWindowOpen();
    if (listOpen)
        playlist_->EnableWindow(FALSE);
    ::MessageBoxA(m_hWnd, pendingText_.c_str(), pendingCaption_.c_str(), pendingType_);
    if (listOpen && PlaylistWindowOpen())
        playlist_->EnableWindow(TRUE);
    OnStopButton();
    return 0;
}

// --- Window ---

void CPlayerDlg::OnMove(int x, int y)
{
    CDialog::OnMove(x, y);
    // The pop-ups are placed again beside the player the next time they open.
    picture_->MarkReposition();
    lyrics_->MarkReposition();
    // An open playlist window is given the chance to follow the player's new place.
    if (PlaylistWindowOpen())
        playlist_->SnapToPlayer(0);
    SetFocus();
}

void CPlayerDlg::AttachPopups(int bits)
{
    controller_->AttachPictureDlg(picture_.get(), (bits & settings::kShowPictures) ? 1 : 0);
    controller_->AttachLyricsDlg(lyrics_.get(), (bits & settings::kShowLyrics) ? 1 : 0);
}

void CPlayerDlg::HidePopups()
{
    // Hidden, not closed: they stay so until the end of playback closes them.
    for (CWnd* popup : {static_cast<CWnd*>(picture_.get()), static_cast<CWnd*>(lyrics_.get())})
        if (popup->m_hWnd)
            popup->ShowWindow(SW_HIDE);
}

void CPlayerDlg::OnSetFocus(CWnd*)
{
    ::SetFocus(m_hWnd);
}

void CPlayerDlg::OnSysCommand(UINT command, LPARAM lParam)
{
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing; commands 0x10 to 0x1F are dropped.
    if ((command & 0xFFF0) == 0x10)
        return;
    CDialog::OnSysCommand(command, lParam);
}

void CPlayerDlg::OnClose()
{
    Default();
    // The playlist window goes before the player's own destruction begins (owned windows are destroyed
    // first), so that whether it was open is still known here.
    if (PlaylistWindowOpen()) {
        // The setting reads the opposite way to its use: 0 makes OnStartupSettings open the list
        // at the next start, and 1 leaves it closed.
        settings::WriteInt(settings::kShowList, playlist_->Closed() ? 1 : 0);
        playlist_->SendMessage(WM_CLOSE);
        // Tells OnDestroy that the list's state is already written. The list is closed by then,
        // and without the flag a 1 would overwrite it.
        listStateSaved_ = 1;
    }
    DestroyWindow();
}

void CPlayerDlg::OnStartupSettings()
{
    const int bits = settings::ReadInt(settings::kCheckBoxes, settings::defaults::kCheckBoxes);
    // The list opens before the start file plays, so that it waits for playback with the player.
    if ((bits & settings::kOpenPlaylistAtStart) != 0 ||
        settings::ReadInt(settings::kShowList, settings::defaults::kShowList) == 0)
        OnListButton();
    controller_->SetRepeatMode(settings::ReadInt(settings::kRepeatMode, settings::defaults::kRepeatMode));
    scrollContinuously_ = (bits & settings::kScrollTexts) ? 1 : 0;
    AttachPopups(bits);
    StartMediaWatch();
    if (!commandLineFile_.empty() && controller_->OpenFile(commandLineFile_))
        PlayCurrent();
    RefreshPlayer(0);
    lastMinimizeAnswer_ = SW_SHOW;
    // Shown last, when the settings, the pop-ups and the start file are already in place.
    ShowWindow(SW_SHOW);
}

void CPlayerDlg::OnDestroy()
{
    CRect r;
    GetWindowRect(&r);
    char position[64];
    // Written as left:top:right:bottom, for example 100:80:500:300. Four numbers of at most 11
    // characters, three colons and the final zero make 48, which fits in the buffer.
    std::snprintf(position, sizeof position, "%i:%i:%i:%i", static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
    settings::WriteText(settings::kWindowPos, position);
    controller_->SavePlayerState();
    // The list is still open here when the window is destroyed without passing through OnClose;
    // its state is then saved now.
    if (PlaylistWindowOpen()) {
        settings::WriteInt(settings::kShowList, playlist_->Closed() ? 1 : 0);
        playlist_->SendMessage(WM_CLOSE);
    } else if (!listStateSaved_) {
        // The list was neither open now nor saved by OnClose, so it was closed earlier and stays
        // closed at the next start.
        settings::WriteInt(settings::kShowList, 1);
    }
    DestroyPopups();
    CDialog::OnDestroy();
    for (UINT_PTR timer : {1, 2, 3, 4})
        KillTimer(timer);
    font_.DeleteObject();
    background_.DeleteObject();
    if (CWnd* tray = GetOwner())
        tray->PostMessage(UM_PLAYER_CLOSED);
    StopMediaWatch();
}
