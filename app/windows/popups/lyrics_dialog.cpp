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

BEGIN_MESSAGE_MAP(CLyricsDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CLyricsDlg::CLyricsDlg(CWnd* owner) : CDialog(IDD_LYRICS), owner_(owner)
{
    if (!platform::dialogs::FindDialogTemplate(MAKEINTRESOURCEA(IDD_LYRICS)))
        platform::dialogs::RegisterDialogTemplate(IDD_LYRICS, &LyricsTemplate());
}

CLyricsDlg::~CLyricsDlg()
{
    listening_.Listen(false);
    if (m_hWnd)
        DestroyWindow();
}

void CLyricsDlg::AttachEventManager(IEventManager* events)
{
    if (listening_.Manager() == nullptr && events != nullptr) {
        listener_ = std::make_unique<CLyricsListener>(this);
        listening_.Attach(events, listener_.get());
    }
    ListenEvents(1);
}

void CLyricsDlg::ListenEvents(int listen)
{
    listening_.Listen(listen != 0);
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
    TakeText(label);
    const std::string lyrics = TakeText(text);
    if (FAILED(result))
        return 0;
    lyrics_ = lyrics;
    return lyrics_.empty() ? 0 : 1;
}

void CLyricsDlg::ShowDelayed()
{
    if (showPending_)
        KillTimer(kShowTimer);
    if (!m_hWnd && !Create(IDD_LYRICS))
        return;
    ShowWindow(SW_HIDE);
    SetTimer(kShowTimer, kShowDelayMs);
    showPending_ = 1;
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
    const int clientWidth = width - frameWidth;
    CClientDC dc(this);
    CFont* old = font_.GetSafeHandle() ? dc.SelectObject(&font_) : nullptr;
    RECT measured{kMargin, kMargin, std::max(kMargin + 1, clientWidth - kMargin), kMargin};
    dc.DrawText(displayText_.c_str(), static_cast<int>(displayText_.size()), &measured, DT_CALCRECT | DT_WORDBREAK);
    if (old)
        dc.SelectObject(old);
    textRect_ = RECT{kMargin, kMargin, std::max<LONG>(measured.right, clientWidth - kMargin), measured.bottom};
    RECT client{windowRect_.left, windowRect_.top, windowRect_.left + clientWidth,
                windowRect_.top + (measured.bottom - measured.top) + 2 * kMargin};
    ::AdjustWindowRectEx(&client, static_cast<DWORD>(GetStyle()), FALSE, static_cast<DWORD>(GetExStyle()));
    windowRect_ = RECT{client.left, client.top, client.left + width, client.bottom};
    SetWindowPos(nullptr, windowRect_.left, windowRect_.top, width, windowRect_.bottom - windowRect_.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CLyricsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const bool empty = windowRect_.right <= windowRect_.left || windowRect_.bottom <= windowRect_.top;
    if ((empty || reposition_) && owner_ && owner_->m_hWnd) {
        reposition_ = 0;
        int place[2] = {0, 0};
        int width = 0;
        owner_->SendMessage(player::UM_GET_PLAYER_RECT, reinterpret_cast<WPARAM>(place), reinterpret_cast<LPARAM>(&width));
        windowRect_.left = place[0];
        windowRect_.top = place[1];
        windowRect_.right = place[0] + width;
    }
    SetWindowPos(nullptr, windowRect_.left, windowRect_.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void CLyricsDlg::OnOK()
{
    ShowWindow(SW_HIDE);
}

void CLyricsDlg::OnCancel()
{
    // The close box hides the window until the next end of playback destroys it.
    ShowWindow(SW_HIDE);
}

void CLyricsDlg::OnTimer(UINT_PTR id)
{
    if (id == kShowTimer) {
        Layout();
        ShowWindow(SW_SHOW);
        KillTimer(kShowTimer);
        showPending_ = 0;
    }
    Default();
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
    RECT rect = textRect_;
    dc.DrawText(displayText_.c_str(), static_cast<int>(displayText_.size()), &rect, DT_WORDBREAK);
    if (old)
        dc.SelectObject(old);
}

void CLyricsDlg::OnDestroy()
{
    CDialog::OnDestroy();
    const int width = windowRect_.right - windowRect_.left;
    RECT now;
    GetWindowRect(&now);
    windowRect_ = RECT{now.left, now.top, now.left + width, now.bottom};
    if (showPending_) {
        KillTimer(kShowTimer);
        showPending_ = 0;
    }
}
