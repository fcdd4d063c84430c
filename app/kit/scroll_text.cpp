/*
 * Draws a line of text once into an off-screen bitmap and then slides a view over it, so that a
 * timer step needs no text drawing. SetText stores the text and resets the position, Render builds
 * the memory DC, font and bitmap, Step moves offset_, and OnPaint combines the bitmap with the
 * background. Render and OnPaint both depend on colour_: it picks the fill colour in one and the
 * matching raster operation in the other.
 */
#include "app/kit/scroll_text.h"

#include <algorithm>

namespace {
// Points to pixels at the DC's vertical resolution, rounded.
int PointsToPixels(int points, int dpi)
{
    // Adding 36, half of 72, rounds to the nearest pixel: 9 points at 100 dpi give (900 + 36) / 72
    // = 13, where plain division gives 12.
    return (points * dpi + 36) / 72;
}
}  // namespace

BEGIN_MESSAGE_MAP(CScrollText, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CScrollText::~CScrollText()
{
    Release();
    m_background.DeleteObject();
}

void CScrollText::Release()
{
    if (!textDc_)
        return;
    // The old objects go back into the DC first, because GDI objects must not be deleted while
    // they are selected.
    if (oldFont_)
        textDc_->SelectObject(oldFont_);
    font_.DeleteObject();
    if (oldBitmap_)
        textDc_->SelectObject(oldBitmap_);
    textBitmap_.DeleteObject();
    delete textDc_;
    textDc_ = nullptr;
    oldFont_ = nullptr;
    oldBitmap_ = nullptr;
}

int CScrollText::SetText(CString text, CString faceName, COLORREF textColour, int minLength)
{
    text_ = text;
    face_ = faceName;
    colour_ = textColour;
    minLength_ = minLength;
    offset_ = 0;
    m_rounds = 0;
    // The window text too, so that whoever reads the control (tests, accessibility) sees what it shows.
    SetWindowText(text);
    Render();
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
    return 1;
}

int CScrollText::Step(UINT pixels)
{
    if (text_.GetLength() < minLength_)
        return 0;
    // With a text width of 100 and steps of 30 the offset runs 30, 60, 90, 100 and then 0; the
    // round is counted at that wrap, not on reaching 100.
    if (offset_ >= textWidth_) {
        offset_ = 0;
        ++m_rounds;
    } else {
        offset_ = std::min(offset_ + pixels, textWidth_);
    }
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
    return 1;
}

int CScrollText::Render()
{
    Release();
    CDC* window = GetDC();
    textDc_ = new CDC;
    textDc_->CreateCompatibleDC(window);
    font_.CreateFont(-PointsToPixels(9, window->GetDeviceCaps(LOGPIXELSY)), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face_);
    oldFont_ = textDc_->SelectObject(&font_);
    SIZE extent{};
    ::GetTextExtentPoint32A(textDc_->m_hDC, text_, text_.GetLength(), &extent);
    textWidth_ = static_cast<UINT>(extent.cx);
    CRect client;
    GetClientRect(&client);
    // A client width of blank follows the text, so the copy made at the largest offset still lies
    // inside the bitmap. It is made compatible with the window because a new memory DC is
    // monochrome.
    textBitmap_.CreateCompatibleBitmap(window, client.Width() + static_cast<int>(textWidth_), extent.cy);
    oldBitmap_ = textDc_->SelectObject(&textBitmap_);
    // Dark text goes on white and is ANDed onto the background; light text on black, ORed.
    CBrush fill;
    fill.CreateSolidBrush(colour_ == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    CBrush* oldBrush = textDc_->SelectObject(&fill);
    textDc_->PatBlt(0, 0, client.Width() + static_cast<int>(textWidth_), extent.cy, PATCOPY);
    textDc_->SelectObject(oldBrush);
    textDc_->SetBkMode(TRANSPARENT);
    textDc_->SetTextColor(colour_);
    textDc_->TextOut(0, 0, text_);
    ReleaseDC(window);
    return 1;
}

void CScrollText::OnPaint()
{
    // Constructed before the early return, since it validates the window; otherwise WM_PAINT would
    // keep coming.
    CPaintDC dc(this);
    if (!textDc_)
        return;
    CRect client;
    GetClientRect(&client);
    if (m_background.m_hObject) {
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        CBitmap* old = memory.SelectObject(&m_background);
        dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
    dc.BitBlt(0, 0, client.Width(), client.Height(), textDc_, static_cast<int>(offset_), 0, colour_ ? SRCPAINT : SRCAND);
}
