// The player window's construction, layout and display operations.
#include "app/windows/player/player_dialog.h"

#include <algorithm>
#include <cstdio>

#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "app/shell/text_utilities.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/popups/lyrics_dialog.h"
#include "app/windows/popups/picture_dialog.h"
#include "app/windows/player/player_template.h"
#include "platform/controls/common_controls.h"
#include "platform/ipc/window_bridge.h"
#include "platform/mci/mci.h"
#include "platform/resources/resources.h"
#include "app/windows/player/tray_menu.h"

using namespace player;

namespace {

constexpr COLORREF kPlayerBackground = RGB(193, 135, 39);
constexpr COLORREF kPlayerTextColour = RGB(255, 255, 255);
constexpr char kPlayerFontFace[] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // "ＭＳ ゴシック"
constexpr int kPlayerTextMinimum = 31;
constexpr UINT kNoWaveAudioString = 50001;
constexpr UINT kPlayerCaptionString = 58762;
constexpr UINT kPlayerIconResource = 128;
// The label arrays run in parallel: entry i of the names gives the bitmap for the control at entry
// i of the ids, and labels_ and labelStatics_ use the same index. Reordering one means reordering
// the other; CreateTips also relies on index 2 being the artist label.
constexpr const char* kPlayerLabelNames[4] = {"STC_PLAYLIST", "STC_KYOKU", "STC_ARTIST", "STC_KYOKUNO"};
constexpr int kPlayerLabelIds[4] = {kPlaylistLabel, kTitleLabel, kArtistLabel, kNumberLabel};
// Indexed by the repeat mode, 0 to 3, as checked in ShowRepeatMode.
constexpr const char* kRepeatPictureNames[4] = {"STC_REPEATBASE", "STC_1REPEAT", "STC_ALLREPEAT", "STC_RANDOM"};

const FrameButtonLook kPlayerFrameLooks[] = {
    {kHitClose, "BTN_CLOSE_U", "BTN_CLOSE_D", "BTN_CLOSE_F", "BTN_CLOSE_G", 574, 2},
    {kHitMinimize, "BTN_MIN_U", "BTN_MIN_D", "BTN_MIN_F", "BTN_MIN_G", 554, 2},
    {kHitHelp, "BTN_HELP_U", "BTN_HELP_D", "BTN_HELP_F", "BTN_HELP_G", 534, 2},
};

// Which row of the play-state table enables each control: stop, play, pause, Option, position slider.
struct PlayButtonRow {
    int stop, play, pause, option, slider;
};
// The row index is the state given to SetPlayButtons. State 2 enables stop, pause and the slider;
// state 3 enables stop, play and the slider. Option is available just in states 0 and 1, where the
// slider and stop are off.
constexpr PlayButtonRow kPlayButtonRows[4] = {
    {0, 0, 0, 1, 0},
    {0, 1, 0, 1, 0},
    {1, 0, 1, 0, 1},
    {1, 1, 0, 0, 1},
};

}  // namespace

CPlayerDlg::CPlayerDlg() : CDialog(kTemplateId)
{
    // Registration must come before CreatePlayer, which passes the same template id to Create.
    RegisterPlayerTemplate();
    icon_ = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kPlayerIconResource));
    base_.LoadBitmap("PLAYER_BASE");
    bar_.LoadBitmap("PLAYER_BAR");
    barInactive_.LoadBitmap("PLAYER_GRAYDOWN");
    frame_.Load(kPlayerFrameLooks);
    for (int i = 0; i < 4; ++i) {
        labels_[i].LoadBitmap(kPlayerLabelNames[i]);
        repeatPictures_[i].LoadBitmap(kRepeatPictureNames[i]);
    }
    playlistText_.m_background.LoadBitmap("STC_PLAYLIST_SCROLL");
    titleText_.m_background.LoadBitmap("STC_KYOKU_SCROLL");
    artistText_.m_background.LoadBitmap("STC_ARTIST_SCROLL");
    handCursor_ = ::LoadCursorA(AfxGetInstanceHandle(), "HAND_CURSOR");
    playlist_ = std::make_unique<CPlaylistDlg>(this);
    picture_ = std::make_unique<CPictureDlg>(this);
    lyrics_ = std::make_unique<CLyricsDlg>(this);
    controller_ = std::make_unique<CLibraryController>(this);
    // The playlist window and the controller point at each other, so the link is made once both
    // exist. The destructor undoes the controller's side before it deletes the playlist window.
    playlist_->SetController(controller_.get());
    controller_->SetPlaylistWindow(playlist_.get());
}

CPlayerDlg::~CPlayerDlg()
{
    // The window is destroyed while the members are still alive, because messages sent during
    // destruction can still reach this object's handlers.
    if (m_hWnd)
        DestroyWindow();
    if (controller_)
        controller_->SetPlaylistWindow(nullptr);
    playlist_.reset();
    // The pop-ups leave the controller's event manager before it goes.
    lyrics_.reset();
    picture_.reset();
    // The controller goes first: its last calls may still reach this window's displays.
    if (controller_)
        controller_->PlayerWindowGone();
    // Reset by hand rather than left to member destruction, so that the display controls still
    // exist if the controller calls back while it is being deleted.
    controller_.reset();
}

// Create sends WM_INITDIALOG before it returns, so on success OnInitDialog has already placed the
// window and laid out its controls.
BOOL CPlayerDlg::CreatePlayer(CWnd* owner)
{
    platform::ipc::KeepMessageLocal(UM_GET_PLAYER_RECT);
    RegisterTrayMenu();
    return Create(kTemplateId, owner);
}

// Ties the member objects to the template's controls. Until this has run their m_hWnd is null,
// which is why many display operations test it first. The loop counts must match the tables and
// the member arrays.
void CPlayerDlg::DoDataExchange(CDataExchange* dx)
{
    for (int i = 0; i < 3; ++i)
        DDX_Control(dx, kRadios[i].id, sources_[i]);
    for (int i = 0; i < 15; ++i)
        DDX_Control(dx, kButtons[i].id, buttons_[i]);
    DDX_Control(dx, kVolumeSlider, volumeSlider_);
    DDX_Control(dx, kPositionSlider, positionSlider_);
    DDX_Control(dx, kPlaylistText, playlistText_);
    DDX_Control(dx, kTitleText, titleText_);
    DDX_Control(dx, kArtistText, artistText_);
    DDX_Control(dx, kNumberDisplay, numberDisplay_);
    DDX_Control(dx, kTimeDisplay, timeDisplay_);
    DDX_Control(dx, kSignDisplay, signDisplay_);
    DDX_Control(dx, kStateDisplay, stateDisplay_);
    for (int i = 0; i < 4; ++i)
        DDX_Control(dx, kPlayerLabelIds[i], labelStatics_[i]);
    DDX_Control(dx, kRepeatPicture, repeatStatic_);
}

BOOL CPlayerDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, so it has to precede LayOutControls and CreateTips, which
    // work on the attached controls.
    CDialog::OnInitDialog();
    background_.CreateSolidBrush(kPlayerBackground);
    HDC screen = ::GetDC(nullptr);
    // A negative height asks for character height rather than cell height. Nine points at 96 dpi
    // give -(9 * 96 / 72) = -12.
    const int height = -MulDiv(9, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    font_.CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kPlayerFontFace);
    SetIcon(icon_, TRUE);
    SetIcon(icon_, FALSE);
    RestoreWindowPosition();
    LayOutControls();
    CheckWaveAudio();
    CreateTips();
    // FALSE tells the dialog manager not to set the focus to the first control, in keeping with
    // the activation handling in WindowProc.
    return FALSE;
}

// Takes just the corner from the saved text; the size comes from the two bitmaps, stacked one
// above the other. "100:80:700:300" puts the corner at 100, 80 and ignores the rest. Empty text,
// or fewer than two readable numbers, centres the window: a 600 pixel wide base on a 1920 pixel
// screen starts at (1920 - 600) / 2 = 660.
void CPlayerDlg::RestoreWindowPosition()
{
    const CSize base = kit::BitmapSize(base_);
    const CSize bar = kit::BitmapSize(bar_);
    int left = 0, top = 0, right = 0, bottom = 0;
    const std::string saved = settings::ReadText(settings::kWindowPos);
    if (saved.empty() || std::sscanf(saved.c_str(), "%i:%i:%i:%i", &left, &top, &right, &bottom) < 2) {
        // The desktop is the screen.
        left = (::GetSystemMetrics(SM_CXSCREEN) - base.cx) / 2;
        top = (::GetSystemMetrics(SM_CYSCREEN) - base.cy - bar.cy) / 2;
    }
    SetWindowPos(nullptr, left, top, base.cx, base.cy + bar.cy, SWP_NOOWNERZORDER);
}

void CPlayerDlg::LayOutControls()
{
    for (int i = 0; i < 3; ++i) {
        const RadioPlace& r = kRadios[i];
        sources_[i].MoveWindow(r.x, r.y, 25, 27);
        sources_[i].LoadBitmaps(r.bitmaps[0], r.bitmaps[1], r.bitmaps[2], r.bitmaps[3]);
        sources_[i].SizeToBitmap();
    }
    for (int i = 0; i < 15; ++i) {
        const ButtonPlace& b = kButtons[i];
        // The stem plus a one-letter suffix names each of the four bitmaps, passed in the order U,
        // D, F, G. The joined strings are temporaries that live just until the call returns.
        const std::string stem = b.stem;
        buttons_[i].MoveWindow(b.x, b.y, 30, 30);
        buttons_[i].LoadBitmaps((stem + "U").c_str(), (stem + "D").c_str(), (stem + "F").c_str(), (stem + "G").c_str());
        buttons_[i].SizeToContent();
    }
    volumeSlider_.MoveWindow(326, 98, 79, 29);
    volumeSlider_.LoadBitmaps(738, 739, 740, 741);
    volumeSlider_.SizeToBitmaps();
    positionSlider_.MoveWindow(61, 64, 382, 29);
    positionSlider_.LoadBitmaps(738, 739, 740, 737);
    positionSlider_.SizeToBitmaps();
    // STM_SETIMAGE hands over no ownership: labels_ keeps the bitmaps, which must outlast the
    // controls that show them.
    for (int i = 0; i < 4; ++i)
        labelStatics_[i].SendMessage(STM_SETIMAGE, IMAGE_BITMAP,
                                     reinterpret_cast<LPARAM>(static_cast<HBITMAP>(labels_[i])));
    ShowRepeatMode(0);
}

// Both a failed MCI command and the answer "false" bring up the message. The result is not passed
// on, so the window goes on opening either way.
void CPlayerDlg::CheckWaveAudio()
{
    char answer[256] = {};
    if (mciSendStringA("capability waveaudio can play", answer, sizeof answer, nullptr) != 0 ||
        std::string(answer) == "false")
        ShowMessage(kNoWaveAudioString, kPlayerCaptionString, MB_OK);
}

void CPlayerDlg::CreateTips()
{
    if (!tips_.Create(this))
        return;
    for (CFocusRadioButton& radio : sources_)
        tips_.AddTool(&radio);
    for (CSkinButton& button : buttons_)
        tips_.AddTool(&button);
    tips_.AddTool(&volumeSlider_);
    tips_.AddTool(&positionSlider_);
    tips_.AddTool(&timeDisplay_);
    tips_.AddTool(&labelStatics_[2]);
    tips_.Activate(TRUE);
}

// --- Painting ---

void CPlayerDlg::OnPaint()
{
    CPaintDC dc(this);
    kit::BlitBitmap(&dc, base_, 0, 0);
}

LRESULT CPlayerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Activated, the window keeps the focus itself, as on WM_SETFOCUS: no control shows its focus look
    // until the mouse is over it.
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        ::SetFocus(m_hWnd);
        // Returning here keeps the message from the default dialog handling, which would give the
        // focus back to the control that last had it.
        return 0;
    }
    // Windows sends this before a static control draws, with its DC in wParam and its handle in
    // lParam. The listed controls get the player's font, text colour and background brush; the
    // others keep the default look. The brush returned still belongs to background_, so it must
    // live as long as the window.
    if (message == WM_CTLCOLORSTATIC) {
        switch (::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))) {
        case kPlaylistText:
        case kTitleText:
        case kArtistText:
        case kNumberDisplay:
        case kTimeDisplay:
        case kRepeatPicture:
        case kNumberLabel: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetBkMode(dc, TRANSPARENT);
            if (font_.m_hObject)
                ::SelectObject(dc, font_.m_hObject);
            ::SetTextColor(dc, kPlayerTextColour);
            return reinterpret_cast<LRESULT>(background_.m_hObject);
        }
        default:
            break;
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// --- Display operations ---

void CPlayerDlg::SetDisplayText(int id, const char* text)
{
    CStaticBitmap* display = id == kNumberDisplay ? &numberDisplay_
                             : id == kTimeDisplay ? &timeDisplay_
                             : id == kSignDisplay ? &signDisplay_
                                                  : &stateDisplay_;
    if (display->m_hWnd)
        display->SetText(text);
}

// Returns at most 63 bytes, since the buffer also holds the terminator; longer text is cut.
std::string CPlayerDlg::TextOf(int id) const
{
    char text[64] = {};
    ::GetWindowTextA(::GetDlgItem(m_hWnd, id), text, sizeof text);
    return text;
}

CScrollText& CPlayerDlg::ScrollTextOf(int id)
{
    return id == kPlaylistText ? playlistText_ : id == kTitleText ? titleText_ : artistText_;
}

// Bit 0 controls kRecord and bit 2 controls kCheckOut; other bits are ignored. Flags of 5 enable
// both, flags of 2 disable both.
void CPlayerDlg::EnableToolButtons(unsigned flags)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, kRecord), (flags & 1) != 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, kCheckOut), (flags & 4) != 0);
}

// A state outside 0 to 3 uses row 0 of the table, and ShowPlayStateGlyph gives it the same glyph
// as states 0 and 1.
void CPlayerDlg::SetPlayButtons(int state, int moveFocus)
{
    const PlayButtonRow& row = kPlayButtonRows[state >= 0 && state <= 3 ? state : 0];
    ::EnableWindow(::GetDlgItem(m_hWnd, kStop), row.stop);
    ::EnableWindow(::GetDlgItem(m_hWnd, kPlay), row.play);
    ::EnableWindow(::GetDlgItem(m_hWnd, kPause), row.pause);
    ::EnableWindow(::GetDlgItem(m_hWnd, kOption), row.option);
    if (positionSlider_.m_hWnd)
        positionSlider_.EnableWindow(row.slider);
    // Play and pause trade places between states 2 and 3, and a disabled window takes no key
    // input, so the focus goes to the one now enabled. It moves just when this window is in the
    // foreground. State 0 enables neither, so the focus stays put.
    if (moveFocus) {
        HWND foreground = ::GetForegroundWindow();
        if (foreground == m_hWnd) {
            if (state == 1 || state == 3)
                ::SetFocus(::GetDlgItem(m_hWnd, kPlay));
            else if (state == 2)
                ::SetFocus(::GetDlgItem(m_hWnd, kPause));
        }
    }
    ShowPlayStateGlyph(state);
}

void CPlayerDlg::ShowPlayStateGlyph(int state)
{
    SetDisplayText(kStateDisplay, state == 2 ? ";" : state == 3 ? "=" : "<");
}

void CPlayerDlg::ShowRepeatMode(int mode)
{
    repeatPicture_ = mode >= 1 && mode <= 3 ? mode : 0;
    if (repeatStatic_.m_hWnd)
        repeatStatic_.SendMessage(STM_SETIMAGE, IMAGE_BITMAP,
                                  reinterpret_cast<LPARAM>(static_cast<HBITMAP>(repeatPictures_[repeatPicture_])));
}

// Locations are the values 1, 2 and 4, not consecutive indexes. Any other value, such as 0 or 3,
// unchecks all three.
void CPlayerDlg::ShowLocation(int location)
{
    sources_[0].SetCheck(location == 1);
    sources_[1].SetCheck(location == 2);
    sources_[2].SetCheck(location == 4);
}

// With enable at 0 the given state is ignored and state 0 applies, which turns off stop, play,
// pause and the slider. The focus is left where it is.
void CPlayerDlg::SetControlStates(int enable, int state, int location, unsigned toolFlags)
{
    for (int id : {kPrevious, kNext, kRepeat})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable != 0);
    SetPlayButtons(enable ? state : 0, 0);
    ShowLocation(location);
    EnableToolButtons(toolFlags);
}

void CPlayerDlg::ShowPlaylistName(const std::string& name, int scrollMode)
{
    if (playlistText_.m_hWnd)
        playlistText_.SetText(name.c_str(), kPlayerFontFace, kPlayerTextColour, kPlayerTextMinimum);
    // Set after the text, so that modes 0 and 1 rewind and redraw the new text.
    SetScrollMode(0, scrollMode);
}

void CPlayerDlg::ShowTrackTitle(const std::string& artist, const std::string& title, int scrollMode)
{
    if (artistText_.m_hWnd)
        artistText_.SetText(artist.c_str(), kPlayerFontFace, kPlayerTextColour, kPlayerTextMinimum);
    if (titleText_.m_hWnd)
        titleText_.SetText(title.c_str(), kPlayerFontFace, kPlayerTextColour, kPlayerTextMinimum);
    SetScrollMode(1, scrollMode);
}

// Puts back the current track's number and time if a temporary display is showing; otherwise it
// just stops the timer.
void CPlayerDlg::EndTemporaryDisplay()
{
    if (m_hWnd)
        KillTimer(TIMER_TEMP_DISPLAY);
    if (tempDisplay_ == 0)
        return;
    // Must be cleared before the calls below: ShowTrackNumber and ShowPlayTime both call this
    // method again, and with the flag still set they would recurse without end.
    tempDisplay_ = 0;
    // Both displays come back as at the end of the 5 s: a caller that sets only one of them (a stop
    // while stopped sets the time) must not leave the other on the playlist's count or length.
    if (controller_ == nullptr)
        return;
    ShowTrackNumber(controller_->GetCurrentTrackNumber());
    ShowPlayTime(controller_->Position(), 0);
}

void CPlayerDlg::ShowTrackNumber(int number)
{
    // Ending the temporary display may write the current track's values, so it comes first and the
    // number given here overwrites them. ShowPlayTime does the same.
    EndTemporaryDisplay();
    char text[16];
    // A negative number shows as ">>>>". Others are cut to their last four digits, so 12 gives
    // "0012" and 12345 gives "2345".
    if (number < 0)
        std::snprintf(text, sizeof text, ">>>>");
    else
        std::snprintf(text, sizeof text, "%04d", number % 10000);
    SetDisplayText(kNumberDisplay, text);
}

void CPlayerDlg::ShowPlayTime(int milliseconds, int forceElapsed)
{
    EndTemporaryDisplay();
    CString time;
    const char* sign = "?";
    if (milliseconds == -1) {
        time = ">>:>>:>>";
    } else if (timeMode_ == 0 || forceElapsed) {
        FormatPlayTime(milliseconds, time, 2);
    } else {
        // Remaining time takes the track length from the slider's maximum, as set by
        // SetPositionRange. With a maximum of 200000 and a position of 50000, 150000 ms are
        // formatted and the sign becomes ">".
        const int length = positionSlider_.m_hWnd ? positionSlider_.GetRangeMax() : 0;
        FormatPlayTime(length - milliseconds, time, 2);
        sign = ">";
    }
    SetDisplayText(kTimeDisplay, time);
    SetDisplayText(kSignDisplay, sign);
}

// Shows a number and elapsed time for a while, until the timer or another display call ends it.
// The timer and the flag are set last because both Show calls go through EndTemporaryDisplay,
// which would stop the one and clear the other.
void CPlayerDlg::ShowTrackNumberAndTime(int number, int milliseconds)
{
    ShowTrackNumber(number);
    ShowPlayTime(milliseconds, 1);
    if (m_hWnd)
        SetTimer(TIMER_TEMP_DISPLAY, kTempDisplayMs);
    tempDisplay_ = 1;
}

// A negative volume disables the slider and both volume buttons. A later call with a volume moves
// the slider but does not enable them again.
void CPlayerDlg::ShowVolume(int volume)
{
    if (!volumeSlider_.m_hWnd)
        return;
    if (volume >= 0) {
        volumeSlider_.SetPos(volume);
        return;
    }
    volumeSlider_.EnableWindow(FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kVolumeDown), FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, kVolumeUp), FALSE);
}

void CPlayerDlg::SetVolumeRange(int maximum)
{
    if (volumeSlider_.m_hWnd)
        volumeSlider_.SetRange(0, maximum, TRUE);
}

// The maximum must be in milliseconds, as ShowPlayTime also reads it as the track length.
void CPlayerDlg::SetPositionRange(int maximum)
{
    if (positionSlider_.m_hWnd)
        positionSlider_.SetRange(0, maximum, TRUE);
}

bool CPlayerDlg::IsPauseEnabled() const
{
    return ::IsWindowEnabled(::GetDlgItem(m_hWnd, kPause)) != FALSE;
}

void CPlayerDlg::EnablePause(bool enable)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, kPause), enable);
}

void CPlayerDlg::ShowPosition(int milliseconds, int endDrag)
{
    // Moves of less than 100 ms are skipped, but 0 gets through so that a return to the start is
    // shown. After 5000, 5099 is ignored while 5100 and 4900 are taken.
    if (milliseconds != 0 && lastPosition_ - 100 < milliseconds && milliseconds < lastPosition_ + 100)
        return;
    lastPosition_ = milliseconds;
    if (!positionSlider_.m_hWnd)
        return;
    // Sent rather than posted, so the slider handles the button release before Dragging() is asked
    // below.
    if (endDrag)
        positionSlider_.SendMessage(WM_LBUTTONUP, 0, 0);
    // While the user drags, or while seekClick_ is set, the reported position must not pull the
    // slider away. PlayCurrent clears seekClick_.
    if (!positionSlider_.Dragging() && !seekClick_)
        positionSlider_.SetPos(milliseconds);
}

int CPlayerDlg::ShowMessage(UINT textId, UINT captionId, UINT type)
{
    // The playlist window, when there is one, is disabled while the box is up.
    const bool listEnabled = PlaylistWindowOpen() && playlist_->IsWindowEnabled();
    if (listEnabled)
        playlist_->EnableWindow(FALSE);
    PlayerServices& services = ThePlayerServices();
    const int answer = services.showMessage ? services.showMessage(m_hWnd, textId, captionId, type)
                                            : ShowMessageById(m_hWnd, textId, captionId, type);
    // The box runs its own message loop, so the playlist window may have closed meanwhile and is
    // looked up again. One that was already disabled beforehand stays disabled.
    if (listEnabled && PlaylistWindowOpen())
        playlist_->EnableWindow(TRUE);
    return answer;
}

void CPlayerDlg::PlayCurrent()
{
    seekClick_ = 0;
    controller_->Play();
}

// --- Scrolling lines ---

void CPlayerDlg::KillScrollTimer(int line)
{
    if (!m_hWnd)
        return;
    if (scrollModes_[line] == 1)
        KillTimer(static_cast<UINT_PTR>(2 * line + 1));
    else if (scrollModes_[line] == 2)
        KillTimer(static_cast<UINT_PTR>(2 * line + 2));
}

void CPlayerDlg::SetScrollMode(int line, int mode)
{
    if (line < 0 || line > 1)
        return;
    KillScrollTimer(line);
    switch (mode) {
    case 0:
        scrollModes_[line] = 0;
        break;
    case 1:
        scrollModes_[line] = 1;
        if (m_hWnd)
            SetTimer(static_cast<UINT_PTR>(2 * line + 1), kScrollStartMs);
        break;
    case 2:
        scrollModes_[line] = 2;
        if (m_hWnd)
            SetTimer(static_cast<UINT_PTR>(2 * line + 2), kScrollStepMs);
        // Leaves before the rewind below, so that scrolling carries on from where the text stands.
        return;
    default:
        return;
    }
    CScrollText* texts[2] = {line == 0 ? &playlistText_ : &titleText_, line == 0 ? nullptr : &artistText_};
    for (CScrollText* text : texts) {
        if (text == nullptr || !text->m_hWnd)
            continue;
        text->Rewind();
        text->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

// Ids 1 and 3 end a line's starting delay; ids 2 and 4 step its texts. In finishedMask_, bit 1 is
// the playlist name, 2 the title and 4 the artist. TIMER_TEMP_DISPLAY must differ from these four
// ids.
void CPlayerDlg::OnTimer(UINT_PTR id)
{
    CScrollText* texts[2] = {nullptr, nullptr};
    int bits[2] = {0, 0};
    int count = 0;
    if (id == 1) {
        finishedMask_ &= ~1;
        SetScrollMode(0, 2);
    } else if (id == 3) {
        finishedMask_ &= ~6;
        SetScrollMode(1, 2);
    } else if (id == 2) {
        texts[0] = &playlistText_;
        bits[0] = 1;
        count = 1;
    } else if (id == 4) {
        texts[0] = &titleText_;
        texts[1] = &artistText_;
        bits[0] = 2;
        bits[1] = 4;
        count = 2;
    }
    // A line that stands still counts as finished, or the scrolling texts would wait for it
    // forever.
    if (scrollModes_[0] == 0)
        finishedMask_ |= 1;
    if (scrollModes_[1] == 0)
        finishedMask_ |= 6;
    // Once all three are finished the next round starts for them together. If the playlist name
    // and title are done the mask is 3 and they wait; the artist adds 4, and the following timer
    // message clears the 7.
    if (finishedMask_ == 7)
        finishedMask_ = 0;
    for (int i = 0; i < count; ++i) {
        CScrollText& text = *texts[i];
        if (!text.m_hWnd)
            continue;
        if (scrollContinuously_) {
            if (finishedMask_ & bits[i])
                continue;
            const UINT rounds = text.m_rounds;
            // A text is done with its round when Step returns 0 or m_rounds has changed; it then
            // rests until the mask is cleared.
            if (text.Step(2) == 0 || text.m_rounds != rounds)
                finishedMask_ |= bits[i];
        } else if (text.m_rounds == 0) {
            text.Step(2);
        }
    }
    if (id == TIMER_TEMP_DISPLAY)
        EndTemporaryDisplay();
    CDialog::OnTimer(id);
}

// The start file is stored before creation, so it is already there when OnInitDialog runs. If
// creation fails the player object is deleted and the caller gets null; otherwise the caller owns
// the window.
std::unique_ptr<CWnd> CreatePlayerWindow(CWnd* tray, const std::string& startFile)
{
    auto player = std::make_unique<CPlayerDlg>();
    player->SetCommandLineFile(startFile);
    if (!player->CreatePlayer(tray))
        return nullptr;
    return player;
}

// Takes the plain CWnd that CreatePlayerWindow hands out; a window of another class is ignored.
void ApplyPlayerStartUpSettings(CWnd& player)
{
    if (auto* dialog = dynamic_cast<CPlayerDlg*>(&player))
        dialog->OnStartupSettings();
}
