/*
 * Shows the window text as pictures: a byte minus 0x30 is the index into digits_, which has the
 * order of kNames. The text is kept nowhere but in the window, so SetText stores it there before
 * repainting and OnPaint reads it back. WidthOf has to match the advance in OnPaint, or the
 * repainted strip would start at the wrong place.
 */
#include "app/kit/static_bitmap.h"

#include "app/kit/skin_button.h"

namespace {

// Character codes fix the order: '>' is 0x3E and gives index 14, NUM_MINUS, while a real '-'
// (0x2D) is out of range and is not drawn.
constexpr const char* kNames[16] = {"NUM_0", "NUM_1", "NUM_2", "NUM_3", "NUM_4", "NUM_5", "NUM_6", "NUM_7",
                                    "NUM_8", "NUM_9", "KORON", "TXT_MODE_PLAY", "TXT_MODE_STOP", "TXT_MODE_PAUSE",
                                    "NUM_MINUS", "NUM_PLUS"};

bool Drawn(unsigned char c)
{
    return c >= 0x30 && c <= 0x3F;
}

}  // namespace

BEGIN_MESSAGE_MAP(CStaticBitmap, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CStaticBitmap::CStaticBitmap()
{
    for (int i = 0; i < 16; ++i)
        digits_[i].LoadBitmap(kNames[i]);
}

CStaticBitmap::~CStaticBitmap()
{
    for (CBitmap& digit : digits_)
        digit.DeleteObject();
}

int CStaticBitmap::WidthOf(unsigned char c)
{
    return Drawn(c) ? kit::BitmapSize(digits_[c - 0x30]).cx : 0;
}

void CStaticBitmap::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CString text;
    GetWindowText(text);
    int x = client.left;
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!Drawn(c))
            continue;
        CBitmap& digit = digits_[c - 0x30];
        if (!kit::BlitBitmap(&dc, digit, x, client.top))
            break;  // a bitmap that did not load ends the drawing
        x += kit::BitmapSize(digit).cx;
    }
}

void CStaticBitmap::SetText(CString text)
{
    CString current;
    GetWindowText(current);
    if (current == text)
        return;
    CRect changed;
    GetClientRect(&changed);
    // From "12:34" to "12:35" the strip starts after "12:3". It runs to the right edge, so
    // pictures left over from a longer text are covered too.
    for (int i = 0; i < current.GetLength() && i < text.GetLength() && current[i] == text[i]; ++i)
        changed.left += WidthOf(static_cast<unsigned char>(current[i]));
    SetWindowText(text);
    // The parent repaints its part first, because OnPaint draws the pictures without clearing what
    // was there.
    if (CWnd* parent = GetParent()) {
        CRect inParent = changed;
        MapWindowPoints(parent, &inParent);
        parent->InvalidateRect(&inParent, FALSE);
        parent->UpdateWindow();
    }
    InvalidateRect(&changed, FALSE);
    UpdateWindow();
}

void CStaticBitmap::Forward(UINT message, UINT flags, CPoint point)
{
    CWnd* parent = GetParent();
    if (!parent || !parent->IsWindow())
        return;
    MapWindowPoints(parent, &point, 1);
    // The casts keep the low 16 bits, so a negative coordinate survives as a signed word: -5
    // travels as 0xFFFB.
    parent->SendMessage(message, flags, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}

void CStaticBitmap::OnLButtonDown(UINT flags, CPoint point)
{
    Forward(WM_LBUTTONDOWN, flags, point);
}

void CStaticBitmap::OnRButtonDown(UINT flags, CPoint point)
{
    Forward(WM_RBUTTONDOWN, flags, point);
}
