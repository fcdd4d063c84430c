// The recording dialog's CD track list: a check box, the number, the title (or its reading) and the
// length per row; each row owns a CTrackItem with the disc's texts. Titles are edited in place; an edit
// is kept only when the dialog accepts the name.
#pragma once

#include "app/kit/editable_list.h"
#include "app/model/track_item.h"

struct CDDBTrackText;

class CRecordTrackList : public CEditableListCtrl {
public:
    enum Column { kCheckColumn = 0, kNumberColumn, kTitleColumn, kLengthColumn };

    ~CRecordTrackList() override;
    // A row at `index` for a new item of the CD track, titled from `texts` when given; the row or -1.
    int InsertCdRow(int index, ITrack* track, const CDDBTrackText* texts);
    // Rewrites the title column of every row, last to first, for the current view.
    void RefreshNames();
    // 1 titles, 0 readings.
    int View() const { return view_; }
    void SetView(int view) { view_ = view; }
    CTrackItem* ItemAt(int row) const;

protected:
    void OnEndLabelEdit(NMHDR* notify, LRESULT* result) override;
    void OnDeleteItem(NMHDR* notify, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void WriteName(int row, const CTrackItem& item);
    int view_ = 1;
};
