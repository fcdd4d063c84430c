/*
 * Paints the header itself, column by column and then the strip right of the last one. The font
 * and the brush are locals selected into the DC, so both are taken out again before they are
 * destroyed.
 */
#include "app/kit/skin_header_ctrl.h"

#include <cstring>

#include "app/kit/list_colors.h"

BEGIN_MESSAGE_MAP(CSkinHeaderCtrl, CHeaderCtrl)
ON_WM_PAINT()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void CSkinHeaderCtrl::OnPaint()
{
    CPaintDC dc(this);
    CFont font;
    CFont* oldFont = font.CreatePointFont(90, kit::kListFontFace, &dc) ? dc.SelectObject(&font)
                                                                        : static_cast<CFont*>(dc.SelectStockObject(SYSTEM_FONT));
    CBrush face(kit::kHeaderFace);
    CBrush* oldBrush = dc.SelectObject(&face);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    const int count = GetItemCount();
    int end = 0;
    for (int i = 0; i < count; ++i) {
        CRect item;
        GetItemRect(i, &item);
        end = item.right;
        item.right -= 1;
        dc.Rectangle(&item);
        dc.Draw3dRect(&item, RGB(255, 255, 255), kit::kHeaderShadow);
        char text[101] = {};
        HDITEMA info{};
        info.mask = HDI_TEXT | HDI_FORMAT;
        info.pszText = text;
        info.cchTextMax = sizeof text;
        GetItem(i, &info);
        item.top += 3;
        const CSize extent = dc.GetTextExtent(text, static_cast<int>(std::strlen(text)));
        // Right alignment holds just when the text fits: a 50-pixel caption in a 40-pixel column
        // is drawn from the left, so that its beginning stays visible.
        const bool alignRight = (info.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT && item.Width() >= extent.cx;
        dc.DrawText(text, -1, &item, alignRight ? DT_RIGHT : DT_LEFT);
    }
    CRect client;
    GetClientRect(&client);
    // PATCOPY fills with the selected face brush, so this must come before the old brush returns.
    // Without columns end is 0 and the whole client area is filled.
    if (client.right > end)
        dc.PatBlt(end, 0, client.right - end, client.Height(), PATCOPY);
    dc.SelectObject(oldBrush);
    if (oldFont)
        dc.SelectObject(oldFont);
}

// The base class is not called, so the control's own double-click action does not run.
void CSkinHeaderCtrl::OnLButtonDblClk(UINT, CPoint)
{
}
