// The report-view list inside a list pane: rows drawn by the program in the pane's colours, a skinned
// header, no system scroll bars and no border. Whatever scrolls it or changes its rows or columns is
// told to its parent (the pane) with the messages below, so that the pane can lay out its own bars. A
// click does not select: the list takes the focus and hands the button-down to its parent.
#pragma once

#include "app/kit/skin_header_ctrl.h"
#include "platform/mfc/afxwin.h"

// Sent to the list's parent (wParam 0, lParam 0): the list scrolled or its columns changed.
constexpr UINT UM_LIST_SCROLLED = WM_USER + 13;
// Sent to the list's parent: rows were inserted or deleted.
constexpr UINT UM_LIST_ITEMS_CHANGED = WM_USER + 14;
// Sent to a pane by its window after each column it inserted.
constexpr UINT UM_LIST_COLUMNS_CHANGED = WM_USER + 15;

class COwnerDrawListCtrl : public CListCtrl {
public:
    // Draw flags: row 0 in the highlight text colours; no rows drawn at all; column 0 shows the row's
    // small image and every cell is one vertically centred line.
    enum : int { kHighlightFirstRow = 1, kNoRows = 2, kImageRows = 4 };

    COwnerDrawListCtrl();

    int InsertItem(const LVITEMA* item);
    int InsertItem(int index, LPCSTR text);
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    BOOL Scroll(SIZE size);
    BOOL EnsureVisible(int index, BOOL partialOk);
    void DrawItem(LPDRAWITEMSTRUCT item) override;

    // Set once by the owner.
    void SetDrawFlags(int flags) { drawFlags_ = flags; }
    int GetDrawFlags() const { return drawFlags_; }
    CSkinHeaderCtrl& Header() { return header_; }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCT create);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
    void OnTimer(UINT_PTR id);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void SetUp();
    void NotifyParent(UINT message);
    bool AtEnd(int bar);
    // Tells the parent where the list now stands after it scrolled itself.
    void ReportPosition(UINT message);

    CSkinHeaderCtrl header_;
    CFont font_;
    int drawFlags_ = 0;
};
