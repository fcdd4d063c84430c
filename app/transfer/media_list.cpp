/*
 * Fills a list control whose rows each own a CTrackItem, kept as a pointer in the row's item data.
 * AddRow creates the item and writes the cells, ItemAt reads the pointer back, and OnDeleteItem
 * frees it when the control reports the row's deletion. WriteNames chooses the title and artist
 * texts by namesView_ for both AddRow and RefreshTexts, so after SetNamesView the existing rows
 * keep their old texts until RefreshTexts is called.
 */
#include "app/transfer/media_list.h"

#include "app/kit/color_track_list.h"
#include "app/shell/text_utilities.h"

BEGIN_MESSAGE_MAP(CMediaList, CEditableListCtrl)
ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnDeleteItem)
END_MESSAGE_MAP()

namespace {
// Indexes 3 and 6 are kinds no track reports; they keep their places in the strip.
constexpr const char* kMediaListKindBitmaps[CMediaList::kKindImages] = {
    "IMAGE_PC_AAC", "IMAGE_PC_MP3", "IMAGE_NET_PAYED", "IMAGE_PC_AAC", "IMAGE_CDICON", "IMAGE_SD_NORMAL",
    "IMAGE_PC_AAC"};
}  // namespace

CMediaList::CMediaList()
{
    kinds_.Create(16, 16, ILC_COLOR, kKindImages, 0);
    // The images are added in array order, so a track's icon index is also its place in
    // kMediaListKindBitmaps.
    for (int i = 0; i < kKindImages; ++i) {
        kindBitmaps_[i].LoadBitmap(kMediaListKindBitmaps[i]);
        kinds_.Add(&kindBitmaps_[i], RGB(0, 0, 0));
    }
}

// The rows' items go with the window while this object can still hear LVN_DELETEITEM.
CMediaList::~CMediaList()
{
    if (m_hWnd && CWnd::FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

HIMAGELIST CMediaList::SetImageList()
{
    return CListCtrl::SetImageList(kinds_, LVSIL_SMALL);
}

CTrackItem* CMediaList::ItemAt(int row) const
{
    return row >= 0 && row < GetItemCount() ? reinterpret_cast<CTrackItem*>(GetItemData(row)) : nullptr;
}

void CMediaList::WriteNames(int row, const CTrackItem& item)
{
    if (namesView_) {
        // In the names view a track without a display title shows its list title, so the cell need
        // not stay blank.
        const std::string title = item.GetDisplayTitle().empty() ? item.GetListTitle() : item.GetDisplayTitle();
        SetItemText(row, kTitleColumn, title.c_str());
        SetItemText(row, kArtistColumn, item.GetDisplayArtist().c_str());
    } else {
        SetItemText(row, kTitleColumn, item.GetListTitle().c_str());
        SetItemText(row, kArtistColumn, item.GetArtistReading().c_str());
    }
}

int CMediaList::AddRow(int index, ITrack* track)
{
    auto* item = new CTrackItem(track);
    LVITEMA row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = index;
    row.pszText = const_cast<LPSTR>("");
    row.lParam = reinterpret_cast<LPARAM>(item);
    const int at = InsertItem(&row);
    // The row owns the item only once it is inserted; until then a failure must free it here.
    if (at < 0) {
        delete item;
        return -1;
    }
    LVITEMA icon{};
    icon.mask = LVIF_IMAGE | LVIF_TEXT;
    icon.iItem = at;
    icon.iSubItem = kKindColumn;
    icon.iImage = item->GetIconIndex();
    icon.pszText = const_cast<LPSTR>("");
    SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&icon));
    SetItemText(at, kNumberColumn, kit::RowNumberText(index));
    WriteNames(at, *item);
    CString length;
    FormatPlayTime(item->GetLength(), length, 1);
    SetItemText(at, kLengthColumn, length);
    item->SetRowState(0);
    return at;
}

void CMediaList::RefreshTexts()
{
    for (int row = GetItemCount() - 1; row >= 0; --row)
        if (const CTrackItem* item = ItemAt(row))
            WriteNames(row, *item);
}

void CMediaList::OnDeleteItem(NMHDR* notify, LRESULT* result)
{
    // The notification carries the row's item data in lParam, so the item is found without asking
    // the list for a row that is going away.
    delete reinterpret_cast<CTrackItem*>(reinterpret_cast<NMLISTVIEW*>(notify)->lParam);
    *result = 0;
}
