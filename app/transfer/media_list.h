// The track list of the transfer dialogs with check boxes: a kind icon, the number, the title, the
// artist and the length per row, the title and artist either as shown (the names view) or as their
// readings. Each row owns a CTrackItem. The check-out dialog's library list and the check-in dialog's
// card list.
#pragma once

#include <array>

#include "app/kit/editable_list.h"
#include "app/model/track_item.h"

class CMediaList : public CEditableListCtrl {
public:
    enum Column { kCheckColumn = 0, kKindColumn, kNumberColumn, kTitleColumn, kArtistColumn, kLengthColumn };
    static constexpr int kKindImages = 7;

    CMediaList();
    ~CMediaList() override;

    // Sets the kind images as the list's small images; the list they replace.
    HIMAGELIST SetImageList();
    // A row for a new item of the track at `index`; the row, -1 when it could not be inserted.
    int AddRow(int index, ITrack* track);
    // Rewrites the title and artist cells of every row for the current view.
    void RefreshTexts();
    int NamesView() const { return namesView_; }
    void SetNamesView(int names) { namesView_ = names; }
    CTrackItem* ItemAt(int row) const;

protected:
    void OnDeleteItem(NMHDR* notify, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void WriteNames(int row, const CTrackItem& item);

    CImageList kinds_;
    std::array<CBitmap, kKindImages> kindBitmaps_;
    int namesView_ = 1;
};
