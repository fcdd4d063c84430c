// The header of a list pane's list, painted with the pane's colours: each column a lavender face with a
// raised edge and black text; a double click on a divider does nothing.
#pragma once

#include "platform/mfc/afxwin.h"

class CSkinHeaderCtrl : public CHeaderCtrl {
public:
    CSkinHeaderCtrl() = default;

protected:
    void OnPaint();
    void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
