// The report-view list with check boxes whose cells the user renames in place: a click on a cell of an
// already selected row opens a CLabelEdit over it (for the lists and columns that allow it), the edited
// text comes back through the reflected LVN_ENDLABELEDIT, and a click that changes a row's check box
// tells the dialog with the row-checked message of the list's control id. The keyboard cannot toggle
// check boxes: Space is kept from the list while no cell is being edited.
#pragma once

#include "platform/mfc/afxwin.h"

class CLabelEdit;

// Row-checked messages to the list's parent (wParam = row, lParam = 0), by the list's control id.
constexpr UINT UM_CHECKOUT_ROW_CHECKED = 0x473;
constexpr UINT UM_RECORD_ROW_CHECKED = 0x474;
constexpr UINT UM_CHECKIN_ROW_CHECKED = 0x475;
constexpr UINT UM_CONVERT_ROW_CHECKED = 0x479;
// A list asks its dialog whether an edited name may stay (wParam the CTrackItem holding it as its
// edited title, lParam nonzero for a title, 0 for a reading); 0 refuses after the dialog's message.
constexpr UINT UM_VALIDATE_NEW_NAME = 0x469;

class CEditableListCtrl : public CListCtrl {
public:
    // Control ids of the lists this class knows.
    static constexpr UINT kRecordListId = 1000;
    static constexpr UINT kCheckInListId = 1005;
    static constexpr UINT kCheckOutListId = 1018;
    static constexpr UINT kConvertListId = 1030;
    static constexpr UINT kEditableColumnsListId = 1072;
    static constexpr int kEditLimitBytes = 60;

    // The row under the point (-1 for none) and the column whose span, both ends included, holds x.
    int HitTestCell(CPoint point, int* column);
    // Opens the editor over the cell when the list allows editing it; always 0.
    int EditCell(int row, int column);
    BOOL PreTranslateMessage(MSG* msg) override;

    // The open editor calls this while its window is destroyed.
    void EditorClosed(CLabelEdit* editor);

    int m_editing = 0;              // 1 while an editor is open
    CLabelEdit* m_editor = nullptr;  // the open editor; it deletes itself

protected:
    // Stores the edited text in its cell (a null text leaves it). Reached through the reflected
    // LVN_ENDLABELEDIT that the editor sends the list's parent.
    virtual void OnEndLabelEdit(NMHDR* notify, LRESULT* result);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    void OnRButtonDown(UINT, CPoint) {}
    void OnRButtonUp(UINT, CPoint) {}
    void OnRButtonDblClk(UINT, CPoint) {}
    DECLARE_MESSAGE_MAP()

private:
    // Steps shared by the single and the double click; the single click may open an editor.
    void Click(CPoint point, bool mayEdit);
    bool CellEditable(int column) const;
    void SendRowChecked(int row);
};
