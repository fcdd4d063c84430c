// The check-out dialog's card list: the tracks of the chosen card playlist and, while a run goes on,
// the tracks being checked out, coloured by their transfer state as the transfer track list colours them.
#pragma once

#include "app/kit/color_track_list.h"

class CCardTrackList : public CColorTrackList {
public:
    // A row for a new item of the track; the row, -1 when it could not be inserted.
    int AddTrackRow(int index, ITrack* track, int state) { return InsertRow(index, new CTrackItem(track), state); }
    // A row owning the item, numbered index + 1, titled with its display name; the item's state is set.
    int InsertRow(int index, CTrackItem* item, int state) { return InsertTrackRow(index, item, state); }
    CTrackItem* ItemAt(int row) const
    {
        return row >= 0 && row < GetItemCount() ? reinterpret_cast<CTrackItem*>(GetItemData(row)) : nullptr;
    }
};
