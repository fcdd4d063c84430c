// The framework's wrappers of the kit's edits, combo boxes, trackbars, list views, headers, tool tips,
// progress bars, up-down controls and animations: each call is the control's message (see platform/README.md for what the controls do).
#pragma once

#include "platform/controls/common_controls.h"
#include "platform/mfc/window.h"

// Keeps no state of its own: text, selection and limit live in the control window, which must
// exist before these calls mean anything.
class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create("Edit", "", style, rect, parent, id); }
    // In Win32 terms a limit of 0, the default here, asks for the largest the control allows, not
    // for an empty edit.
    void LimitText(int bytes = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(bytes)); }
    // Positions count from 0, with end just past the last selected character; 0 and -1 select
    // everything.
    void SetSel(int start, int end, BOOL noScroll = FALSE)
    {
        SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
        // Setting the selection does not scroll by itself, so the caret is brought into view in a
        // second step unless the caller declines.
        if (!noScroll)
            SendMessage(EM_SCROLLCARET);
    }
    void GetSel(int& start, int& end) const
    {
        // The positions come back through pointers to 32-bit values, because the message's return
        // value packs them into 16 bits each.
        DWORD from = 0, to = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        start = static_cast<int>(from);
        end = static_cast<int>(to);
    }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly))); }
    // Replaces the selection, or inserts at the caret when nothing is selected. The 0 in wParam
    // means the change cannot be undone.
    void ReplaceSel(LPCSTR text) { SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)); }
};

// Items are addressed by index from 0. A failed call returns CB_ERR, which is -1, and the int
// results pass it on unchanged.
class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    // With no item selected this is -1, so check it before using it as an index.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // Passing -1 clears the selection, and the answer is then -1 as well although nothing failed.
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    int AddString(LPCSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    // Index -1 appends at the end. Unlike AddString, this does not sort the text into place, even
    // in a sorted list.
    int InsertString(int index, LPCSTR text)
    {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    // Returns the number of items left. Later items move down by one, so delete several from the
    // highest index to the lowest.
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    // Failure comes back as -1 turned unsigned, all bits set, and cannot be told from an item that
    // stores that value.
    DWORD_PTR GetItemData(int index) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index))); }
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    void* GetItemDataPtr(int index) const
    {
        const LRESULT data = SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index));
        // Failure is the pointer value -1, not null, since null may be what the item stores.
        // Callers must compare with -1 before following the pointer.
        return data == CB_ERR ? reinterpret_cast<void*>(-1) : reinterpret_cast<void*>(data);
    }
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    void GetLBText(int index, CString& text) const;
    // The search begins behind the item `after` and wraps round to the start; -1 searches from the
    // first item. The whole text must match, letter case aside.
    int FindStringExact(int after, LPCSTR text) const
    {
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
    }
    BOOL LimitText(int bytes) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(bytes))); }
};

// Position and range are kept by the trackbar window; set the range first, as the control holds
// the position within it.
class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(TRACKBAR_CLASSA, "", style, rect, parent, id); }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    void SetPos(int position) { SendMessage(TBM_SETPOS, TRUE, position); }
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE)
    {
        // The two limits go in separate messages so that each keeps its full width instead of 16
        // bits. The first does not redraw, so the bar is painted at most once, with both limits in
        // place.
        SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
        SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum);
    }
    int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
    int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
    int GetPageSize() const { return static_cast<int>(SendMessage(TBM_GETPAGESIZE)); }
    // Returns the page size that was in force before.
    int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
    void SetThumbLength(int length) { SendMessage(TBM_SETTHUMBLENGTH, static_cast<WPARAM>(length)); }
    // This and the channel rectangle are in the trackbar's client coordinates.
    void GetThumbRect(RECT* rect) const { SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(rect)); }
    void GetChannelRect(RECT* rect) const { SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(rect)); }
};

// Wraps a list's column header or a free-standing one; CListCtrl::GetHeaderCtrl hands out objects
// of this type.
class CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    BOOL GetItemRect(int index, RECT* rect) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    // The caller sets the item's mask first to say which fields to fill, and supplies the buffer
    // if it asks for text.
    BOOL GetItem(int index, HDITEMA* item) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
};

// Rows are addressed by index from 0 and columns by subitem, with subitem 0 the row's label.
// Indexes shift on insertion, deletion and sorting, so lasting references belong in the item data.
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(WC_LISTVIEWA, "", style, rect, parent, id); }
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    // Returns the index the item really got, which can differ from iItem in a sorted list, or -1
    // on failure. Use the result for the SetItemText calls that follow.
    int InsertItem(const LVITEMA* item) { return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(item))); }
    int InsertItem(int index, LPCSTR text);
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    int InsertColumn(int index, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    BOOL GetColumn(int index, LVCOLUMNA* column) const
    {
        return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(column)));
    }
    int GetColumnWidth(int index) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index))); }
    BOOL SetColumnWidth(int index, int width)
    {
        // The width travels in the low 16 bits of lParam: 120 is sent as 0x00000078, and the
        // special value -1 as 0x0000FFFF.
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), MAKELPARAM(static_cast<WORD>(width), 0)));
    }
    // The item is both input and output: mask, iItem and iSubItem choose what is read, and text
    // needs a buffer with its size.
    BOOL GetItem(LVITEMA* item) const { return static_cast<BOOL>(SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item))); }
    BOOL SetItemText(int index, int subItem, LPCSTR text);
    CString GetItemText(int index, int subItem) const;
    BOOL SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    // Returns just the state bits named in the mask; the others read as 0.
    UINT GetItemState(int index, UINT mask) const
    {
        return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), static_cast<LPARAM>(mask)));
    }
    // The check mark is kept as the item's state image, so this is meaningful on lists with the
    // check-box extended style.
    BOOL GetCheck(int index) const { return ListView_GetCheckState(m_hWnd, index); }
    BOOL SetCheck(int index, BOOL check = TRUE)
    {
        ListView_SetCheckState(m_hWnd, index, check);
        // The macro gives no result to pass on, so TRUE does not prove that the index existed.
        return TRUE;
    }
    BOOL GetItemRect(int index, RECT* rect, UINT code) const
    {
        // The message reads which part of the item is wanted from rect->left and then overwrites
        // the rectangle, so the code must be stored just before sending.
        rect->left = static_cast<LONG>(code);
        return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    // The caller fills in the point, in client coordinates. The answer is the item's index or -1,
    // and the structure's flags tell which part was hit.
    int HitTest(LVHITTESTINFO* info) const { return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
    // Works like HitTest but also fills iSubItem, which tells the column in report view.
    int SubItemHitTest(LVHITTESTINFO* info)
    {
        return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    // The amounts are distances relative to the present scroll position, not a target position.
    BOOL Scroll(SIZE size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy)); }
    // With partialOk TRUE an item that is already partly visible does not cause scrolling.
    BOOL EnsureVisible(int index, BOOL partialOk)
    {
        return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOk));
    }
    int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
    CHeaderCtrl* GetHeaderCtrl() const;
    HIMAGELIST GetImageList(int kind) const { return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind))); }
    HIMAGELIST SetImageList(HIMAGELIST list, int kind)
    {
        return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(kind), reinterpret_cast<LPARAM>(list)));
    }
    // The 0 in wParam means no mask, so the given style replaces the whole extended style. To add
    // one bit, combine it with GetExtendedStyle first. Returns the former style.
    DWORD SetExtendedStyle(DWORD style) { return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style))); }
    DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    // The callback receives the lParam values of two items, not their indexes, and data as its
    // third argument. Give items their data before sorting, or the callback has nothing to tell
    // them apart by.
    BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
    {
        return static_cast<BOOL>(SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
    }
    // The search starts behind `start`, which is itself left out, so -1 begins at the first item.
    // To walk the selection, pass each result back in until -1 is returned.
    int GetNextItem(int start, int flags) const
    {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(static_cast<WORD>(flags), 0)));
    }
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const
    {
        // Size and mask are filled in here, so whatever the caller put in those two fields is
        // overwritten.
        info->cbSize = sizeof *info;
        info->fMask = mask;
        return ::GetScrollInfo(m_hWnd, bar, info);
    }
    // Unlike GetScrollInfo, this leaves cbSize and fMask to the caller. The scroll position that
    // the system call returns is dropped.
    BOOL SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw = TRUE)
    {
        ::SetScrollInfo(m_hWnd, bar, info, redraw);
        return TRUE;
    }
    void ShowScrollBar(int bar, BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, bar, show); }
    // Owner-drawn lists draw here (the parent's WM_DRAWITEM comes back to the list).
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    // Claims WM_DRAWITEM for DrawItem and leaves other messages to CWnd.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    // Wrapper of a header no framework object owns; a plain CWnd from FromHandle is no CHeaderCtrl.
    mutable CHeaderCtrl header_;
};

// Create it first, then add tools. AddTool does not ask the control to subclass the tool's window,
// so mouse messages have to be passed in with RelayEvent.
class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    // A tool for a whole child window; its text comes back through TTN_NEEDTEXT when it is
    // LPSTR_TEXTCALLBACK.
    BOOL AddTool(CWnd* tool, LPCSTR text = LPSTR_TEXTCALLBACKA);
    // Meant to be called with messages before they are dispatched, for instance from a
    // PreTranslateMessage override.
    void RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    void Activate(BOOL active) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(active)); }
    int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
};

// The range, position and step live in the control; the calls that change the position return the
// one before the change.
class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(PROGRESS_CLASSA, "", style, rect, parent, id); }
    // Packs both limits into one lParam, lower in the low word, so they are limited to 16 bits;
    // SetRange32 takes full integers.
    void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper))); }
    void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    void GetRange(int& lower, int& upper) const
    {
        PBRANGE range{};
        // The return value carries just one limit, chosen by wParam, so both are read from the
        // structure instead.
        SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
        lower = range.iLow;
        upper = range.iHigh;
    }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
    // Moves by the given amount, independent of the step that SetStep stores for StepIt.
    int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    // Advances by the stored step; on passing the upper limit the bar starts again from the lower
    // one.
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

// An up-down control, often tied to a buddy window that shows its value. The short range and
// position calls carry 16 bits.
class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(UPDOWN_CLASSA, "", style, rect, parent, id); }
    // The upper limit goes in the low word, the reverse of the progress bar's message: 0 to 100 is
    // sent as 0x00000064. Swapping the words would turn the arrows' direction round.
    void SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(upper), static_cast<WORD>(lower))); }
    void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
    void GetRange(int& lower, int& upper) const
    {
        // The control writes straight into the caller's variables, and the 32-bit message is used
        // so that limits set by SetRange32 come back whole.
        SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    }
    // The low word is the position and the high word an error mark, which is dropped. The cast to
    // SHORT restores the sign: 0xFFFB becomes -5, not 65531.
    int GetPos() const { return static_cast<SHORT>(LOWORD(SendMessage(UDM_GETPOS))); }
    // Only the low 16 bits of the position are sent, so keep it within the range of a short.
    int SetPos(int position) { return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(position), 0))); }
    CWnd* SetBuddy(CWnd* buddy)
    {
        // A null buddy sends a null handle, which unties the present one. The result wraps the
        // former buddy's window, not the new one.
        return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
    }
    CWnd* GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
    // The array holds count entries, each pairing a number of seconds held down with a step, in
    // rising order of time.
    BOOL SetAccel(int count, UDACCEL* accel)
    {
        return static_cast<BOOL>(SendMessage(UDM_SETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)));
    }
    UINT GetAccel(int count, UDACCEL* accel) const
    {
        return static_cast<UINT>(SendMessage(UDM_GETACCEL, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(accel)));
    }
};

// Plays a frame clip in its own window: Open selects the clip, and Play, Seek and Stop act on the
// one that is open.
class CAnimateCtrl : public CWnd {
    DECLARE_DYNAMIC(CAnimateCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) { return CWnd::Create(ANIMATE_CLASSA, "", style, rect, parent, id); }
    // A frame strip of the program or a loaded resource library.
    BOOL Open(UINT id) { return static_cast<BOOL>(SendMessage(ACM_OPENA, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(id)))); }
    BOOL Open(LPCSTR name) { return static_cast<BOOL>(SendMessage(ACM_OPENA, 0, reinterpret_cast<LPARAM>(name))); }
    // The open message with a null name unloads the current clip; SendMessage's default arguments
    // supply that null.
    BOOL Close() { return static_cast<BOOL>(SendMessage(ACM_OPENA)); }
    // From frame `from` to frame `to` (0xFFFF: the last), `repeats` times (-1: until stopped).
    BOOL Play(UINT from, UINT to, UINT repeats)
    {
        // The first frame goes in the low word and the last in the high word, so a last frame of
        // -1 is cut to 0xFFFF.
        return static_cast<BOOL>(SendMessage(ACM_PLAY, repeats, MAKELPARAM(static_cast<WORD>(from), static_cast<WORD>(to))));
    }
    BOOL Stop() { return static_cast<BOOL>(SendMessage(ACM_STOP)); }
    // Playing one frame once, from itself to itself, shows that frame and stops there.
    BOOL Seek(UINT frame) { return Play(frame, frame, 1); }
};
