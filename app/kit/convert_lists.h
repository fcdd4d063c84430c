// The two lists of the file conversion dialog: the source files, each row owning its own copy of the
// file's record (an accepted edit of the name cell becomes the record's title), and the tracks to make,
// one CTrackItem per file built from its record.
#pragma once

#include "app/cd/import_check/convert_file_info.h"
#include "app/kit/color_track_list.h"

class CConvertSourceList : public CEditableListCtrl {
public:
    static constexpr int kNameColumn = 2;

    ~CConvertSourceList() override;
    // The row owns a new copy of the record (replacing and deleting one it had).
    BOOL SetRowInfo(int row, const ConvertFileInfo* info);

protected:
    void OnEndLabelEdit(NMHDR* notify, LRESULT* result) override;
    void OnDeleteItem(NMHDR* notify, LRESULT* result);
    DECLARE_MESSAGE_MAP()
};

class CConvertDestList : public CColorTrackList {
public:
    // Inserts a row for a new CTrackItem made from the record, in state 0; the row index or -1.
    int AddFileRow(int index, const ConvertFileInfo* info);
};
