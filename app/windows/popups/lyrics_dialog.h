// The lyrics pop-up: while a track with a "LYRICS" text plays, the text shows reflowed below the player,
// opening a second after a position notice and closing when playback ends, stops, pauses or fails. The
// close box and the player's minimise button only hide it until such an event. The player owns it; the
// controller attaches it to the core's events.
#pragma once

#include <string>

#include "app/windows/popups/lyrics_layout.h"
#include "app/windows/popups/popup_dialog.h"

class CLyricsDlg : public CPopupDlg, public ILyricsWindow {
public:
    // `owner` is the player: it answers UM_GET_PLAYER_RECT.
    explicit CLyricsDlg(CWnd* owner);
    ~CLyricsDlg() override;

    // 1 when the current track has a non-empty "LYRICS" text (kept); 0 without a current track (the old
    // text kept) or without one.
    int LoadLyrics();
    // As the base's, with the lyrics' font chosen.
    void ShowDelayed();
    // Reflows the lyrics and sizes the window to them.
    void Layout();
    const std::string& Lyrics() const { return lyrics_; }
    const std::string& DisplayText() const { return displayText_; }
    const RECT& TextRect() const { return textRect_; }

protected:
    std::unique_ptr<PopupEventListener> MakeListener() override;
    void PlaceBesideOwner(RECT& remembered) override;
    void ShowNow() override;
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void SetFont(const char* face, COLORREF text, COLORREF background);

    std::string lyrics_;
    std::string displayText_;
    CFont font_;
    std::string face_;
    COLORREF textColor_ = RGB(0, 0, 0);
    COLORREF backgroundColor_ = RGB(255, 255, 255);
    RECT textRect_{};
};
