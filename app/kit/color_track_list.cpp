/*
 * Shows tracks as numbered rows coloured by transfer state. Each row carries its CTrackItem in
 * lParam: InsertTrackRow stores it there, OnCustomDraw reads its state for the colours, and
 * OnDeleteItem frees it when the row goes. The list must therefore be destroyed while this class
 * still receives its own notifications.
 */
#include "app/kit/color_track_list.h"

#include "app/kit/list_colors.h"

BEGIN_MESSAGE_MAP(CColorTrackList, CEditableListCtrl)
ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnDeleteItem)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

namespace {
constexpr COLORREF kTrackListBlack = RGB(0, 0, 0);
}  // namespace

CString kit::RowNumberText(int index)
{
    CString text;
    text.Format("%3d", index + 1);
    return text;
}

// Waiting rows are grey and the title being transferred dark red: both read on the list's white and on a
// selected row's button face, where white text vanished and pure red fell short.
COLORREF kit::TransferRowText(int state, int column)
{
    // Tested before the column, so a row without an item is black in every cell.
    if (state < 0)
        return kTrackListBlack;
    if (column == 1) {
        if (state == CColorTrackList::kWaiting)
            return kit::kTransferWaitingText;
        if (state == CColorTrackList::kTransferring)
            return kit::kTransferringText;
    } else if (column == 0) {
        return state == CColorTrackList::kWaiting ? kit::kTransferWaitingText : kTrackListBlack;
    }
    // Reached by the title of a finished row (state 2, column 1) and by columns other than 0 and
    // 1.
    return CLR_DEFAULT;
}

// The rows' items go with the window while this object can still hear LVN_DELETEITEM.
CColorTrackList::~CColorTrackList()
{
    // The handle must still map to this object; otherwise its notifications would not arrive here.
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
    // Without a row no LVN_DELETEITEM will ever come for the item, so it is freed here. Callers
    // must not touch the item after -1.
    if (at < 0) {
        delete item;
        return -1;
    }
    const std::string title = item->GetDisplayTitle().empty() ? item->GetListTitle() : item->GetDisplayTitle();
    // Uses the returned index, which can differ from the requested one: asking for 10 in a list of
    // three rows appends at 3.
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
    // Each stage has to ask for the next: without this answer no row stage comes, and without the
    // row stage's answer no cell stage.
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
        const COLORREF text = kit::TransferRowText(item ? item->GetRowState() : -1, draw->iSubItem);
        // With CLR_DEFAULT, clrText stays as the control supplied it.
        if (text != CLR_DEFAULT)
            draw->clrText = text;
        break;
    }
    default:
        break;
    }
}
