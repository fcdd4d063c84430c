#include "app/kit/color_track_list.h"

BEGIN_MESSAGE_MAP(CColorTrackList, CEditableListCtrl)
ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnDeleteItem)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
}  // namespace

CString kit::RowNumberText(int index)
{
    CString text;
    text.Format("%3d", index + 1);
    return text;
}

// The rows' items go with the window while this object can still hear LVN_DELETEITEM.
CColorTrackList::~CColorTrackList()
{
    if (m_hWnd && CWnd::FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

int CColorTrackList::AddTrack(int index, ITrack* track, int state)
{
    return InsertTrackRow(index, new CTrackItem(track), state);
}

int CColorTrackList::InsertTrackRow(int index, CTrackItem* item, int state)
{
    const CString number = kit::RowNumberText(index);
    LVITEMA row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = index;
    row.pszText = const_cast<LPSTR>(static_cast<LPCSTR>(number));
    row.lParam = reinterpret_cast<LPARAM>(item);
    const int at = InsertItem(&row);
    if (at < 0) {
        delete item;
        return -1;
    }
    const std::string title = item->GetDisplayTitle().empty() ? item->GetListTitle() : item->GetDisplayTitle();
    SetItemText(at, 1, title.c_str());
    item->SetRowState(state);
    return at;
}

void CColorTrackList::OnDeleteItem(NMHDR* notify, LRESULT* result)
{
    delete reinterpret_cast<CTrackItem*>(reinterpret_cast<NMLISTVIEW*>(notify)->lParam);
    *result = 0;
}

void CColorTrackList::OnCustomDraw(NMHDR* notify, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(notify);
    const int row = static_cast<int>(draw->nmcd.dwItemSpec);
    *result = CDRF_DODEFAULT;
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        *result = CDRF_NOTIFYITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT:
        if (GetItemState(row, LVIS_SELECTED))
            draw->clrTextBk = GetSysColor(COLOR_BTNFACE);
        *result = CDRF_NOTIFYSUBITEMDRAW;
        break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const auto* item = reinterpret_cast<const CTrackItem*>(GetItemData(row));
        if (!item) {
            draw->clrText = kBlack;
            break;
        }
        const int state = item->GetRowState();
        if (draw->iSubItem == 1) {
            if (state == kWaiting)
                draw->clrText = kWhite;
            else if (state == kTransferring)
                draw->clrText = kRed;
        } else if (draw->iSubItem == 0) {
            draw->clrText = state == kWaiting ? kWhite : kBlack;
        }
        break;
    }
    default:
        break;
    }
}
