// The report-view list and its header through their messages: insertion, sorting, hit testing, check
// boxes, the order of notifications, custom-draw colours, scroll information in rows and pixels, and
// column dragging.
#include "tests/platform/controls/control_fixture.h"

#include "platform/gdi/bitmap.h"

namespace {

using namespace controls_test;

// Helpers around a list of 300 by 200 pixels at (10, 10) in the parent, with id 40. Its columns
// cover x 0 to 99 and 100 to 179, and the tests take the header to be 18 pixels high; the fixed
// coordinates below rest on these numbers.
class ListView : public ControlTest {
protected:
    HWND MakeList(DWORD style = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, DWORD exStyle = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT)
    {
        HWND list = Create(WC_LISTVIEWA, style, 10, 10, 300, 200, 40);
        // A zero mask in wParam makes the message replace the whole set of extended styles, so
        // exStyle is exactly what the list ends up with.
        SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(exStyle));
        AddColumn(list, 0, "Title", 100);
        AddColumn(list, 1, "Artist", 80);
        Take();
        return list;
    }
    static void AddColumn(HWND list, int index, const char* text, int width)
    {
        // The text pointer is not const in the structure because the same structure serves
        // reading; inserting only reads it.
        LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM, 0, width, const_cast<char*>(text), 0, index};
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
    }
    // Returns the row the list really used, which can differ from the one asked for, as when the
    // index is past the end.
    static int Insert(HWND list, int at, const char* text, LPARAM param = 0)
    {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = const_cast<char*>(text);
        item.lParam = param;
        return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }
    static std::string Text(HWND list, int row, int column = 0)
    {
        // The buffer starts zeroed, so a row that gives no text reads as an empty string. Texts
        // are cut at 63 bytes.
        char buffer[64] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    static int RowHeight(HWND list)
    {
        // The message reads from the left field which rectangle is wanted, then overwrites all
        // four. Row 0 must exist; with no rows the height is not meaningful.
        RECT r{LVIR_BOUNDS, 0, 0, 0};
        SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
        return r.bottom - r.top;
    }
    static SCROLLINFO Info(HWND list, int bar)
    {
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(list, bar, &info);
        return info;
    }
};

// The list passes the two items' lParam values, not their row numbers. A negative result puts the
// first item earlier, so params 1, 3, 2 come out as 3, 2, 1.
int CALLBACK ByParamDescending(LPARAM a, LPARAM b, LPARAM)
{
    return a > b ? -1 : a < b ? 1 : 0;
}

// Rows are told apart by text and param: the inserts give b, then a b, then a c b, and sorting by
// falling param (3, 2, 1) gives c b a.
TEST_F(ListView, InsertSortAndDelete)
{
    HWND list = MakeList();
    EXPECT_EQ(Insert(list, 5, "b", 2), 0) << "an index past the end appends";
    EXPECT_EQ(Insert(list, 0, "a", 1), 0);
    EXPECT_EQ(Insert(list, 1, "c", 3), 1);
    EXPECT_EQ((std::vector<std::string>{Text(list, 0), Text(list, 1), Text(list, 2)}), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(SendMessageA(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(ByParamDescending)));
    EXPECT_EQ((std::vector<std::string>{Text(list, 0), Text(list, 1), Text(list, 2)}), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_TRUE(ListView_GetCheckState(list, 0) == FALSE) << "check boxes start unchecked";

    // Each insert asks for row 0, but the sorting style places rows by text instead, and the two
    // equal texts are both kept.
    HWND sorted = Create(WC_LISTVIEWA, LVS_REPORT | LVS_SORTASCENDING, 0, 220, 100, 100, 41);
    for (const char* text : {"m", "c", "x", "c"})
        Insert(sorted, 0, text);
    EXPECT_EQ((std::vector<std::string>{Text(sorted, 0), Text(sorted, 1), Text(sorted, 2), Text(sorted, 3)}),
              (std::vector<std::string>{"c", "c", "m", "x"}));

    Take();
    EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 1, 0));
    // Answering LVN_DELETEALLITEMS with nonzero would suppress the notices for single rows. The
    // four expected events are one for the row deleted alone, one for the whole clearing and one
    // for each of the two rows left.
    onNotify_ = [](NMHDR*) -> LRESULT { return 0; };
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    auto events = Take(WM_NOTIFY);
    ASSERT_EQ(events.size(), 4u) << Describe(events);
    EXPECT_EQ(events[0].code, LVN_DELETEITEM);
    EXPECT_EQ(events[1].code, LVN_DELETEALLITEMS);
    EXPECT_EQ(events[2].code, LVN_DELETEITEM) << "the parent answered 0: each row is announced";
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(ListView, HitTestFindsRowsCellsAndCheckBoxes)
{
    HWND list = MakeList();
    for (int i = 0; i < 3; ++i)
        Insert(list, i, "row");
    const int h = RowHeight(list);
    const int top = 18;  // below the header
    // The x values follow from the column widths: 5 falls on the check box, 50 on the first
    // column's label, 150 in the second column, and 250 lies beyond the columns' end at 180. The y
    // values count from below the header in row heights.
    struct Case {
        const char* what;
        POINT at;
        int item, subItem;
        UINT flags;
    } cases[] = {
        {"check box of row 0", {5, top + h / 2}, 0, 0, LVHT_ONITEMSTATEICON},
        {"label of row 0", {50, top + h / 2}, 0, 0, LVHT_ONITEMLABEL},
        {"second column of row 2", {150, top + 2 * h + 1}, 2, 1, LVHT_ONITEMLABEL},
        {"right of the columns", {250, top + 1}, -1, 0, LVHT_NOWHERE},
        {"below the rows", {50, top + 3 * h + 2}, -1, 0, LVHT_NOWHERE},
        {"over the header", {50, 5}, -1, 0, LVHT_ABOVE},
    };
    for (const Case& c : cases) {
        // The message returns the row and also fills in the sub-item and flags, so all three are
        // compared; a miss must return -1 with sub-item 0.
        LVHITTESTINFO info{c.at, 0, 0, 0};
        EXPECT_EQ(SendMessageA(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.item) << c.what;
        EXPECT_EQ(info.iSubItem, c.subItem) << c.what;
        EXPECT_EQ(info.flags, c.flags) << c.what;
    }
}

TEST_F(ListView, ClicksToggleChecksAndSelectInOrderThenClickOnRelease)
{
    HWND list = MakeList();
    for (int i = 0; i < 3; ++i)
        Insert(list, i, "row", 100 + i);
    const int h = RowHeight(list);
    LVITEMA select{};
    // Starting with row 0 selected and focused makes the press below also take that state away, so
    // both the losing and the gaining row appear in the notices.
    select.state = select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
    Take();

    Press(list, 5, 18 + h + h / 2);  // the check box of row 1
    // The check box lives in the state-image bits of the item state: image 1 is the empty box and
    // image 2 the ticked one. The notices therefore carry it together with the selection and focus
    // bits.
    const UINT unchecked = INDEXTOSTATEIMAGEMASK(1), checked = INDEXTOSTATEIMAGEMASK(2);
    const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
    // The order is part of the test: focus arrives, the box of row 1 is ticked, row 0 loses
    // selection and focus, then row 1 gains them. The last pair has the tick in its old state
    // because that change was already complete.
    std::vector<Event> expected{
        {WM_NOTIFY, NM_SETFOCUS, 40},
        {WM_NOTIFY, LVN_ITEMCHANGING, 40, 1, checked, unchecked},
        {WM_NOTIFY, LVN_ITEMCHANGED, 40, 1, checked, unchecked},
        {WM_NOTIFY, LVN_ITEMCHANGING, 40, 0, unchecked, unchecked | both},
        {WM_NOTIFY, LVN_ITEMCHANGED, 40, 0, unchecked, unchecked | both},
        {WM_NOTIFY, LVN_ITEMCHANGING, 40, 1, checked | both, checked},
        {WM_NOTIFY, LVN_ITEMCHANGED, 40, 1, checked | both, checked},
    };
    EXPECT_EQ(Take(), expected) << Describe(expected);
    Release(list, 5, 18 + h + h / 2);
    // The click is reported on release, and the state does not change again, so this is the only
    // event.
    EXPECT_EQ(Take(), (std::vector<Event>{{WM_NOTIFY, NM_CLICK, 40, 1}}));
    EXPECT_TRUE(ListView_GetCheckState(list, 1));

    // Space toggles the focused row back; a refusal in LVN_ITEMCHANGING keeps the state.
    Key(VK_SPACE);
    EXPECT_FALSE(ListView_GetCheckState(list, 1));
    // A nonzero answer to LVN_ITEMCHANGING forbids the change. The handler is removed afterwards,
    // since it would block every later selection as well.
    onNotify_ = [](NMHDR* header) -> LRESULT { return header->code == LVN_ITEMCHANGING; };
    Key(VK_SPACE);
    EXPECT_FALSE(ListView_GetCheckState(list, 1));
    onNotify_ = nullptr;

    // A drag from a row announces LVN_BEGINDRAG and no click.
    Take();
    // The press lands on the label of row 0, and a move of 10 pixels with the button held is
    // enough to count as a drag. An NM_CLICK on release would come after LVN_BEGINDRAG and so fail
    // the check of the last event.
    Press(list, 50, 18 + h / 2);
    Move(list, 50, 18 + h / 2 + 10);
    Release(list, 50, 18 + h / 2 + 10);
    auto events = Take(WM_NOTIFY);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, LVN_BEGINDRAG) << Describe(events);
    EXPECT_EQ(events.back().value, 0);

    // The second press of a double click anywhere on a row toggles its box, then NM_DBLCLK.
    const int y2 = 18 + 2 * h + h / 2;
    // Row 2 is pressed in its second column, away from the box. This first click selects and
    // focuses the row, which is why the second press reports only the toggle and the double click.
    Press(list, 150, y2);
    Release(list, 150, y2);
    EXPECT_FALSE(ListView_GetCheckState(list, 2)) << "a single click beside the box";
    Take();
    // The manual clock has not moved since the first press and the point is the same, so this
    // press makes a double click. It acts on the press, before any release.
    Press(list, 150, y2);
    events = Take(WM_NOTIFY);
    EXPECT_TRUE(ListView_GetCheckState(list, 2));
    ASSERT_EQ(events.size(), 3u) << Describe(events);
    EXPECT_EQ(events[0].code, LVN_ITEMCHANGING);
    EXPECT_EQ(events[1].code, LVN_ITEMCHANGED);
    EXPECT_EQ(events[2].code, NM_DBLCLK);
    Release(list, 150, y2);
}

// Ranges in a multiple-selection list: Shift reaches from the selection mark (the last plain or Ctrl
// press, or plain key move) to the pressed row or the row a key moves to, Ctrl+Shift adds the range;
// each row whose state changes is notified. The mark follows its row when rows come and go.
TEST_F(ListView, ShiftSelectsTheRangeFromTheMark)
{
    // Without LVS_SINGLESEL the list allows several selected rows, and without check boxes a press
    // changes only selection and focus.
    HWND list = MakeList(LVS_REPORT | LVS_SHOWSELALWAYS, LVS_EX_FULLROWSELECT);
    for (int i = 0; i < 8; ++i)
        Insert(list, i, "row", 100 + i);
    const int h = RowHeight(list);
    auto selected = [&] {
        std::vector<int> rows;
        for (int row = 0; row < SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); ++row)
            if (SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED))
                rows.push_back(row);
        return rows;
    };
    enum Action { kClick, kKey, kDelete, kInsert };
    // Each step starts from the state the one before it left, so steps can't be reordered or
    // removed alone. A row is listed twice in notified when it changes twice: in the Shift click
    // on row 0, rows 3, 4 and 5 are deselected and 1 selected, then 5 loses the focus and 0 gains
    // selection and focus, giving 3, 4, 5, 1, 5, 0.
    struct Step {
        const char* what;
        Action action;
        int value;  // the row clicked, deleted or inserted at, or the key
        bool shift, control;
        std::vector<int> selected;
        int focus, mark;
        std::vector<int> notified;  // rows with LVN_ITEMCHANGED, in order
    } steps[] = {
        {"a plain click", kClick, 2, false, false, {2}, 2, 2, {2}},
        {"Shift down the list", kClick, 5, true, false, {2, 3, 4, 5}, 5, 2, {3, 4, 2, 5}},
        {"Shift up past the mark", kClick, 0, true, false, {0, 1, 2}, 0, 2, {3, 4, 5, 1, 5, 0}},
        {"Ctrl moves the mark", kClick, 6, false, true, {0, 1, 2, 6}, 6, 6, {0, 6}},
        {"Ctrl+Shift adds a range", kClick, 4, true, true, {0, 1, 2, 4, 5, 6}, 4, 6, {5, 6, 4}},
        {"Shift+Up reaches from the mark", kKey, VK_UP, true, false, {3, 4, 5, 6}, 3, 6, {0, 1, 2, 4, 3}},
        {"Shift+Home", kKey, VK_HOME, true, false, {0, 1, 2, 3, 4, 5, 6}, 0, 6, {1, 2, 3, 0}},
        {"Down alone selects one row and marks it", kKey, VK_DOWN, false, false, {1}, 1, 1, {0, 2, 3, 4, 5, 6, 0, 1}},
        {"Shift+End", kKey, VK_END, true, false, {1, 2, 3, 4, 5, 6, 7}, 7, 1, {2, 3, 4, 5, 6, 1, 7}},
        {"a delete above the mark moves it", kDelete, 0, false, false, {0, 1, 2, 3, 4, 5, 6}, 6, 0, {}},
        {"an insert above it moves it back", kInsert, 0, false, false, {1, 2, 3, 4, 5, 6, 7}, 7, 1, {}},
        {"Shift+click from the moved mark", kClick, 3, true, false, {1, 2, 3}, 3, 1, {4, 5, 6, 7, 7, 3}},
        {"deleting the marked row clears the mark", kDelete, 1, false, false, {1, 2}, 2, -1, {}},
        {"Shift with no mark takes the pressed row", kClick, 4, true, false, {4}, 4, 4, {1, 2, 2, 4}},
    };
    Take();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The modifiers go down before the action and up only after it, because the list must see
        // them held while it handles the press or key.
        if (step.shift)
            platform::input::Key(VK_SHIFT, true);
        if (step.control)
            platform::input::Key(VK_CONTROL, true);
        switch (step.action) {
        case kClick:
            // The point is the middle of the row only while the list is scrolled to the top.
            Click(list, 50, 18 + step.value * h + h / 2);
            // Far enough in time that the next press is no double click.
            platform::test::AdvanceClock(1000);
            break;
        case kKey: Key(static_cast<UINT>(step.value)); break;
        case kDelete: SendMessageA(list, LVM_DELETEITEM, static_cast<WPARAM>(step.value), 0); break;
        case kInsert: Insert(list, step.value, "new"); break;
        }
        if (step.control)
            platform::input::Key(VK_CONTROL, false);
        if (step.shift)
            platform::input::Key(VK_SHIFT, false);
        Pump();
        EXPECT_EQ(selected(), step.selected);
        // Searching from -1 starts before the first row, so row 0 can be found too.
        EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), step.focus);
        EXPECT_EQ(SendMessageA(list, LVM_GETSELECTIONMARK, 0, 0), step.mark);
        // Only completed changes are counted. Inserting and deleting rows send other notices, so
        // those steps expect an empty list even though the selected row numbers shift.
        std::vector<int> notified;
        for (const Event& event : Take(WM_NOTIFY))
            if (event.code == LVN_ITEMCHANGED)
                notified.push_back(event.value);
        EXPECT_EQ(notified, step.notified);
    }

    // The mark can be set; a single-selection list selects only the pressed row even with Shift.
    EXPECT_EQ(SendMessageA(list, LVM_SETSELECTIONMARK, 0, 0), 4);
    // Setting the mark returned the former one, 4, from the last step; the new one is read back
    // here.
    EXPECT_EQ(SendMessageA(list, LVM_GETSELECTIONMARK, 0, 0), 0);
    HWND single = Create(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL, 10, 220, 300, 120, 41);
    AddColumn(single, 0, "Title", 100);
    for (int i = 0; i < 4; ++i)
        Insert(single, i, "row");
    Click(single, 50, 18 + h / 2);
    // Keeps the next press from pairing with this one as a double click, whatever their distance.
    platform::test::AdvanceClock(1000);
    platform::input::Key(VK_SHIFT, true);
    Click(single, 50, 18 + 2 * h + h / 2);
    platform::input::Key(VK_SHIFT, false);
    Pump();
    // In a multiple-selection list the same clicks would take rows 0 to 2, three in all; here only
    // row 2 may remain.
    EXPECT_EQ(SendMessageA(single, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessageA(single, LVM_GETITEMSTATE, 2, LVIS_SELECTED), static_cast<LRESULT>(LVIS_SELECTED));
}

// The parent colours cells by answering the drawing stages, and the test reads the result from a
// picture of the parent window.
TEST_F(ListView, CustomDrawColoursARow)
{
    HWND list = MakeList(LVS_REPORT, 0);
    for (int i = 0; i < 3; ++i)
        Insert(list, i, "");
    // Each stage is reported only if the answer to the one before asked for it: the list's own
    // stage asks for rows, and row 1 asks for its cells. Dropping either answer would leave the
    // cell in column 1 without its red.
    onNotify_ = [](NMHDR* header) -> LRESULT {
        if (header->code != NM_CUSTOMDRAW)
            return 0;
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw->nmcd.dwItemSpec == 1) {
            draw->clrTextBk = RGB(0, 0, 255);
            return CDRF_NOTIFYSUBITEMDRAW;
        }
        // A cell's stage is the row stage combined with the sub-item flag, so comparing with
        // CDDS_ITEMPREPAINT alone would not match it.
        if (draw->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) && draw->iSubItem == 1)
            draw->clrTextBk = RGB(255, 0, 0);
        return CDRF_DODEFAULT;
    };
    InvalidateRect(list, nullptr, TRUE);
    Pump();
    platform::gdi::Bitmap shot;
    ASSERT_TRUE(platform::present::Snapshot(parent_, shot));
    const int h = RowHeight(list);
    // Converts a list position to the parent's picture: 10 for the list's place in each direction,
    // 18 for the header, then the middle of the row. Pixels read as 0xRRGGBB, while RGB() keeps
    // red in the low byte.
    auto at = [&](int x, int row) { return shot.At(10 + x, 10 + 18 + row * h + h / 2); };
    EXPECT_EQ(at(50, 1), 0x0000FFu) << "row 1, column 0: the row's colour";
    EXPECT_EQ(at(150, 1), 0xFF0000u) << "row 1, column 1: the cell's own colour";
    EXPECT_EQ(at(50, 0), 0xFFFFFFu) << "row 0 keeps the window colour";
}

// A sub-item's image draws at the left of its own cell with LVS_EX_SUBITEMIMAGES, on the highlighted
// row too (every other pixel in the highlight there), and not at all without the style.
TEST_F(ListView, SubItemImagesDrawInTheirOwnColumn)
{
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR, 1, 0);
    HBITMAP green = CreateCompatibleBitmap(nullptr, 16, 16);
    platform::gdi::Bitmap& pixels = *platform::gdi::PixelsOf(green);
    // One flat colour that the list doesn't otherwise draw lets the pixels of the image be counted
    // in the picture.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.Row(y)[x] = 0x00C000;
    ImageList_Add(images, green, nullptr);
    for (const bool style : {true, false}) {
        SCOPED_TRACE(style ? "with LVS_EX_SUBITEMIMAGES" : "without");
        HWND list = MakeList(LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                             LVS_EX_FULLROWSELECT | (style ? LVS_EX_SUBITEMIMAGES : 0));
        SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
        for (int row = 0; row < 2; ++row) {
            Insert(list, row, "row");
            LVITEMA image{};
            image.mask = LVIF_IMAGE;
            image.iItem = row;
            image.iSubItem = 1;
            image.iImage = 0;
            SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&image));
            // Preset to a wrong index, so a read that leaves the field alone can't pass as the
            // expected 0.
            image.iImage = 7;
            SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&image));
            EXPECT_EQ(image.iImage, 0) << "the sub-item's image";
            image.iSubItem = 0;
            SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&image));
            EXPECT_EQ(image.iImage, -1) << "the item keeps none";
        }
        SetFocus(list);
        // The press is in the second column, so row 0 gets selected only because full-row
        // selection is on. Row 1 stays plain for comparison.
        Click(list, 150, 18 + RowHeight(list) / 2);  // row 0, in the second column
        ASSERT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED), LVIS_SELECTED);
        InvalidateRect(list, nullptr, TRUE);
        Pump();
        platform::gdi::Bitmap shot;
        ASSERT_TRUE(platform::present::Snapshot(parent_, shot));
        for (int row = 0; row < 2; ++row) {
            // The message takes its request from the rectangle: left says which part is wanted and
            // top, here 1, the column.
            RECT cell{LVIR_BOUNDS, 1, 0, 0};
            SendMessageA(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
            int shown = 0;
            // Looks at the first 24 pixels of the cell, enough for the 16-pixel image and a small
            // margin before it.
            for (int y = cell.top; y < cell.bottom; ++y)
                for (int x = cell.left; x < cell.left + 24; ++x)
                    shown += (shot.At(10 + x, 10 + y) & 0xFFFFFF) == 0x00C000;
            if (style) {
                // The image has 16 x 16 = 256 pixels. The highlighted row replaces every other
                // one, leaving about 128, so 120 is asked there and 250 on the plain row.
                EXPECT_GE(shown, row == 0 ? 120 : 250) << "row " << row;
            } else {
                EXPECT_EQ(shown, 0) << "row " << row;
            }
        }
        DestroyWindow(list);
    }
    ImageList_Destroy(images);
    DeleteObject(green);
}

// The vertical bar counts rows and the horizontal one pixels. In both, nMax is the last position
// inclusive: 19 for 20 rows, 179 for 180 pixels.
TEST_F(ListView, ScrollInformationCountsRowsVerticallyAndPixelsAcross)
{
    HWND list = MakeList();
    for (int i = 0; i < 20; ++i)
        Insert(list, i, "row");
    const int h = RowHeight(list);
    // Whole rows that fit below the header; a partly visible row does not count. The check that
    // follows makes sure the 20 rows need scrolling at all.
    const int perPage = (200 - 18) / h;
    ASSERT_LT(perPage, 20);
    SCROLLINFO v = Info(list, SB_VERT);
    EXPECT_EQ(v.nMin, 0);
    EXPECT_EQ(v.nMax, 19);
    EXPECT_EQ(static_cast<int>(v.nPage), perPage);
    EXPECT_EQ(v.nPos, 0);
    EXPECT_EQ(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0), perPage);
    SCROLLINFO x = Info(list, SB_HORZ);
    EXPECT_EQ(x.nMax, 179) << "two columns of 100 and 80 pixels";
    EXPECT_EQ(x.nPage, 180u) << "a page wider than the columns is cut to them";

    EXPECT_TRUE(SendMessageA(list, LVM_ENSUREVISIBLE, 19, FALSE));
    // Row 19 becomes the last full row, so the top row is 20 less a page.
    EXPECT_EQ(Info(list, SB_VERT).nPos, 20 - perPage);
    EXPECT_EQ(SendMessageA(list, LVM_GETTOPINDEX, 0, 0), 20 - perPage);
    // The distance is given in pixels even vertically: two row heights up move the top from 20 -
    // perPage to 18 - perPage. The next call goes far past the start and must stop at 0.
    SendMessageA(list, LVM_SCROLL, 0, -2 * h);
    EXPECT_EQ(Info(list, SB_VERT).nPos, 18 - perPage) << "pixels become rows";
    SendMessageA(list, LVM_SCROLL, 0, -1000);
    EXPECT_EQ(Info(list, SB_VERT).nPos, 0);

    // Hidden bars leave their room to the rows and columns; the information stays.
    SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(400, 0));
    // The columns are now 100 + 400 = 500 pixels wide, more than the 284 left beside the vertical
    // bar, so a horizontal bar appears too.
    EXPECT_EQ(Info(list, SB_HORZ).nPage, 300u - 16u) << "the content width, less the vertical bar the list draws";
    EXPECT_LT(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0), perPage) << "the horizontal bar takes a row";
    ShowScrollBar(list, SB_BOTH, FALSE);
    x = Info(list, SB_HORZ);
    EXPECT_EQ(x.nPage, 300u);
    EXPECT_EQ(x.nMax, 499);
    SendMessageA(list, LVM_SCROLL, 150, 0);
    EXPECT_EQ(Info(list, SB_HORZ).nPos, 150);
    // From 150 this would reach 1150, but the position stops at 500 - 300 = 200, where the last
    // column ends at the right edge.
    SendMessageA(list, LVM_SCROLL, 1000, 0);
    EXPECT_EQ(Info(list, SB_HORZ).nPos, 200) << "at most total width less the page";
    EXPECT_EQ(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0), perPage) << "no horizontal bar takes rows";
}

TEST_F(ListView, DraggingAHeaderDividerResizesTheColumnWithNoticesInOrder)
{
    HWND list = MakeList();
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    // The divider sits at the first column's right edge, x = 100, and 9 is half the header's
    // height. Moving it 30 pixels makes the width 130.
    Press(header, 100, 9);
    Move(header, 130, 9);
    Release(header, 130, 9);
    // The header's id is 0, and the fourth value is the width in each notice: still 100 at the
    // start, 130 from the first move on. NM_RELEASEDCAPTURE has no width, so it keeps the default
    // 0.
    const std::vector<Event> expected{
        {WM_NOTIFY, HDN_BEGINTRACKA, 0, 100}, {WM_NOTIFY, HDN_TRACKA, 0, 130},     {WM_NOTIFY, HDN_ITEMCHANGINGA, 0, 130},
        {WM_NOTIFY, HDN_ITEMCHANGEDA, 0, 130}, {WM_NOTIFY, HDN_ENDTRACKA, 0, 130}, {WM_NOTIFY, NM_RELEASEDCAPTURE, 0, 0},
    };
    EXPECT_EQ(Take(WM_NOTIFY), expected);
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 130);
    // The new total is 130 + 80 = 210 pixels, so the last position is 209.
    EXPECT_EQ(Info(list, SB_HORZ).nMax, 209);

    // A refusal of the start leaves the width alone.
    onNotify_ = [](NMHDR* n) -> LRESULT { return n->code == HDN_BEGINTRACKA; };
    // The divider is now at 130, where the first drag left it. An accepted drag to 160 would have
    // widened the column to 160.
    Press(header, 130, 9);
    Move(header, 160, 9);
    Release(header, 160, 9);
    EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), 130);
}

}  // namespace
