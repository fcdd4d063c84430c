// The skinned list of the playlist window: a container that takes over a list-view control of a dialog
// template and holds the owner-drawn list, a vertical and a horizontal owner-drawn scroll bar that show
// only while the content needs them. Every scroll or content change of the list comes here (the list's
// messages), and the pane lays out its children and copies the list's scroll state into the bars; a
// bar's step comes here too, is clamped and scrolls the list. The list's notifications reach the dialog
// as the pane's own.
#pragma once

#include "app/kit/owner_draw_list_ctrl.h"
#include "app/kit/owner_draw_scroll_bar.h"
#include "platform/mfc/afxwin.h"

class CListPane : public CWnd {
public:
    enum : int { kListId = 32769, kVerticalBarId = 32769, kHorizontalBarId = 32770 };
    enum : int { kNeedsVertical = 1, kNeedsHorizontal = 2 };

    CListPane();

    void CreateScrollBars();
    // Bit 0: the vertical bar is needed, bit 1: the horizontal one; `area` gets what is left for the list.
    int GetScrollNeeds(CRect* area = nullptr);
    virtual void DrawItem(LPDRAWITEMSTRUCT item);

    COwnerDrawListCtrl& List() { return list_; }
    COwnerDrawScrollBar& VerticalBar() { return vertical_; }
    COwnerDrawScrollBar& HorizontalBar() { return horizontal_; }
    bool VerticalShown() const { return verticalShown_ != 0; }
    bool HorizontalShown() const { return horizontalShown_ != 0; }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnListScrolled(WPARAM wParam, LPARAM lParam);
    LRESULT OnListItemsChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnListColumnsChanged(WPARAM wParam, LPARAM lParam);
    void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    void OnSize(UINT type, int width, int height);
    void OnPaint();
    void OnEnable(BOOL enable);
    BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

    COwnerDrawListCtrl list_;
    COwnerDrawScrollBar vertical_;
    COwnerDrawScrollBar horizontal_;
    int verticalShown_ = 0;
    int horizontalShown_ = 0;
    CBrush enabledBrush_;
    CBrush disabledBrush_;
    int verticalWidth_ = 0;
    int horizontalHeight_ = 0;

private:
    bool ShownVertical() const { return vertical_.m_hWnd && verticalShown_; }
    bool ShownHorizontal() const { return horizontal_.m_hWnd && horizontalShown_; }
    void PlaceList();
    void PlaceVerticalBar();
    void PlaceHorizontalBar();
    void LayOutChildren();
    HWND HeaderWindow();
    int ColumnsWidth();
    int RowHeight();
    void SetBarColors(COLORREF face, COLORREF light, COLORREF dark);
};
