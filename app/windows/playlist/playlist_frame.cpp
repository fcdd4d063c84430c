// The playlist window's own frame: the bitmap title bar with its close button, dragging by the body,
// docking to the player when moved, the hand cursor, the tips, the keys and the close that keeps the
// column widths.
#include <cstring>

#include "app/windows/playlist/playlist_dialog.h"
#include "app/windows/playlist/playlist_ids.h"
#include "platform/controls/common_controls.h"

using namespace playlist;

namespace {

// The size of the szText array in NMTTDISPINFOA, its terminating null included.
constexpr size_t kPlaylistTipTextSize = 80;
// The buttons over which OnSetCursor shows the hand.
constexpr int kActionButtonIds[5] = {kDeleteButton, kCheckInButton, kMoveToPcButton, kDetailButton, kCloseButton};

}  // namespace

// Only the top edge moves, so the client area fills the window's full width below the title bar.
// With a bar 20 pixels high, a window at y 100 has its client area start at y 120.
void CPlaylistDlg::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params)
{
    params->rgrc[0].top += kit::BitmapSize(bar_).cy;
}

void CPlaylistDlg::DrawFrame()
{
    frame_.DrawFrame(this, bar_, barInactive_, frameActive_ != 0);
}

void CPlaylistDlg::OnNcPaint()
{
    DrawFrame();
}

// Default() is not called because the system would then paint its own caption over the bitmap bar.
// TRUE lets the change of activation go ahead.
BOOL CPlaylistDlg::OnNcActivate(BOOL active)
{
    frameActive_ = active ? 1 : 0;
    DrawFrame();
    return TRUE;
}

void CPlaylistDlg::OnPaint()
{
    // The panes are child windows drawn over the background.
    CPaintDC dc(this);
    kit::BlitBitmap(&dc, base_, 0, 0);
}

// frame_ expects coordinates relative to the window's corner, title bar included. Every place that
// is not a frame button counts as caption, which is what lets the body drag the window. HTCLIENT
// is not returned, so the client mouse handlers below run while the window holds the capture.
UINT CPlaylistDlg::HitTest(CPoint screen) const
{
    CRect window;
    GetWindowRect(&window);
    const UINT button = frame_.HitTest(CPoint(screen.x - window.left, screen.y - window.top));
    return button != 0 ? button : static_cast<UINT>(HTCAPTION);
}

LRESULT CPlaylistDlg::OnNcHitTest(CPoint point)
{
    return HitTest(point);
}

void CPlaylistDlg::OnNcLButtonDown(UINT hit, CPoint)
{
    if (frame_.Press(this, hit)) {
        DrawFrame();
        return;
    }
    // Reached when no frame button took the press; the default handling of a caption hit starts
    // the system's window move.
    Default();
}

void CPlaylistDlg::OnNcMouseMove(UINT hit, CPoint)
{
    if (frame_.Move(this, hit))
        DrawFrame();
    Default();
}

void CPlaylistDlg::OnNcLButtonUp(UINT hit, CPoint)
{
    const UINT released = frame_.Release(hit);
    if (released != 0)
        DrawFrame();
    // Posted, not sent, so that this handler has returned before OnClose destroys the window.
    if (released == HTCLOSE)
        PostMessage(WM_CLOSE);
}

// A captured mouse reports client messages even over the title bar. For the hover look the point
// is therefore turned into screen coordinates and tested again like a nonclient move. A drag of
// rows takes precedence and keeps client coordinates.
void CPlaylistDlg::OnMouseMove(UINT flags, CPoint point)
{
    if (dragging_) {
        DragTo(point);
        return;
    }
    if (frame_.AnyCaptured()) {
        ClientToScreen(&point);
        if (frame_.Move(this, HitTest(point)))
            DrawFrame();
    }
    CDialog::OnMouseMove(flags, point);
}

void CPlaylistDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // While the close box holds the mouse for its hover look, a press anywhere comes here.
    if (frame_.AnyCaptured()) {
        ClientToScreen(&point);
        OnNcLButtonDown(HitTest(point), point);
        return;
    }
    CDialog::OnLButtonDown(flags, point);
}

// A drag ends in Drop. Otherwise a press on a frame button ends here, because the capture turned
// its release into a client message: the capture is given up first, then the release is passed on
// with the hit code under the pointer, so WM_CLOSE is posted only when Release answers HTCLOSE.
void CPlaylistDlg::OnLButtonUp(UINT flags, CPoint point)
{
    if (dragging_) {
        Drop(point);
        return;
    }
    if (!frame_.AnyCaptured()) {
        CDialog::OnLButtonUp(flags, point);
        return;
    }
    frame_.DropCaptures();
    ReleaseCapture();
    ClientToScreen(&point);
    OnNcLButtonUp(HitTest(point), point);
}

BOOL CPlaylistDlg::OnSetCursor(CWnd* wnd, UINT hit, UINT message)
{
    if (dragging_) {
        ::SetCursor(dragCursor_);
        return TRUE;
    }
    if (IsWindowEnabled()) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        for (int id : kActionButtonIds) {
            HWND button = ::GetDlgItem(m_hWnd, id);
            RECT r{};
            // Several of these buttons lie on the same rectangle in the template, so a hidden or
            // disabled one must not bring up the hand.
            if (button == nullptr || !::IsWindowVisible(button) || !::IsWindowEnabled(button))
                continue;
            ::GetWindowRect(button, &r);
            if (::PtInRect(&r, cursor)) {
                ::SetCursor(handCursor_);
                return TRUE;
            }
        }
    }
    return CDialog::OnSetCursor(wnd, hit, message);
}

BOOL CPlaylistDlg::OnToolTipText(UINT, NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
    *result = 0;
    // Only with this flag is idFrom a window handle; without it the value is a plain id, and the
    // cast below would be wrong.
    if (!(info->uFlags & TTF_IDISHWND))
        return FALSE;
    const UINT tip = TipStringOf(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)));
    if (tip == 0)
        return FALSE;
    CString loaded;
    loaded.LoadString(tip);
    // strncpy writes no terminator when the text fills the count, so at most 79 bytes are copied
    // and the last byte is set by hand.
    std::strncpy(info->szText, loaded, kPlaylistTipTextSize - 1);
    info->szText[kPlaylistTipTextSize - 1] = '\0';
    return TRUE;
}

void CPlaylistDlg::OnMove(int x, int y)
{
    CDialog::OnMove(x, y);
    // Cleared before SnapToPlayer runs, so a dock from the former place does not outlast the move
    // unless that call sets it again.
    docked_ = 0;
    SnapToPlayer(0);
}

// The system uses the low four bits of the command itself, so they are masked off before
// comparing: 0xF063 becomes 0xF060, SC_CLOSE. The close box is not affected, as it posts WM_CLOSE
// directly.
void CPlaylistDlg::OnSysCommand(UINT command, LPARAM lParam)
{
    // Alt+F4 does not close the window; its close box and button do.
    if ((command & 0xFFF0) == SC_CLOSE)
        return;
    CDialog::OnSysCommand(command, lParam);
}

void CPlaylistDlg::OnClose()
{
    // Has to come before DestroyWindow, while the lists still exist and their column widths can be
    // read.
    SaveLayout();
    closed_ = 1;
    DestroyWindow();
}

// Windows sends WM_DESTROY to a parent before its children, so the panes still exist while the
// drag and the removal walk are ended.
void CPlaylistDlg::OnDestroy()
{
    if (dragging_)
        EndDrag();
    // A removal walk left half way (a card job still running) ends here, so that input, the busy
    // notice and the player's busy state do not stay as the walk had them.
    if (removal_.running) {
        removal_.rowToSelect = -10;
        FinishRemoval();
    }
    CDialog::OnDestroy();
}

// Keeps id, text and state of the popup opened last; each new popup replaces the list, and a null
// menu leaves it empty.
void CPlaylistDlg::OnInitMenuPopup(CMenu* menu, UINT, BOOL)
{
    lastMenu_.clear();
    if (menu == nullptr)
        return;
    for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
        CString text;
        menu->GetMenuString(i, text, MF_BYPOSITION);
        lastMenu_.push_back({menu->GetMenuItemID(static_cast<int>(i)), static_cast<const char*>(text),
                             menu->GetMenuState(i, MF_BYPOSITION)});
    }
}

// Sees keys meant for the child controls before they are dispatched. While a cell is being edited
// the shortcuts stand back, so that arrows and Delete reach the editor.
BOOL CPlaylistDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST)
        if (tips_.m_hWnd)
            tips_.RelayEvent(msg);
    const bool keyDown = msg->message == WM_KEYDOWN;
    const bool keyUp = msg->message == WM_KEYUP;
    if ((keyDown || keyUp) && !playlists_.Editing() && !tracks_.Editing()) {
        // VK_LEFT, VK_UP, VK_RIGHT and VK_DOWN are consecutive codes, so one range covers them.
        // The key-down is swallowed and the focus moves on release, which gives one step per press
        // even when the key repeats.
        if (keyDown && msg->wParam >= VK_LEFT && msg->wParam <= VK_DOWN)
            return TRUE;
        if (keyUp && msg->wParam >= VK_LEFT && msg->wParam <= VK_DOWN) {
            const bool previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
            if (HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), previous))
                ::SetFocus(next);
            return TRUE;
        }
        // Ctrl must still be down when the letter is released; letting go of Ctrl first sends no
        // command.
        if (keyUp && ::GetKeyState(VK_CONTROL) < 0) {
            static constexpr struct {
                WPARAM key;
                WPARAM command;
            } kKeys[] = {{'P', 0}, {'S', 1}, {'B', 2}, {'F', 3}};
            for (const auto& k : kKeys)
                if (msg->wParam == k.key) {
                    PostMessage(UM_KEY_COMMAND, k.command);
                    return TRUE;
                }
        }
        if (keyUp && msg->wParam == VK_DELETE) {
            OnDeleteButton();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}
