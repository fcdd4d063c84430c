// The lyrics pop-up: while a track with a "LYRICS" text plays, the text shows reflowed below the player,
// opening a second after a position notice and closing when playback ends, stops, pauses or fails. The
// close box and the player's minimise button only hide it until such an event. The player owns it; the
// controller attaches it to the core's events.
#pragma once

#include <memory>
#include <string>

#include "app/controller/window_interfaces.h"
#include "app/windows/popups/lyrics_layout.h"
#include "app/windows/popups/popup_listener.h"
#include "platform/mfc/afxwin.h"

inline constexpr UINT IDD_LYRICS = 149;

class CLyricsDlg;

class CLyricsListener final : public IEventListener {
public:
    explicit CLyricsListener(CLyricsDlg* popup) : popup_(popup) {}
    HRESULT OnEvent(int32_t id, void* record) override;

private:
    CLyricsDlg* popup_;
    int hasLyrics_ = 0;
};

class CLyricsDlg : public CDialog, public ILyricsWindow {
public:
    static constexpr UINT_PTR kShowTimer = 1;
    static constexpr UINT kShowDelayMs = 1000;
    static constexpr int kMargin = 10;

    // `owner` is the player: it answers UM_GET_PLAYER_RECT.
    explicit CLyricsDlg(CWnd* owner);
    ~CLyricsDlg() override;

    // ILyricsWindow
    HWND Handle() const override { return m_hWnd; }
    void SetController(CLibraryController* controller) override { controller_ = controller; }
    void AttachEventManager(IEventManager* events) override;
    void ListenEvents(int listen) override;
    IEventManager* EventManager() const { return listening_.Manager(); }

    // 1 when the current track has a non-empty "LYRICS" text (kept); 0 without a current track (the old
    // text kept) or without one.
    int LoadLyrics();
    // Creates the window hidden when it does not exist and shows it a second later.
    void ShowDelayed();
    // Reflows the lyrics and sizes the window to them.
    void Layout();
    // The player moved: the next opening asks it for the placement again.
    void MarkReposition() { reposition_ = 1; }
    bool Exists() const { return m_hWnd != nullptr; }
    bool ShowPending() const { return showPending_ != 0; }
    const std::string& Lyrics() const { return lyrics_; }
    const std::string& DisplayText() const { return displayText_; }
    const RECT& TextRect() const { return textRect_; }
    const RECT& RememberedRect() const { return windowRect_; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void SetFont(const char* face, COLORREF text, COLORREF background);

    CLibraryController* controller_ = nullptr;
    int reposition_ = 0;
    std::string lyrics_;
    std::string displayText_;
    CFont font_;
    std::string face_;
    COLORREF textColor_ = RGB(0, 0, 0);
    COLORREF backgroundColor_ = RGB(255, 255, 255);
    RECT textRect_{};
    RECT windowRect_{};
    int showPending_ = 0;
    CWnd* owner_;
    std::unique_ptr<CLyricsListener> listener_;
    PopupListening listening_;
};
