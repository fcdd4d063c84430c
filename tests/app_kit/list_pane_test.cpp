// The list pane: which bars show for which content, the hand-offs between the list and the bars (the
// list tells the pane, the pane copies its state into the bars; a bar's step is clamped by the pane and
// scrolls the list), the list's notifications as the pane's own, and the skinned drawing.
#include "app/kit/list_pane.h"

#include <algorithm>

#include "app/kit/list_colors.h"
#include "tests/app_kit/kit_fixture.h"

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace
// beside CRect; inside the unnamed namespace below, failures would not print readable corners.
void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace {

using namespace kit_test;

constexpr int kPaneId = 1003;
// The thickness of a scroll bar in pixels: a shown vertical bar takes this much from the list's
// width, a horizontal one from its height.
constexpr int kBar = 16;

// One WM_NOTIFY as the host got it. The fields are copied because the header behind lParam need
// not outlive the message.
struct Notice {
    UINT code;
    UINT_PTR id;
    HWND from;
    WPARAM wParam;
};

// A pane that records the button-down messages its list hands it.
class TestPane : public CListPane {
public:
    std::vector<UINT> buttons;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The message is recorded and still passed on, so the pane behaves as it would without the
        // recording.
        if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
            buttons.push_back(message);
        return CListPane::WindowProc(message, wParam, lParam);
    }
};

class ListPaneTest : public KitTest {
protected:
    void SetUp() override
    {
        // The base class comes first, since it creates the parent_ that the host window needs.
        KitTest::SetUp();
        static const bool registered = [] {
            WNDCLASSA c{};
            c.lpfnWndProc = HostProc;
            c.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
            c.lpszClassName = "ListPaneHost";
            return RegisterClassA(&c) != 0;
        }();
        ASSERT_TRUE(registered);
        host_ = CreateWindowExA(0, "ListPaneHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, parent_, nullptr, nullptr, nullptr);
        // The list is static and may still hold notices from the test before.
        notices_.clear();
    }

    // The pane takes over a list-view control of the host at (10, 10).
    void Make(int width, int height)
    {
        // The control starts as an ordinary list view with its own styles and id, as a dialog
        // would create it. SubclassWindow then turns this window into the pane, with the list as a
        // separate child inside it. Notices sent during the change are dropped, so tests see just
        // those of their own actions.
        HWND control = CreateWindowExA(WS_EX_CLIENTEDGE, WC_LISTVIEWA, "",
                                       WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 10, 10, width, height,
                                       host_, reinterpret_cast<HMENU>(static_cast<intptr_t>(kPaneId)), nullptr, nullptr);
        ASSERT_TRUE(pane_.SubclassWindow(control));
        Pump();
        notices_.clear();
    }
    COwnerDrawListCtrl& List() { return pane_.List(); }
    void AddColumns(std::initializer_list<int> widths, const char* heading = "")
    {
        // Counting the header's items first lets a second call append its columns after the
        // existing ones.
        int i = List().Header().GetItemCount();
        for (int width : widths) {
            List().InsertColumn(i++, heading, LVCFMT_LEFT, width);
            // The pane is told after each insertion, so its bars are worked out again for the new
            // total width.
            pane_.SendMessage(UM_LIST_COLUMNS_CHANGED);
        }
    }
    void AddRows(int count, const char* text = "row")
    {
        for (int i = 0; i < count; ++i)
            List().InsertItem(List().GetItemCount(), text);
    }
    // Measures row 0, so the list must hold at least one row when this is called.
    int RowHeight()
    {
        CRect row;
        List().GetItemRect(0, &row, LVIR_BOUNDS);
        return row.Height();
    }
    // Sizes the pane so that its list area (below the 18-pixel header) is this high.
    void SizeRows(int width, int rowsArea)
    {
        ::MoveWindow(pane_.m_hWnd, 10, 10, width, rowsArea + 21, TRUE);
    }
    // Gives the child's outer rectangle, borders included, in the pane's client coordinates, which
    // lets the list and the bars be compared directly.
    CRect InPane(CWnd& child)
    {
        CRect r;
        child.GetWindowRect(&r);
        pane_.ScreenToClient(&r);
        return r;
    }
    int Top() { return List().GetTopIndex(); }
    // Sends the pane what a bar would send it, with the bar's handle in lParam. The position
    // travels as 16 bits: -5 goes out as 0xFFFB and has to be read as signed to arrive below the
    // start.
    void Step(CWnd& bar, WORD code, int position = 0)
    {
        pane_.SendMessage(&bar == &pane_.VerticalBar() ? WM_VSCROLL : WM_HSCROLL,
                          MAKEWPARAM(code, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(bar.m_hWnd));
        Pump();
    }
    SCROLLINFO ListInfo(int bar)
    {
        SCROLLINFO info{};
        List().GetScrollInfo(bar, &info, SIF_ALL);
        return info;
    }
    COLORREF PixelAt(int x, int y)
    {
        // The snapshot is of the whole parent. The host fills it from (0, 0) and the pane sits at
        // (10, 10), hence the 10 added to pane coordinates.
        platform::gdi::Bitmap shot;
        EXPECT_TRUE(platform::present::Snapshot(parent_, shot));
        return platform::gdi::ToColor(shot.At(10 + x, 10 + y));
    }

    HWND host_ = nullptr;
    TestPane pane_;
    static std::vector<Notice> notices_;

private:
    static LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NOTIFY) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            notices_.push_back({header->code, header->idFrom, header->hwndFrom, wParam});
            return 0;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
};

std::vector<Notice> ListPaneTest::notices_;

TEST_F(ListPaneTest, BarsShowAsTheContentNeedsThem)
{
    // A 300-pixel pane: 297 pixels inside its frame, 281 beside a vertical bar.
    struct Case {
        // The cases turn on one pixel. Columns of 297 fit, and 298 call for the horizontal bar.
        // Once rows overflow, the vertical bar leaves 281, so 282 is already too wide. In the last
        // case the rows have 10 pixels to spare, but the horizontal bar takes 16, which leaves
        // them 6 short and brings in the vertical bar as well.
        const char* what;
        int rows;
        int rowsSlack;  // pixels of the list area beyond the rows (negative: the rows overflow)
        int columns;    // their total width
        bool vertical, horizontal;
    } cases[] = {
        {"no rows, no columns: no bar", 0, 0, 0, false, false},
        {"rows and columns that fit exactly", 5, 0, 297, false, false},
        {"rows one pixel over: the vertical bar", 5, -1, 281, true, false},
        {"then columns wider than the narrowed list: both", 5, -1, 282, true, true},
        {"columns one pixel over: the horizontal bar", 1, 40, 298, false, true},
        {"the horizontal bar leaves too little height: both", 5, 10, 298, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int width = 300;
        Make(width, 300);
        AddRows(c.rows);
        // Without rows there is nothing to measure, so the empty case uses a fixed height of 200
        // below.
        const int rowHeight = c.rows ? RowHeight() : 0;
        if (c.columns)
            AddColumns({c.columns});
        // The 21 pixels are the 18 of the header plus 3 of frame, one above and two below, so the
        // rows get exactly their own height plus the slack.
        const int height = c.rows ? c.rows * rowHeight + c.rowsSlack + 21 : 200;
        ::MoveWindow(pane_.m_hWnd, 10, 10, width, height, TRUE);
        pane_.SendMessage(UM_LIST_SCROLLED);
        Pump();
        // The frame takes one pixel at the left and top and two at the right and bottom: 300 wide
        // gives a right edge of 298 and a list 297 wide.
        const int right = width - 2, bottom = height - 2;
        CRect area;
        const int needs = pane_.GetScrollNeeds(&area);
        // The result is a bit set: 1 for the vertical bar, 2 for the horizontal one, 3 for both.
        EXPECT_EQ(needs, (c.vertical ? 1 : 0) | (c.horizontal ? 2 : 0));
        EXPECT_EQ(pane_.VerticalShown(), c.vertical);
        EXPECT_EQ(pane_.HorizontalShown(), c.horizontal);
        EXPECT_EQ(pane_.VerticalBar().IsWindowVisible() != FALSE, c.vertical);
        EXPECT_EQ(pane_.HorizontalBar().IsWindowVisible() != FALSE, c.horizontal);
        const CRect list(1, 1, right - (c.vertical ? kBar : 0), bottom - (c.horizontal ? kBar : 0));
        EXPECT_EQ(InPane(List()), list);
        EXPECT_EQ(area, list);
        if (c.vertical) {
            // The vertical bar ends where the list ends, which leaves the corner free when both
            // bars show.
            EXPECT_EQ(InPane(pane_.VerticalBar()), CRect(right - kBar, 1, right, list.bottom));
        }
        if (c.horizontal) {
            EXPECT_EQ(InPane(pane_.HorizontalBar()), CRect(1, bottom - kBar, list.right, bottom));
        }
        // The same pane object takes over a new control in the next round, so its window must be
        // gone first.
        pane_.DestroyWindow();
        Pump();
    }
}

TEST_F(ListPaneTest, TheListStaysBehindTheFrameWithoutBorder)
{
    Make(240, 180);
    // With the frame taken off, 240 by 180 leaves right and bottom edges at 238 and 178.
    EXPECT_EQ(InPane(List()), CRect(1, 1, 238, 178));
    EXPECT_EQ(List().GetDlgCtrlID(), CListPane::kListId);
    // The list-view styles given to the control are gone from the pane itself, since it is now a
    // plain container around the list.
    EXPECT_EQ(pane_.GetStyle() & (LVS_REPORT | LVS_SINGLESEL), 0u);
    EXPECT_EQ(pane_.GetExStyle(), 0u);
    EXPECT_EQ(List().GetExStyle(), static_cast<DWORD>(WS_EX_CLIENTEDGE)) << "the list took the pane's extended styles";
    EXPECT_NE(List().GetStyle() & LVS_OWNERDRAWFIXED, 0u);
    EXPECT_EQ(List().Header().m_hWnd, reinterpret_cast<HWND>(List().SendMessage(LVM_GETHEADER))) << "the skinned header took over";
    // The framework's accessor hands out the header's own object, and a header wrapper of the right class
    // when no object owns it.
    EXPECT_EQ(List().GetHeaderCtrl(), static_cast<CHeaderCtrl*>(&List().Header()));
    // This list is attached to its handle and nothing has been set up for its header, so
    // GetHeaderCtrl must supply a wrapper that still works on the real header window.
    CListCtrl plain;
    ASSERT_TRUE(plain.Attach(CreateWindowExA(0, "SysListView32", "", WS_CHILD | LVS_REPORT, 0, 0, 100, 60, pane_.m_hWnd,
                                             nullptr, nullptr, nullptr)));
    plain.InsertColumn(0, "a", LVCFMT_LEFT, 40);
    plain.InsertColumn(1, "b", LVCFMT_LEFT, 40);
    ASSERT_NE(plain.GetHeaderCtrl(), nullptr);
    EXPECT_EQ(plain.GetHeaderCtrl()->GetItemCount(), 2);
    plain.DestroyWindow();
}

// A bar's steps are clamped by the pane: the top row goes no higher than the one that shows the last row
// at the bottom of the page, and no lower than the first.
TEST_F(ListPaneTest, BarStepsAreClampedAndScrollTheList)
{
    // With five rows to a page, 20 rows give a highest top row of 15 and 10 rows give 5. So a page
    // down from 3 reaches 8, a page up from 3 would be -2 and stops at 0, and a thumb at 1000
    // stops at 15.
    struct Case {
        const char* what;
        int rows, startTop;
        WORD code;
        int position;
        int top;
    } cases[] = {
        {"a line down", 20, 0, SB_LINEDOWN, 0, 1},
        {"a line down at the last page stays", 10, 5, SB_LINEDOWN, 0, 5},
        {"a line up at the top stays", 20, 0, SB_LINEUP, 0, 0},
        {"a page down", 20, 3, SB_PAGEDOWN, 0, 8},
        {"a page up below the top", 20, 3, SB_PAGEUP, 0, 0},
        {"the thumb beyond the end", 20, 0, SB_THUMBTRACK, 1000, 15},
        {"the thumb above the start", 20, 10, SB_THUMBTRACK, -5, 0},
        {"the bottom", 20, 0, SB_BOTTOM, 0, 15},
        {"the top", 20, 12, SB_TOP, 0, 0},
        {"a thumb position keeps the row", 20, 6, SB_THUMBPOSITION, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(300, 200);
        AddColumns({200});
        AddRows(c.rows);
        // The extra half row does not count toward the page, so the page stays at five and the
        // last row can still be shown whole.
        SizeRows(300, 5 * RowHeight() + RowHeight() / 2);  // five whole rows per page
        pane_.SendMessage(UM_LIST_SCROLLED);
        Pump();
        ASSERT_EQ(List().GetCountPerPage(), 5);
        ASSERT_TRUE(pane_.VerticalShown());
        // A thumb track sets an absolute row, which makes it the way to the starting position. The
        // assertion after it keeps a failed setup from passing as a result of the step.
        Step(pane_.VerticalBar(), SB_THUMBTRACK, c.startTop);
        ASSERT_EQ(Top(), c.startTop);
        Step(pane_.VerticalBar(), c.code, c.position);
        EXPECT_EQ(Top(), c.top);
        // The bar has to agree with the list after the step, even where clamping changed the
        // requested row.
        EXPECT_EQ(pane_.VerticalBar().GetScrollPos(), c.top);
        pane_.DestroyWindow();
        Pump();
    }
}

TEST_F(ListPaneTest, PressingTheBarsDownArrowStopsWhereTheLastRowShows)
{
    Make(300, 200);
    AddColumns({200});
    AddRows(10);
    SizeRows(300, 5 * RowHeight() + 3);
    pane_.SendMessage(UM_LIST_SCROLLED);
    Pump();
    const CRect bar = InPane(pane_.VerticalBar());
    for (int i = 0; i < 8; ++i) {
        // Eight pixels from the right place along both axes is the middle of the 16-pixel arrow at
        // the bar's lower end. Five presses bring the top row from 0 to 5, and the other three
        // must change nothing.
        Press(pane_.VerticalBar().m_hWnd, 8, bar.Height() - 8);
        Release(pane_.VerticalBar().m_hWnd, 8, bar.Height() - 8);
    }
    EXPECT_EQ(Top(), 5);
    EXPECT_EQ(pane_.VerticalBar().GetScrollPos(), 5);
    SCROLLINFO info{};
    pane_.VerticalBar().GetScrollInfo(&info);
    // The range runs to the last row's index, 9. With a page of 5 the highest position is 9 - 5 +
    // 1 = 5, the same limit the pane keeps.
    EXPECT_EQ(info.nMax, 9);
    EXPECT_EQ(info.nPage, 5u);
}

// Whatever scrolls the list or changes its rows and columns tells the pane, which updates the bars.
TEST_F(ListPaneTest, TheListsOwnScrollsReachTheBars)
{
    Make(300, 200);
    AddColumns({200});
    AddRows(20);
    SizeRows(300, 5 * RowHeight() + 2);
    pane_.SendMessage(UM_LIST_SCROLLED);
    Pump();
    COwnerDrawScrollBar& bar = pane_.VerticalBar();

    List().SetFocus();
    List().SendMessage(WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(Top(), 15) << "the keyboard shows the last row";
    EXPECT_EQ(bar.GetScrollPos(), 15);
    Step(bar, SB_LINEDOWN);
    EXPECT_EQ(Top(), 15) << "a bar step at the end does not move the list back";

    // The message returns TRUE although the list does not move, so a turn at the end still counts
    // as handled.
    EXPECT_EQ(List().SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0), TRUE);
    EXPECT_EQ(Top(), 15) << "a turn toward the user at the end is dropped";
    List().SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    // One notch of 120 moves three rows, from 15 to 12.
    EXPECT_EQ(Top(), 12);
    EXPECT_EQ(bar.GetScrollPos(), 12);

    List().SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Top(), 13) << "a step sent to the list moves it once";
    EXPECT_EQ(bar.GetScrollPos(), 13);
    Step(bar, SB_BOTTOM);
    List().SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Top(), 15) << "and is ignored at the end";
    EXPECT_EQ(bar.GetScrollPos(), 15);

    // Row 2 lies above the rows in view, so the list scrolls up just far enough to make it the top
    // row, and the bar must follow.
    List().EnsureVisible(2, FALSE);
    EXPECT_EQ(Top(), 2);
    EXPECT_EQ(bar.GetScrollPos(), 2);

    // A timer tick of the list re-checks the rows: rows the pane was not told about still count.
    List().DeleteAllItems();
    EXPECT_FALSE(pane_.VerticalShown()) << "no rows: the bar hides";
    EXPECT_EQ(InPane(List()).right, 298) << "and the list widens";
    // The qualified call goes straight to the base class and past the skinned list's own
    // InsertItem, so the pane does not hear of these rows.
    for (int i = 0; i < 20; ++i)
        List().CListCtrl::InsertItem(i, "quiet");
    EXPECT_FALSE(pane_.VerticalShown());
    List().SetTimer(7, 100);
    // The clock is manual, so moving it by the timer's full 100 ms delivers the tick without a
    // real wait.
    platform::test::AdvanceClock(100);
    List().KillTimer(7);
    EXPECT_TRUE(pane_.VerticalShown());
    EXPECT_EQ(InPane(List()).right, 298 - kBar);
}

TEST_F(ListPaneTest, HeaderChangesAndTheHorizontalBar)
{
    Make(300, 200);
    AddColumns({150, 100});  // widened to 750 below
    AddRows(3);
    pane_.SendMessage(UM_LIST_SCROLLED);
    Pump();
    EXPECT_FALSE(pane_.HorizontalShown());
    // Widening a column through the header: the list hears the change and tells the pane.
    HDITEMA item{};
    item.mask = HDI_WIDTH;
    item.cxy = 600;
    // The new width goes to the header window, not through the list's own methods: column 1 grows
    // from 100 to 600, for a total of 750.
    List().Header().SendMessage(HDM_SETITEMA, 1, reinterpret_cast<LPARAM>(&item));
    Pump();
    ASSERT_TRUE(pane_.HorizontalShown());
    EXPECT_EQ(InPane(List()).bottom, 198 - kBar);
    // The rows fit in the height, so no vertical bar narrows the list yet and a page is the full
    // width inside the frame.
    const int page = InPane(List()).Width();
    COwnerDrawScrollBar& bar = pane_.HorizontalBar();
    SCROLLINFO info{};
    bar.GetScrollInfo(&info);
    EXPECT_EQ(info.nMax, 750);
    EXPECT_EQ(info.nPage, static_cast<UINT>(page));

    // Each step starts where the one before it ended. With a page of 297 the positions run 1, 298,
    // 453, 453, 453, 452, 0 and 40: the end is 750 - 297 = 453, and steps past it stay there.
    struct Case {
        WORD code;
        int position;
        int expected;
    } steps[] = {
        {SB_LINERIGHT, 0, 1}, {SB_PAGERIGHT, 0, 1 + page}, {SB_RIGHT, 0, 750 - page}, {SB_LINERIGHT, 0, 750 - page},
        {SB_THUMBTRACK, 9000, 750 - page}, {SB_LINELEFT, 0, 749 - page}, {SB_LEFT, 0, 0}, {SB_THUMBTRACK, 40, 40},
    };
    for (const auto& s : steps) {
        Step(bar, s.code, s.position);
        EXPECT_EQ(ListInfo(SB_HORZ).nPos, s.expected) << "code " << s.code;
        EXPECT_EQ(bar.GetScrollPos(), s.expected) << "code " << s.code;
    }
    // With the vertical bar too, the columns' last pixels can still be reached.
    AddRows(30);
    pane_.SendMessage(UM_LIST_SCROLLED);
    Pump();
    ASSERT_TRUE(pane_.VerticalShown());
    Step(bar, SB_RIGHT);
    // The width is read again because the vertical bar has narrowed the list from 297 to 281,
    // which moves the end from 453 to 469. The earlier page value would stop 16 pixels short.
    EXPECT_EQ(ListInfo(SB_HORZ).nPos, 750 - InPane(List()).Width());
    // A line right sent to the list at the end of its range is dropped.
    List().SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(ListInfo(SB_HORZ).nPos, 750 - InPane(List()).Width());
}

TEST_F(ListPaneTest, TheDialogHearsTheListAsThePane)
{
    Make(300, 200);
    AddColumns({200});
    AddRows(3);
    List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_FALSE(notices_.empty());
    // The list is the window that changes, but the host must see the pane's handle and id in the
    // header as well as the id in wParam, or a dialog that looks for its control's id would miss
    // the notice.
    for (const Notice& n : notices_) {
        EXPECT_EQ(n.from, pane_.m_hWnd);
        EXPECT_EQ(n.id, static_cast<UINT_PTR>(kPaneId));
        EXPECT_EQ(n.wParam, static_cast<WPARAM>(kPaneId));
    }
    // A selection can bring several notices, so the test looks for the item change among them and
    // not at a fixed place.
    const bool changed = std::any_of(notices_.begin(), notices_.end(), [](const Notice& n) { return n.code == LVN_ITEMCHANGED; });
    EXPECT_TRUE(changed);

    // A click on a row selects nothing by itself: the pane hears the button.
    CRect row;
    List().GetItemRect(2, &row, LVIR_BOUNDS);
    List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.left + 5, row.top + 2));
    List().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(row.left + 5, row.top + 2));
    // Row 2 stays unselected and row 1 keeps its selection, so a dialog that wants a click to
    // select must do it itself. The pane hears the press but not the release, which TestPane does
    // not record.
    EXPECT_EQ(List().GetItemState(2, LVIS_SELECTED), 0u);
    EXPECT_EQ(List().GetItemState(1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    EXPECT_EQ(pane_.buttons, std::vector<UINT>{WM_LBUTTONDOWN});
}

TEST_F(ListPaneTest, RowsHeaderAndFrameAreDrawnInThePanesColours)
{
    Make(300, 200);
    AddColumns({120, 60});
    List().SetDrawFlags(COwnerDrawListCtrl::kHighlightFirstRow);
    AddRows(3, "\x81\xa1\x81\xa1");  // "■■": whole pixels in the text colour
    pane_.SendMessage(UM_LIST_SCROLLED);
    Pump();
    CRect header;
    List().Header().GetWindowRect(&header);
    pane_.ScreenToClient(&header);
    const int rowHeight = RowHeight();
    // Rows start at the header's lower edge, so row n begins n row heights below it, and a row
    // past the last gives a point in the empty area.
    auto rowTop = [&](int row) { return header.bottom + row * rowHeight; };
    // Looks for one pixel of exactly this colour in the left part of the row. The solid squares
    // make sure that such a pixel exists whatever the font's outline does at the edges.
    auto textSeen = [&](int row, COLORREF colour) {
        platform::gdi::Bitmap shot;
        EXPECT_TRUE(platform::present::Snapshot(parent_, shot));
        for (int y = rowTop(row); y < rowTop(row + 1); ++y)
            for (int x = 5; x < 60; ++x)
                if (platform::gdi::ToColor(shot.At(10 + x, 10 + y)) == colour)
                    return true;
        return false;
    };
    EXPECT_EQ(PixelAt(100, rowTop(1) + 1), kit::kListBackground) << "a row";
    EXPECT_EQ(PixelAt(100, rowTop(5)), kit::kListBackground) << "below the rows";
    EXPECT_TRUE(textSeen(0, RGB(0, 255, 255))) << "row 0 in cyan";
    EXPECT_TRUE(textSeen(1, RGB(255, 255, 255))) << "other rows in white";
    List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    List().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);  // single selection: row 0 loses it
    // Selecting row 0 again after row 1 also checks that its colours follow the current state and
    // do not stay as they were first drawn.
    List().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    Pump();
    EXPECT_EQ(PixelAt(100, rowTop(0) + 1), kit::kListSelection) << "the selected row";
    EXPECT_TRUE(textSeen(0, RGB(0, 0, 255))) << "selected row 0 in blue";
    // Row 1 gets the focus while row 0 keeps the selection, so the frame must come from the focus
    // alone: white on the row's first line, plain background two pixels lower.
    List().SetItemState(1, LVIS_FOCUSED, LVIS_FOCUSED);
    List().SetFocus();
    Pump();
    EXPECT_EQ(PixelAt(100, rowTop(1)), RGB(255, 255, 255)) << "the focus row's frame";
    EXPECT_EQ(PixelAt(100, rowTop(1) + 2), kit::kListBackground);

    // The header: lavender faces with a raised edge; the rest of its width in the face colour.
    EXPECT_EQ(PixelAt(60, header.top + 10), kit::kHeaderFace);
    EXPECT_EQ(PixelAt(1, header.top), RGB(255, 255, 255));
    // The first column covers x from 1 to 120, so 119 falls in the shadow at its right and lower
    // edge. The two columns end at 181, and 201 is in the unused rest of the header.
    EXPECT_EQ(PixelAt(1 + 118, header.bottom - 1), kit::kHeaderShadow);
    EXPECT_EQ(PixelAt(1 + 180 + 20, header.top + 10), kit::kHeaderFace);

    // The frame: grey and white outside, grey and light grey inside.
    EXPECT_EQ(PixelAt(0, 100), RGB(127, 127, 127));
    EXPECT_EQ(PixelAt(299, 100), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(298, 100), RGB(223, 223, 223));
    EXPECT_EQ(PixelAt(100, 198), RGB(223, 223, 223));
}

TEST_F(ListPaneTest, BarsTakeThePanesColoursAndGreyWhileItIsDisabled)
{
    Make(300, 150);
    // Columns of 400 are wider than the list and 20 rows are too many for its height, so both bars
    // show.
    AddColumns({400});
    AddRows(20);
    pane_.SendMessage(UM_LIST_SCROLLED);
    Pump();
    ASSERT_TRUE(pane_.VerticalShown());
    ASSERT_TRUE(pane_.HorizontalShown());
    const CRect vertical = InPane(pane_.VerticalBar());
    const CRect horizontal = InPane(pane_.HorizontalBar());
    EXPECT_EQ(PixelAt(vertical.left + 3, vertical.top + 3), kit::kHeaderFace) << "an arrow";
    // The lower arrow takes the last 16 pixels, so 20 above the end is just clear of it. The list
    // is at its top row, which keeps the thumb at the other end.
    EXPECT_EQ(PixelAt(vertical.left + 8, vertical.bottom - 20), kit::kPaneFace) << "the track";
    // Half a bar past the horizontal bar's right end is the middle of the 16 by 16 corner that
    // neither bar covers.
    EXPECT_EQ(PixelAt(horizontal.right + 8, horizontal.top + 8), kit::kPaneFace) << "the corner between the bars";
    EXPECT_EQ(PixelAt(298, 100), RGB(0, 0, 0)) << "both bars: the inner frame is outlined";
    pane_.EnableWindow(FALSE);
    Pump();
    // The same arrow pixel is read before, during and after disabling, so the test fails if the
    // bars keep their colour or do not get it back.
    EXPECT_EQ(PixelAt(vertical.left + 3, vertical.top + 3), RGB(191, 191, 191));
    pane_.EnableWindow(TRUE);
    Pump();
    EXPECT_EQ(PixelAt(vertical.left + 3, vertical.top + 3), kit::kHeaderFace);
}

}  // namespace
