/*
 * Keeps the source files and the tracks to be made from them in two lists. A source row owns a
 * ConvertFileInfo in its item data, replaced by SetRowInfo, updated by an accepted name edit and
 * freed with the row. AddFileRow turns such a record into a CTrackItem and hands it to the base
 * list, which owns it from then on.
 */
#include "app/kit/convert_lists.h"

#include "app/model/track_item.h"
#include "app/shell/text_utilities.h"

BEGIN_MESSAGE_MAP(CConvertSourceList, CEditableListCtrl)
ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnDeleteItem)
END_MESSAGE_MAP()

// The rows' records go with the window while this object can still hear LVN_DELETEITEM.
CConvertSourceList::~CConvertSourceList()
{
    if (m_hWnd && CWnd::FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

BOOL CConvertSourceList::SetRowInfo(int row, const ConvertFileInfo* info)
{
    if (!info || row < 0 || row >= GetItemCount())
        return FALSE;
    auto* previous = reinterpret_cast<ConvertFileInfo*>(GetItemData(row));
    // Copied before the old record is deleted, so info may even be the row's own record. If
    // storing fails, the row keeps its old record.
    auto* copy = new ConvertFileInfo(*info);
    if (!SetItemData(row, reinterpret_cast<DWORD_PTR>(copy))) {
        delete copy;
        return FALSE;
    }
    delete previous;
    return TRUE;
}

void CConvertSourceList::OnEndLabelEdit(NMHDR* notify, LRESULT* result)
{
    const auto* edit = reinterpret_cast<NMLVDISPINFOA*>(notify);
    *result = 0;
    // Cleared ahead of the early returns, so that a cancelled or refused edit also ends the
    // editing state.
    m_editing = 0;
    const int row = edit->item.iItem;
    auto* info = row >= 0 && row < GetItemCount() ? reinterpret_cast<ConvertFileInfo*>(GetItemData(row)) : nullptr;
    if (edit->item.pszText == nullptr || info == nullptr)
        return;
    // Other columns change only the shown text; the record is not updated.
    if (edit->item.iSubItem != kNameColumn) {
        SetItemText(row, edit->item.iSubItem, edit->item.pszText);
        return;
    }
    // The dialog holds the library's one title rule; it sees the name as a track item's edited title.
    CTrackItem probe;
    probe.SetEditedTitle(edit->item.pszText, true);
    CWnd* parent = GetParent();
    // SendMessage returns only after the dialog has answered, so the probe can live on the stack.
    // An answer of 0 leaves both the cell and the record with the old name.
    if (parent == nullptr || parent->SendMessage(UM_VALIDATE_NEW_NAME, reinterpret_cast<WPARAM>(&probe), 1) == 0)
        return;
    SetItemText(row, kNameColumn, edit->item.pszText);
    info->title = edit->item.pszText;
    info->titleEdited = 1;
}

void CConvertSourceList::OnDeleteItem(NMHDR* notify, LRESULT* result)
{
    delete reinterpret_cast<ConvertFileInfo*>(reinterpret_cast<NMLISTVIEW*>(notify)->lParam);
    *result = 0;
}

int CConvertDestList::AddFileRow(int index, const ConvertFileInfo* info)
{
    if (!info)
        return -1;
    auto* item = new CTrackItem();
    // A single-byte text is its own reading. Either way the title column shows the title.
    const bool titleIsReading = IsSingleByteText(info->title.c_str());
    // For a single-byte title the display title is left empty, and InsertTrackRow then falls back
    // to the list title set next.
    item->SetDisplayTitle(titleIsReading ? std::string() : info->title);
    if (titleIsReading)
        item->SetListTitle(info->title);
    const bool artistIsReading = IsSingleByteText(info->artist.c_str());
    item->SetDisplayArtist(artistIsReading ? std::string() : info->artist);
    if (artistIsReading)
        item->SetArtistReading(info->artist);
    item->SetSourcePath(info->path);
    item->SetWaveFormat(info->channels, info->bits, info->audioDataBytes, static_cast<uint32_t>(info->samplingRate));
    item->SetExtraValue(info->kind);
    // The item belongs to InsertTrackRow from here, which deletes it if the insertion fails.
    return InsertTrackRow(index, item, kWaiting);
}
