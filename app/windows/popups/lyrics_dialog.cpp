/*
 * Shows the current track's lyrics in a pop-up that takes its width from the player and its height
 * from the wrapped text. CLyricsListener turns the core's events into calls: a playing or track
 * change event loads the text, a later position event starts the delayed opening, and a stop,
 * pause, end or error destroys the window. ShowNow runs Layout, which reflows lyrics_ into
 * displayText_ and textRect_, and OnPaint draws from these two. The font must be set before Layout
 * measures with it.
 */
#include "app/windows/popups/lyrics_dialog.h"

#include "app/controller/library_controller.h"
#include "app/model/track_item.h"
#include "app/windows/player/player_ids.h"
#include "platform/dialogs/dialogs.h"
#include "platform/input/input.h"

namespace {

constexpr char kLyricsLabel[] = "LYRICS";
constexpr char kLyricsFace[] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
constexpr int kLyricsPointSize = 9;
constexpr UINT IDD_LYRICS = 149;
constexpr int kMargin = 10;  // around the text

const platform::dialogs::DialogTemplate& LyricsTemplate()
{
    static const platform::dialogs::DialogTemplate dialog = [] {
        platform::dialogs::DialogTemplate d;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        d.cx = 200;
        d.cy = 40;
        d.title = "Text";
        return d;
    }();
    return dialog;
}

// Follows the core's events for the pop-up.
class CLyricsListener final : public PopupListenerOf<CLyricsDlg> {
public:
    using PopupListenerOf::PopupListenerOf;
    HRESULT OnEvent(int32_t id, void* record) override;

private:
    int hasLyrics_ = 0;
};

}  // namespace

HRESULT CLyricsListener::OnEvent(int32_t id, void*)
{
    switch (id) {
    case kEventPlaying:
    case kEventTrackChanged:
        hasLyrics_ = popup_->LoadLyrics();
        break;
    case kEventTrackEnded:
    case kEventStopped:
    case kEventPaused:
    case kEventError:
        if (popup_->Exists())
            popup_->DestroyWindow();
        break;
    case kEventPosition:
        if (popup_->Exists()) {
            // An open window has its text read again at each position event and stays only while
            // there is some, so a change to a track without lyrics closes it at the next position
            // event.
            if (hasLyrics_) {
                hasLyrics_ = popup_->LoadLyrics();
                if (hasLyrics_ == 1)
                    break;
            }
            popup_->DestroyWindow();
        } else if (hasLyrics_ == 1) {
            popup_->ShowDelayed();
        }
        break;
    default:
        break;
    }
    return S_OK;
}

BEGIN_MESSAGE_MAP(CLyricsDlg, CPopupDlg)
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CLyricsDlg::CLyricsDlg(CWnd* owner) : CPopupDlg(IDD_LYRICS, LyricsTemplate(), owner) {}

CLyricsDlg::~CLyricsDlg()
{
    // Called here because a call made from the base's destructor would no longer reach this
    // class's overrides.
    Shutdown();
}

std::unique_ptr<PopupEventListener> CLyricsDlg::MakeListener()
{
    return std::make_unique<CLyricsListener>(this);
}

int CLyricsDlg::LoadLyrics()
{
    ITrack* track = controller_ ? controller_->Model().GetCurrentTrack() : nullptr;
    if (track == nullptr)
        return 0;
    lyrics_.clear();
    BSTR label = nullptr;
    BSTR text = nullptr;
    const HRESULT result = track->GetText(kLyricsLabel, &label, &text);
    // Both strings go through TakeText before the result is tested, so a failed call takes the
    // same path for whatever it handed out.
    TakeText(label);
    const std::string lyrics = TakeText(text);
    if (FAILED(result))
        return 0;
    lyrics_ = lyrics;
    return lyrics_.empty() ? 0 : 1;
}

void CLyricsDlg::ShowDelayed()
{
    if (CPopupDlg::ShowDelayed())
        SetFont(kLyricsFace, RGB(0, 0, 0), RGB(255, 255, 255));
}

void CLyricsDlg::SetFont(const char* face, COLORREF text, COLORREF background)
{
    if (!face || !face[0])
        return;
    face_ = face;
    textColor_ = text;
    backgroundColor_ = background;
    font_.DeleteObject();
    CClientDC dc(this);
    // Nine points at 96 dots per inch give 9 * 96 / 72 = 12, passed as -12: a negative height asks
    // for the character height, without the internal leading.
    const int height = -MulDiv(kLyricsPointSize, dc.GetDeviceCaps(LOGPIXELSY), 72);
    font_.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     DEFAULT_QUALITY, DEFAULT_PITCH, face_.c_str());
}

void CLyricsDlg::Layout()
{
    if (!m_hWnd || lyrics_.empty())
        return;
    const LyricsLayout layout = ReflowLyrics(lyrics_);
    displayText_ = layout.text;
    const int width = windowRect_.right - windowRect_.left;
    RECT adjusted{0, 0, width, 0};
    ::AdjustWindowRectEx(&adjusted, static_cast<DWORD>(GetStyle()), FALSE, static_cast<DWORD>(GetExStyle()));
    // The frame's share of the width; the text wraps within what is left of the player's width, and the
    // window takes the height the wrapped text needs, so that no line is cut off.
    const int frameWidth = (adjusted.right - adjusted.left) - width;
    // With a width of 300 and a frame taking 6, 294 is left and the text runs from 10 to 284.
    const int clientWidth = width - frameWidth;
    CClientDC dc(this);
    CFont* old = font_.GetSafeHandle() ? dc.SelectObject(&font_) : nullptr;
    RECT measured{kMargin, kMargin, std::max(kMargin + 1, clientWidth - kMargin), kMargin};
    dc.DrawText(displayText_.c_str(), static_cast<int>(displayText_.size()), &measured, DT_CALCRECT | DT_WORDBREAK);
    if (old)
        dc.SelectObject(old);
    // DT_CALCRECT can narrow the rectangle to the widest line. Keeping at least the full wrapping
    // width makes OnPaint break the lines where they were measured; otherwise the height might not
    // match.
    textRect_ = RECT{kMargin, kMargin, std::max<LONG>(measured.right, clientWidth - kMargin), measured.bottom};
    RECT client{windowRect_.left, windowRect_.top, windowRect_.left + clientWidth,
                windowRect_.top + (measured.bottom - measured.top) + 2 * kMargin};
    ::AdjustWindowRectEx(&client, static_cast<DWORD>(GetStyle()), FALSE, static_cast<DWORD>(GetExStyle()));
    windowRect_ = RECT{client.left, client.top, client.left + width, client.bottom};
    SetWindowPos(nullptr, windowRect_.left, windowRect_.top, width, windowRect_.bottom - windowRect_.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CLyricsDlg::PlaceBesideOwner(RECT& remembered)
{
    int place[2] = {0, 0};
    int width = 0;
    // SendMessage returns only when the player has answered, which is what lets it write through
    // pointers to these locals. The bottom is left alone, as Layout works out the height.
    owner_->SendMessage(player::UM_GET_PLAYER_RECT, reinterpret_cast<WPARAM>(place), reinterpret_cast<LPARAM>(&width));
    remembered.left = place[0];
    remembered.top = place[1];
    remembered.right = place[0] + width;
}

void CLyricsDlg::ShowNow()
{
    Layout();
    ShowWindow(SW_SHOW);
}

BOOL CLyricsDlg::OnEraseBkgnd(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, backgroundColor_);
    return TRUE;
}

void CLyricsDlg::OnPaint()
{
    CPaintDC dc(this);
    CFont* old = font_.GetSafeHandle() ? dc.SelectObject(&font_) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(textColor_);
    // Font, rectangle and wrapping flag have to stay the same as in Layout, or the drawn text no
    // longer fits the measured height.
    RECT rect = textRect_;
    dc.DrawText(displayText_.c_str(), static_cast<int>(displayText_.size()), &rect, DT_WORDBREAK);
    if (old)
        dc.SelectObject(old);
}

void CLyricsDlg::OnDestroy()
{
    CPopupDlg::OnDestroy();
    // The height follows the text; the width stays the one taken from the player.
    const int width = windowRect_.right - windowRect_.left;
    RECT now;
    // The window still exists while WM_DESTROY is handled, so its last position can be read and
    // kept in windowRect_.
    GetWindowRect(&now);
    windowRect_ = RECT{now.left, now.top, now.left + width, now.bottom};
}
