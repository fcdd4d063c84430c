/*
 * Fills and edits a report list whose rows each own a heap-allocated track item, kept in the row's
 * item data. Insertion hands the item to the row, and the delete notification frees it, whether
 * one row goes or the whole window is destroyed. The view flag decides which of an item's two
 * titles is drawn and which one an edit changes. An edit goes to the parent dialog for approval
 * before the row's text is rewritten.
 */
#include "app/cd/dialogs/record_track_list.h"

#include "app/cd/dialogs/record_names.h"
#include "app/cd/drive/cddb_track_text.h"
#include "app/kit/label_edit.h"
#include "app/shell/text_utilities.h"
#include "app/transfer/transfer_ids.h"

BEGIN_MESSAGE_MAP(CRecordTrackList, CEditableListCtrl)
ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnDeleteItem)
END_MESSAGE_MAP()

// The rows' items go with the window while this object can still hear LVN_DELETEITEM.
CRecordTrackList::~CRecordTrackList()
{
    // The window may be gone already, or its handle may belong to another object; it is destroyed
    // here only while this object is the one attached to it.
    if (m_hWnd && CWnd::FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

// A row out of range gives null. The pointer still belongs to the row and is valid only until that
// row is deleted.
CTrackItem* CRecordTrackList::ItemAt(int row) const
{
    return row >= 0 && row < GetItemCount() ? reinterpret_cast<CTrackItem*>(GetItemData(row)) : nullptr;
}

void CRecordTrackList::WriteName(int row, const CTrackItem& item)
{
    SetItemText(row, kTitleColumn, (view_ ? item.GetDisplayTitle() : item.GetListTitle()).c_str());
}

int CRecordTrackList::InsertCdRow(int index, ITrack* track, const CDDBTrackText* texts)
{
    auto* item = new CTrackItem(track);
    if (texts != nullptr) {
        item->SetDisplayTitle(texts->title);
        // An empty reading is not written, so it cannot wipe the list title the item already has.
        if (!texts->romanizedTitle.empty())
            item->SetListTitle(texts->romanizedTitle);
        item->SetDisplayArtist(texts->artist);
        if (!texts->romanizedArtist.empty())
            item->SetArtistReading(texts->romanizedArtist);
    }
    LVITEMA row{};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    row.iItem = index;
    row.pszText = const_cast<LPSTR>("");
    row.lParam = reinterpret_cast<LPARAM>(item);
    const int at = InsertItem(&row);
    // No row took the item, so no delete notification will come for it and it has to be freed
    // here.
    if (at < 0) {
        delete item;
        return -1;
    }
    CString number;
    // The number comes from the row the control returned, not from the requested index, which may
    // lie past the end. Row 0 shows as 1, padded to three places.
    number.Format("%3d", at + 1);
    SetItemText(at, kNumberColumn, number);
    WriteName(at, *item);
    CString length;
    FormatPlayTime(item->GetLength(), length, 1);
    SetItemText(at, kLengthColumn, length);
    return at;
}

// SetView only stores the flag, so this has to follow it before the rows show the other title.
void CRecordTrackList::RefreshNames()
{
    for (int row = GetItemCount() - 1; row >= 0; --row)
        if (const CTrackItem* item = ItemAt(row))
            WriteName(row, *item);
}

void CRecordTrackList::OnEndLabelEdit(NMHDR* notify, LRESULT* result)
{
    const auto* info = reinterpret_cast<NMLVDISPINFOA*>(notify);
    *result = 0;
    m_editing = 0;
    CTrackItem* item = ItemAt(info->item.iItem);
    // A null text means the edit was cancelled.
    if (info->item.pszText == nullptr || item == nullptr)
        return;
    const std::string text = info->item.pszText;
    // The new text goes into the item before the message is sent, because the dialog receives the
    // item itself, with the view as the second argument. An answer of 0, or no parent to ask,
    // leaves the row's text and both titles as they were.
    item->SetEditedTitle(text, true);
    CWnd* parent = GetParent();
    if (parent == nullptr ||
        parent->SendMessage(UM_VALIDATE_NEW_NAME, reinterpret_cast<WPARAM>(item), view_) == 0)
        return;
    if (info->item.iSubItem == kTitleColumn) {
        if (view_) {
            item->SetDisplayTitle(text);
            // In the title view, the reading gathered while typing is appended to the existing
            // list title. In the reading view the typed text replaces it.
            const std::string reading = m_editor ? m_editor->GetCollectedReading().Std() : std::string();
            // The reading may be cut at a byte limit only on a character's edge.
            item->SetListTitle(record::CutToBytes(item->GetListTitle() + reading, kEditLimitBytes));
        } else {
            item->SetListTitle(text);
        }
    }
    SetItemText(info->item.iItem, info->item.iSubItem, text.c_str());
}

void CRecordTrackList::OnDeleteItem(NMHDR* notify, LRESULT* result)
{
    const auto* info = reinterpret_cast<NMLISTVIEW*>(notify);
    // This is the one place where a row's item is freed; code that deletes rows must not delete
    // the item too.
    delete reinterpret_cast<CTrackItem*>(GetItemData(info->iItem));
    *result = 0;
}
