// The in-place editor of a list cell. It edits the cell's text, collects the phonetic reading of what
// the user types (typed single-byte characters and the input method's result readings), and ends when
// it loses the focus (Enter, Esc, a click elsewhere, scrolling the list or the wheel): it then sends
// the list's parent LVN_ENDLABELEDIT for the cell (a null text when Esc cancelled), destroys its window
// and deletes itself. Create it with new, as a child of the list.
#pragma once

#include "app/kit/reading_collector.h"
#include "platform/mfc/afxwin.h"

class CLabelEdit : public CEdit {
public:
    CLabelEdit(int row, int column, const CString& initialText);

    // Owners read it while they handle the end notification.
    CString GetCollectedReading() const { return m_collectedReading; }
    int GetRow() const { return m_row; }
    int GetColumn() const { return m_column; }

    BOOL PreTranslateMessage(MSG* msg) override;

    static constexpr UINT kControlId = 1172;
    static constexpr UINT_PTR kShowTimer = 1;
    static constexpr UINT kShowDelayMs = 300;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    int OnCreate(LPCREATESTRUCT create);
    void OnTimer(UINT_PTR id);
    void OnChar(UINT c, UINT repeat, UINT flags);
    void OnKillFocus(CWnd* next);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void WidenToText();

    kit::TypedReading m_typed;
    int m_row;
    int m_column;
    CString m_initialText;
    CString m_collectedReading;
    int m_cancelled = 0;
    bool m_ending = false;  // the end notice is on its way
};
