// One line of text over a skin bitmap, scrolled horizontally by the owner's timer: the text is drawn
// once into an off-screen bitmap whenever it changes; painting copies the background and the text
// bitmap from the current offset; the owner reads how many passes completed.
#pragma once

#include "platform/mfc/afxwin.h"

class CScrollText : public CWnd {
public:
    CScrollText() = default;
    ~CScrollText() override;
    int SetText(CString text, CString faceName, COLORREF textColour, int minLength);
    int Step(UINT pixels);
    int Render();
    // Back to the start of the text, no pass completed.
    void Rewind()
    {
        offset_ = 0;
        m_rounds = 0;
    }

    CBitmap m_background;  // the owner attaches the skin bitmap
    UINT m_rounds = 0;     // completed passes since the text was set
    UINT Offset() const { return offset_; }
    UINT TextWidth() const { return textWidth_; }

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    void Release();

    CString text_;
    CDC* textDc_ = nullptr;
    CBitmap textBitmap_;
    CBitmap* oldBitmap_ = nullptr;
    CFont font_;
    CFont* oldFont_ = nullptr;
    CString face_;
    COLORREF colour_ = 0;
    UINT textWidth_ = 0;
    UINT offset_ = 0;
    int minLength_ = 0;
};
