// A list of tracks numbered "%3d" (column 0) with their titles (column 1), coloured by each row's
// transfer state: 0 waiting (grey), 1 being transferred (red title), 2 done (the list's colours).
// Each row owns its CTrackItem.
#pragma once

#include "app/kit/editable_list.h"
#include "app/model/track_item.h"

class CColorTrackList : public CEditableListCtrl {
public:
    enum TransferState { kWaiting = 0, kTransferring = 1, kDone = 2 };

    ~CColorTrackList() override;
    // A new item for the track, inserted as below; the row index, -1 when it could not be inserted.
    int AddTrack(int index, ITrack* track, int state);
    // Inserts a row owning the item (deleted with the row; also when the insertion fails).
    int InsertTrackRow(int index, CTrackItem* item, int state);

protected:
    void OnDeleteItem(NMHDR* notify, LRESULT* result);
    void OnCustomDraw(NMHDR* notify, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};

namespace kit {
// The row number text: index + 1, three characters wide.
CString RowNumberText(int index);
// The text colour of a cell of the transfer lists (this one and the card list) for the row's transfer
// state (-1: a row without an item), or CLR_DEFAULT where the list's own colours stay.
COLORREF TransferRowText(int state, int column);
}  // namespace kit
