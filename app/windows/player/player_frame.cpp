// The player window's own frame: the bitmap title bar, its close, minimise and help buttons, dragging by
// the body, the hand cursor and the tips.
#include <cstring>

#include "app/controller/library_controller.h"
#include "app/shell/module_path.h"
#include "app/windows/player/player_dialog.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/player/player_template.h"
#include "app/windows/tray_window.h"
#include "platform/controls/common_controls.h"

using namespace player;

namespace {

constexpr UINT kHelpFileString = 58820;
// Length of the `szText` array in `NMTTDISPINFOA`, terminator included; the copy in
// `OnToolTipText` relies on the two matching.
constexpr size_t kTipTextSize = 80;

}  // namespace

// Only the top edge moves, by the height of the title bitmap, so the client area starts right
// under the bar and reaches the window's other three edges.
void CPlayerDlg::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params)
{
    params->rgrc[0].top += kit::BitmapSize(bar_).cy;
}

void CPlayerDlg::DrawFrame()
{
    frame_.DrawFrame(this, bar_, barInactive_, frameActive_ != 0);
}

void CPlayerDlg::OnNcPaint()
{
    DrawFrame();
}

// The base class is not called, because default handling would paint the system caption over the
// bitmap one. Returning TRUE lets the activation change go ahead.
BOOL CPlayerDlg::OnNcActivate(BOOL active)
{
    frameActive_ = active ? 1 : 0;
    DrawFrame();
    return TRUE;
}

// `frameActive_` is left alone here; the bar is drawn with the state `OnNcActivate` last stored.
void CPlayerDlg::OnActivateApp(BOOL, DWORD)
{
    DrawFrame();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Takes screen coordinates and makes them relative to the window's corner, not the client area,
// since the buttons lie in the title bar. With the window at (100, 50), the point (130, 60) is
// tested as (30, 10). Any point off the buttons counts as caption, which lets the system drag the
// window by its body.
UINT CPlayerDlg::HitTest(CPoint screen) const
{
    CRect window;
    GetWindowRect(&window);
    const UINT button = frame_.HitTest(CPoint(screen.x - window.left, screen.y - window.top));
    return button != 0 ? button : static_cast<UINT>(HTCAPTION);
}

LRESULT CPlayerDlg::OnNcHitTest(CPoint point)
{
    return HitTest(point);
}

void CPlayerDlg::OnNcLButtonDown(UINT hit, CPoint)
{
    if (frame_.Press(this, hit)) {
        DrawFrame();
        return;
    }
    // A press off the frame buttons goes to the system, which starts the window drag.
    Default();
}

void CPlayerDlg::OnNcMouseMove(UINT hit, CPoint)
{
    if (frame_.Move(this, hit))
        DrawFrame();
    Default();
}

void CPlayerDlg::OnMouseMove(UINT flags, CPoint point)
{
    // While a frame button is held, the mouse arrives as client messages, so the point must be
    // turned into screen coordinates before `HitTest`.
    if (frame_.AnyCaptured()) {
        ClientToScreen(&point);
            if (frame_.Move(this, HitTest(point)))
            DrawFrame();
    }
    CDialog::OnMouseMove(flags, point);
}

void CPlayerDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (!frame_.AnyCaptured()) {
        CDialog::OnLButtonUp(flags, point);
        return;
    }
    frame_.DropCaptures();
    ReleaseCapture();
    ClientToScreen(&point);
    OnNcLButtonUp(HitTest(point), point);
}

void CPlayerDlg::OnNcLButtonUp(UINT hit, CPoint)
{
    // 0 means no button was released; it equals none of the hit codes, so the call below then does
    // nothing.
    const UINT released = frame_.Release(hit);
    if (released != 0)
        DrawFrame();
    OnFrameButtonReleased(released);
}

void CPlayerDlg::OnFrameButtonReleased(UINT hit)
{
    if (hit == kHitClose) {
        SetFocus();
        // Posted, so the close runs after this mouse handler has returned.
        PostMessage(WM_CLOSE);
    } else if (hit == kHitMinimize) {
        // Without an owner the last answer stays as it was, but the playlist and pop-ups are still
        // hidden.
        if (CWnd* tray = GetOwner())
            lastMinimizeAnswer_ = static_cast<int>(tray->SendMessage(UM_TOGGLE_MINIMIZE));
        if (PlaylistWindowOpen())
            playlist_->Show(SW_HIDE);
        HidePopups();
    } else if (hit == kHitHelp) {
        CString name;
        name.LoadString(kHelpFileString);
        const std::string file = shell::ModuleFolder() + static_cast<const char*>(name);
        // Calling an empty `std::function` would throw, so an unset service is skipped.
        if (ThePlayerServices().showHelp)
            ThePlayerServices().showHelp(m_hWnd, file);
    }
}

void CPlayerDlg::OnLButtonDown(UINT flags, CPoint point)
{
    if (frame_.AnyCaptured()) {
        ClientToScreen(&point);
        OnNcLButtonDown(HitTest(point), point);
        return;
    }
    CRect time;
    timeDisplay_.GetWindowRect(&time);
    ScreenToClient(&time);
    // A click on the time flips its mode and redraws it at once from the slider's position. It is
    // ignored while the temporary count-and-length display occupies the digits.
    if (time.PtInRect(point) && !tempDisplay_) {
        timeMode_ = timeMode_ == 0 ? 1 : 0;
        ShowPlayTime(positionSlider_.GetPos(), 0);
    }
    CDialog::OnLButtonDown(flags, point);
}

bool CPlayerDlg::PointInControl(int id, CPoint screen) const
{
    HWND control = ::GetDlgItem(m_hWnd, id);
    if (control == nullptr)
        return false;
    RECT r{};
    ::GetWindowRect(control, &r);
    // `PtInRect` leaves out the right and bottom edges: a control from x 10 to 50 covers 10 to 49.
    return ::PtInRect(&r, screen) != FALSE;
}

BOOL CPlayerDlg::OnSetCursor(CWnd* wnd, UINT hit, UINT message)
{
    if (IsWindowEnabled()) {
        // `WM_SETCURSOR` carries no coordinates, so the position is asked for.
        POINT cursor{};
        ::GetCursorPos(&cursor);
        const CPoint at(cursor);
        // The artist label gets the hand only while a link is active; sliders, radios and buttons
        // below must be enabled.
        bool hand = (linkActive_ && PointInControl(kArtistLabel, at)) || PointInControl(kTimeDisplay, at);
        for (int id : {kVolumeSlider, kPositionSlider})
            hand = hand || (::IsWindowEnabled(::GetDlgItem(m_hWnd, id)) && PointInControl(id, at));
        for (const RadioPlace& r : kRadios)
            hand = hand || (::IsWindowEnabled(::GetDlgItem(m_hWnd, r.id)) && PointInControl(r.id, at));
        for (const ButtonPlace& b : kButtons)
            hand = hand || (::IsWindowEnabled(::GetDlgItem(m_hWnd, b.id)) && PointInControl(b.id, at));
        if (hand) {
            ::SetCursor(handCursor_);
            // TRUE ends the handling; otherwise the default would set its own cursor again.
            return TRUE;
        }
    }
    return CDialog::OnSetCursor(wnd, hit, message);
}

UINT CPlayerDlg::TipStringOf(int controlId)
{
    for (const RadioPlace& r : kRadios)
        if (r.id == controlId)
            return r.tip;
    for (const ButtonPlace& b : kButtons)
        if (b.id == controlId)
            return b.tip;
    switch (controlId) {
    case kVolumeSlider:
        return 58788;
    case kPositionSlider:
        return 58782;
    case kTimeDisplay:
        return 58864;
    default:
        return 0;
    }
}

BOOL CPlayerDlg::OnToolTipText(UINT, NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    *result = 0;
    // `idFrom` holds a window handle only when this flag is set; without it the cast below would
    // be wrong.
    if (!(info->uFlags & TTF_IDISHWND))
        return FALSE;
    const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
    std::string text;
    if (id == kArtistLabel) {
        if (!linkActive_)
            return FALSE;
        // Read anew at each request, so the tip follows the current track.
        text = CTrackItem(controller_->Model().GetCurrentTrack()).GetLinkUrl();
        if (text.empty())
            return FALSE;
    } else {
        const UINT tip = TipStringOf(id);
        if (tip == 0)
            return FALSE;
        CString loaded;
        loaded.LoadString(tip);
        text = static_cast<const char*>(loaded);
    }
    std::strncpy(info->szText, text.c_str(), kTipTextSize - 1);
    // `strncpy` writes no terminator when the text fills the count: a 100-character address is cut
    // to 79, and this line ends it.
    info->szText[kTipTextSize - 1] = '\0';
    return TRUE;
}
