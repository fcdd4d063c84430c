// The editable lists: which clicks open the in-place editor, how an edit ends and what it writes back,
// the reading the editor collects, the row-checked messages, Space kept from the check boxes, and the
// track lists' numbering, colours and owned rows.
#include <string>
#include <vector>

#include "app/kit/color_track_list.h"
#include "app/kit/convert_lists.h"
#include "app/kit/label_edit.h"
#include "app/kit/list_colors.h"
#include "app/model/track_item.h"
#include "app/shell/name_code.h"
#include "platform/dialogs/dialogs.h"
#include "platform/gdi/bitmap.h"
#include "tests/app_kit/kit_fixture.h"

namespace {

using namespace kit_test;

// The dialog the lists sit in: a framework window, so that the lists hear their reflected notices;
// it records the row-checked messages and the names it is asked about, and answers with `nameAnswer`.
class Host : public CWnd {
public:
    struct Checked {
        UINT message;
        int row;
        // Lets a test compare the whole list of recorded messages, order included, in one
        // expectation.
        bool operator==(const Checked&) const = default;
    };
    std::vector<Checked> checked;
    std::vector<std::string> askedNames;  // decoded
    // 0 refuses the new name, 1 accepts it.
    LRESULT nameAnswer = 1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The range test relies on the four row-checked messages being numbered consecutively,
        // with the check-out one lowest and the conversion one highest. They are only recorded
        // here and still go on to the base class.
        if (message >= UM_CHECKOUT_ROW_CHECKED && message <= UM_CONVERT_ROW_CHECKED)
            checked.push_back({message, static_cast<int>(wParam)});
        // The item is read while the message is being handled, and the pointer is not kept. A zero
        // lParam marks a question about the reading, which the recorded name shows by its suffix.
        // The answer goes straight back without the base class.
        if (message == UM_VALIDATE_NEW_NAME) {
            std::string name;
            DecodeWideName(name, reinterpret_cast<const CTrackItem*>(wParam)->GetEditedName());
            askedNames.push_back(name + (lParam ? "" : " (reading)"));
            return nameAnswer;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Keeps what the editor collected when the edit ends; may destroy the editor while it waits.
class RecordingList : public CEditableListCtrl {
public:
    std::vector<CString> readings;
    bool destroyEditorAtEnd = false;

protected:
    void OnEndLabelEdit(NMHDR* notify, LRESULT* result) override
    {
        // The reading must be fetched first, since neither the destruction below nor the base
        // handler leaves the editor to be asked. An entry is added only while there is an editor,
        // so the number of entries also tells how many end notices arrived during an edit.
        if (m_editor)
            readings.push_back(m_editor->GetCollectedReading());
        // The base handler then runs with the editor's window already gone and still has to store
        // the text.
        if (destroyEditorAtEnd && m_editor)
            m_editor->DestroyWindow();
        CEditableListCtrl::OnEndLabelEdit(notify, result);
    }
};

// Gives each test a visible host window, and helpers that fill a list, find points in its cells
// and play mouse and keys on it. Tests that loop over cases destroy their list at the end of each
// pass, because the host is shared and the next list takes the same place.
class EditableLists : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, CRect(60, 60, 460, 360), nullptr, 0));
        ::SetActiveWindow(host_.m_hWnd);
        Pump();
    }
    void TearDown() override
    {
        // A test may already have destroyed the host itself, and then there is nothing left to do
        // here but the base class's part.
        if (host_.m_hWnd)
            host_.DestroyWindow();
        KitTest::TearDown();
    }

    // Five rows "r<row>c<column>" under columns of these widths, with check boxes.
    void Fill(CListCtrl& list, UINT id, std::vector<int> widths = {40, 60, 80, 50, 4, 40})
    {
        // The id is more than a label: the same list class opens editors in other columns, and
        // sends other messages or none, depending on whether it is created as 1000, 1005, 1018,
        // 1030 or 1072.
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(10, 10, 390, 290), &host_, id));
        list.SetExtendedStyle(LVS_EX_CHECKBOXES);
        for (size_t c = 0; c < widths.size(); ++c)
            list.InsertColumn(static_cast<int>(c), "c", LVCFMT_LEFT, widths[c]);
        for (int row = 0; row < 5; ++row) {
            // Inserting the item sets column 0; the texts of the other columns can only be set
            // once the row exists.
            list.InsertItem(row, Text(row, 0));
            for (size_t c = 1; c < widths.size(); ++c)
                list.SetItemText(row, static_cast<int>(c), Text(row, static_cast<int>(c)));
        }
        Pump();
    }
    static CString Text(int row, int column)
    {
        CString text;
        text.Format("r%dc%d", row, column);
        return text;
    }
    // A point of the cell, `dx` pixels from its left edge (its middle by default), in the list.
    static CPoint CellPoint(CListCtrl& list, int row, int column, int dx = -1)
    {
        // Sums the widths of the columns to the left. With the default widths column 2 starts 40 +
        // 60 = 100 pixels from the row's left edge, and its middle is at 140. A `dx` of 0 is a
        // real offset, the left edge itself; only a negative one means the middle.
        CRect bounds;
        list.GetItemRect(row, &bounds, LVIR_BOUNDS);
        int left = bounds.left;
        for (int c = 0; c < column; ++c)
            left += list.GetColumnWidth(c);
        return CPoint(left + (dx >= 0 ? dx : list.GetColumnWidth(column) / 2), (bounds.top + bounds.bottom) / 2);
    }
    // A click, then enough time that the next one is no double click.
    void Click(HWND hwnd, CPoint p)
    {
        Press(hwnd, p.x, p.y);
        Release(hwnd, p.x, p.y);
        platform::test::AdvanceClock(600);
    }
    void DoubleClick(HWND hwnd, CPoint p)
    {
        // The clock stands still between the two presses, so the second counts as a double click.
        // It moves on only afterwards, which keeps the next gesture separate.
        Press(hwnd, p.x, p.y);
        Release(hwnd, p.x, p.y);
        Press(hwnd, p.x, p.y);
        Release(hwnd, p.x, p.y);
        platform::test::AdvanceClock(600);
    }
    // Selects row 0 and clicks its cell of column 2 (the editable one of the recording list).
    void OpenEditor(CEditableListCtrl& list, int column = 2)
    {
        // The first click only selects the row. Its 600 ms must pass before the second, or the two
        // would make a double click, which opens nothing.
        Click(list.m_hWnd, CellPoint(list, 0, 1));
        Click(list.m_hWnd, CellPoint(list, 0, column));
        ASSERT_NE(list.m_editor, nullptr);
    }
    static void Key(UINT key)
    {
        platform::input::Key(key, true);
        platform::input::Key(key, false);
        // Pumping here means that whatever the key causes has happened by the time the helper
        // returns.
        platform::test::PumpUntilIdle();
    }

    Host host_;
};

TEST_F(EditableLists, OnlyASecondClickOnACellOfASelectedRowOpensAnEditor)
{
    // Each case acts on row 1. `selectFirst` clicks the row's column 1 beforehand, which opens no
    // editor even in the list that edits all columns, because the row is not selected yet at that
    // moment.
    struct Case {
        const char* what;
        UINT id;
        int column;
        bool selectFirst;
        bool doubleClick;
        bool opens;
    } cases[] = {
        {"an unselected row is only selected", 1000, 2, false, false, false},
        {"the name cell of the recording list", 1000, 2, true, false, true},
        {"another cell of the recording list", 1000, 1, true, false, false},
        {"column 0 never opens from a click", 1072, 0, true, false, false},
        {"any column of the list that edits all", 1072, 5, true, false, true},
        {"a column of 4 pixels", 1072, 4, true, false, false},
        {"the name cell of the conversion list", 1030, 2, true, false, true},
        {"another cell of the conversion list", 1030, 3, true, false, false},
        {"a double click never opens", 1000, 2, false, true, false},
    };
    for (const Case& c : cases) {
        RecordingList list;
        Fill(list, c.id);
        if (c.selectFirst)
            Click(list.m_hWnd, CellPoint(list, 1, 1));
        const CPoint target = CellPoint(list, 1, c.column, c.column == 4 ? 2 : -1);
        // The row is not selected beforehand here: the first press of the pair selects it, and the
        // second must not pass for the later click that opens an editor.
        if (c.doubleClick)
            DoubleClick(list.m_hWnd, target);
        else
            Click(list.m_hWnd, target);
        EXPECT_TRUE(list.GetItemState(1, LVIS_SELECTED)) << c.what;
        EXPECT_EQ(list.m_editor != nullptr, c.opens) << c.what;
        // The flag and the editor pointer have to agree, whether or not an editor opened.
        EXPECT_EQ(list.m_editing, c.opens ? 1 : 0) << c.what;
        if (list.m_editor) {
            EXPECT_EQ(::GetFocus(), list.m_editor->m_hWnd) << c.what;
            CString text;
            list.m_editor->GetWindowText(text);
            EXPECT_EQ(text, Text(1, c.column)) << c.what;
            CRect editor;
            list.m_editor->GetWindowRect(&editor);
            // Window rectangles are in screen coordinates, while the cell's left edge is in the
            // list's.
            list.ScreenToClient(&editor);
            const int cellLeft = CellPoint(list, 1, c.column, 0).x;
            EXPECT_EQ(editor.left, cellLeft + 4) << c.what;
            // For column 2, 80 pixels wide and starting at 100, the editor runs from 104 to 100 +
            // 4 + 80 - 3 = 181, one pixel past the cell's right edge.
            EXPECT_EQ(editor.right, cellLeft + 4 + list.GetColumnWidth(c.column) - 3) << c.what;
        }
        list.DestroyWindow();
        Pump();
    }
}

TEST_F(EditableLists, AClickBelowTheRowsSelectsAndFocusesEveryRow)
{
    RecordingList list;
    Fill(list, 1000);
    CRect last;
    list.GetItemRect(4, &last, LVIR_BOUNDS);
    // Ten pixels under the last row there is only empty list, so no row is hit.
    Click(list.m_hWnd, CPoint(20, last.bottom + 10));
    // A list view normally has the focus mark on a single row; here each row must carry both marks
    // after the one click.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(list.GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED) << row;
    EXPECT_EQ(list.m_editor, nullptr);
}

TEST_F(EditableLists, TheEditEndsWithItsTextUnlessCancelled)
{
    // Lies at 292 to 298, just under the list's bottom edge at 290, so it can take the focus
    // without covering any of the list.
    CEdit elsewhere;
    ASSERT_TRUE(elsewhere.Create(WS_CHILD | WS_VISIBLE, CRect(10, 292, 200, 298), &host_, 7));
    enum Ending { kEnter, kEscape, kClickOtherRow, kScroll, kWheel, kFocusElsewhere, kOwnerDestroysEditor };
    struct Case {
        const char* what;
        Ending ending;
        const char* cell;  // the cell's text afterwards
    } cases[] = {
        {"Enter", kEnter, "new"},
        {"Esc", kEscape, "r0c2"},
        {"a click on another row", kClickOtherRow, "new"},
        {"scrolling the list", kScroll, "new"},
        {"the wheel", kWheel, "new"},
        {"the focus going elsewhere", kFocusElsewhere, "new"},
        {"the owner destroying the editor while it hears the end", kOwnerDestroysEditor, "new"},
    };
    for (const Case& c : cases) {
        RecordingList list;
        Fill(list, 1000);
        // Must be set before the edit ends, as the list looks at it while handling the end notice.
        list.destroyEditorAtEnd = c.ending == kOwnerDestroysEditor;
        OpenEditor(list);
        // The handle is kept because `m_editor` is null after the edit, and the test still has to
        // ask whether the window is gone.
        const HWND editor = list.m_editor->m_hWnd;
        // The cell is expected to become "new" and not "r0c2new", so typing has to replace the
        // text the editor opened with.
        platform::input::Text("new");
        Pump();
        switch (c.ending) {
        case kEnter:
        // Both endings press Enter; they differ only in what the list does to the editor during
        // the notice.
        case kOwnerDestroysEditor: Key(VK_RETURN); break;
        case kEscape: Key(VK_ESCAPE); break;
        case kClickOtherRow: Click(list.m_hWnd, CellPoint(list, 3, 1)); break;
        case kScroll: list.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0); break;
        // The wheel message goes to the editor, which has the focus, and not to the list. The
        // point is in screen coordinates, as the message requires, and -120 is one notch towards
        // the user; the WORD cast keeps its sign bits within the upper half of wParam.
        case kWheel: {
            CRect r;
            ::GetWindowRect(editor, &r);
            ::SendMessageA(editor, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(r.left + 2, r.top + 2));
            break;
        }
        case kFocusElsewhere: elsewhere.SetFocus(); break;
        }
        Pump();
        EXPECT_EQ(list.GetItemText(0, 2), CString(c.cell)) << c.what;
        EXPECT_FALSE(::IsWindow(editor)) << c.what;
        EXPECT_EQ(list.m_editor, nullptr) << c.what;
        EXPECT_EQ(list.m_editing, 0) << c.what;
        // Ending an edit destroys the editor and moves the focus, either of which could end it
        // again; a second notice with an editor still present would add a second reading.
        EXPECT_EQ(list.readings.size(), 1u) << c.what << ": one end notice";
        // The list takes the focus back after an edit, except when the focus leaving for another
        // control was what ended it: then it must stay where the user put it.
        if (c.ending == kFocusElsewhere)
            EXPECT_EQ(::GetFocus(), elsewhere.m_hWnd) << c.what;
        else
            EXPECT_EQ(::GetFocus(), list.m_hWnd) << c.what;
        list.DestroyWindow();
        Pump();
    }
}

TEST_F(EditableLists, TheEditorTakesSixtyBytesAndWidensWithItsText)
{
    // The limit counts bytes, not characters. 70 single-byte letters are cut to 60; 31 double-byte
    // characters are 62 bytes, of which 30 whole characters, 60 bytes, remain.
    struct Case {
        const char* what;
        std::string typed;
        std::string kept;
    } cases[] = {
        {"single-byte", std::string(70, 'a'), std::string(60, 'a')},
        {"double-byte", [] {
             std::string s;
             for (int i = 0; i < 31; ++i)
                 s += "\x82\xa0";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 30; ++i)
                 s += "\x82\xa0";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        RecordingList list;
        Fill(list, 1000);
        OpenEditor(list);
        CRect before;
        list.m_editor->GetWindowRect(&before);
        platform::input::Text(c.typed);
        Pump();
        CRect after;
        list.m_editor->GetWindowRect(&after);
        // Only the second rectangle is converted: the first is used for its width alone, which is
        // the same in any coordinates.
        list.ScreenToClient(&after);
        CRect client;
        list.GetClientRect(&client);
        EXPECT_GT(after.Width(), before.Width()) << c.what;
        // The text is wider than the space left, so growth has to stop exactly at the list's
        // client edge.
        EXPECT_EQ(after.right, client.right) << c.what << ": no further than the list";
        Key(VK_RETURN);
        EXPECT_EQ(std::string(list.GetItemText(0, 2)), c.kept) << c.what;
        list.DestroyWindow();
        Pump();
    }
}

TEST_F(EditableLists, TheEditorShowsItselfAgainOnceAfter300Ms)
{
    RecordingList list;
    Fill(list, 1000);
    // OpenEditor will not do here: its last click moves the clock on by 600 ms, past the 300 ms
    // under test. The opening click is therefore played by hand, with the clock left where it is.
    Click(list.m_hWnd, CellPoint(list, 0, 1));
    const CPoint cell = CellPoint(list, 0, 2);
    Press(list.m_hWnd, cell.x, cell.y);
    Release(list.m_hWnd, cell.x, cell.y);
    ASSERT_NE(list.m_editor, nullptr);
    // Hiding the editor makes its next showing visible to the test.
    list.m_editor->ShowWindow(SW_HIDE);
    // 299 ms is still too early; the single millisecond after it completes the 300.
    platform::test::AdvanceClock(299);
    EXPECT_FALSE(list.m_editor->IsWindowVisible());
    platform::test::AdvanceClock(1);
    EXPECT_TRUE(list.m_editor->IsWindowVisible());
    list.m_editor->ShowWindow(SW_HIDE);
    // A repeating timer would bring the editor back within this second.
    platform::test::AdvanceClock(1000);
    EXPECT_FALSE(list.m_editor->IsWindowVisible()) << "once";
}

TEST_F(EditableLists, TheEditorCollectsTheReadingOfWhatIsTyped)
{
    // The collected reading is made of single-byte characters typed directly and of the readings
    // the input method reports; double-byte characters typed directly add nothing. In the bytes 83
    // 41 the second equals the letter A but belongs to the character before it, so with a typed b
    // only "b" is collected.
    struct Case {
        const char* what;
        const char* result;  // an input-method result first, or null
        const char* reading;
        // The literals below are split after a hex escape because a following "a" or "b" would be
        // read as one more hex digit of it.
        const char* typed;
        const char* cell;
        const char* collected;
    } cases[] = {
        {"typed directly", nullptr, nullptr, "abc", "abc", "abc"},
        {"a conversion's reading, its single-byte characters once", kKanjiResult, kKanjiReading, "", kKanjiResult,
         kKanjiReading},
        {"typing after a conversion", kKanjiResult, kKanjiReading, "z", "\x8a\xbf" "a" "\x8e\x9a" "z",
         "\x82\xa9\x82\xf1" "a" "\x82\xb6" "z"},
        {"double-byte typing is no reading", nullptr, nullptr, "\x82\xa0", "\x82\xa0", ""},
        {"nor is a trail byte that looks like a letter", nullptr, nullptr, "\x83\x41" "b", "\x83\x41" "b", "b"},
        {"half-width katakana are", nullptr, nullptr, "\xb1", "\xb1", "\xb1"},
    };
    for (const Case& c : cases) {
        RecordingList list;
        Fill(list, 1000);
        OpenEditor(list);
        // The conversion comes before the typing, so its text and its reading stand first in what
        // is expected. The "a" occurs in both the converted text and the reading, and must be
        // collected only once.
        if (c.result) {
            platform::input::ComposeResult(c.result, c.reading);
            Pump();
        }
        platform::input::Text(c.typed);
        Pump();
        Key(VK_RETURN);
        EXPECT_EQ(list.GetItemText(0, 2), CString(c.cell)) << c.what;
        // The element below is read only after this assertion, since an edit that sent no notice
        // would leave the vector empty.
        ASSERT_EQ(list.readings.size(), 1u) << c.what;
        EXPECT_EQ(list.readings[0], CString(c.collected)) << c.what;
        list.DestroyWindow();
        Pump();
    }
}

TEST_F(EditableLists, AClickThatChangesACheckBoxInColumnZeroTellsTheDialog)
{
    enum Gesture { kClick, kDoubleClick };
    struct Case {
        const char* what;
        UINT id;
        // At 10 pixels the column is narrower than its check box. A click 2 pixels into column 1
        // is then 12 pixels from the row's left edge, still on the box, and toggles it although
        // the column is not 0.
        int column0Width;
        int column;  // clicked cell
        int dx;      // from the cell's left edge
        Gesture gesture;
        bool toggles;
        // A message is expected only when the click lies in column 0 and the list's id has a
        // message of its own; the toggling itself depends on neither. The row number travels in
        // wParam.
        std::vector<Host::Checked> sent;
    } cases[] = {
        {"recording list", 1000, 40, 0, 8, kClick, true, {{UM_RECORD_ROW_CHECKED, 2}}},
        {"check-in list", 1005, 40, 0, 8, kClick, true, {{UM_CHECKIN_ROW_CHECKED, 2}}},
        {"check-out list", 1018, 40, 0, 8, kClick, true, {{UM_CHECKOUT_ROW_CHECKED, 2}}},
        {"conversion list", 1030, 40, 0, 8, kClick, true, {{UM_CONVERT_ROW_CHECKED, 2}}},
        {"other lists say nothing", 1072, 40, 0, 8, kClick, true, {}},
        {"a click beside the box", 1000, 40, 0, 30, kClick, false, {}},
        {"a double click on the row toggles", 1000, 40, 0, 30, kDoubleClick, true, {{UM_RECORD_ROW_CHECKED, 2}}},
        {"a double click in column 1 toggles silently", 1000, 40, 1, 20, kDoubleClick, true, {}},
        {"a box reaching into column 1 toggles silently", 1000, 10, 1, 2, kClick, true, {}},
    };
    for (const Case& c : cases) {
        RecordingList list;
        Fill(list, c.id, {c.column0Width, 60, 80});
        // The host lives through all the cases, so messages of the previous one must not be
        // counted again.
        host_.checked.clear();
        const CPoint p = CellPoint(list, 2, c.column, c.dx);
        if (c.gesture == kClick)
            Click(list.m_hWnd, p);
        else
            DoubleClick(list.m_hWnd, p);
        // Rows start unchecked, so a checked row means an odd number of toggles; the list of
        // messages below shows that a double click reports just one.
        EXPECT_EQ(list.GetCheck(2) != FALSE, c.toggles) << c.what;
        EXPECT_EQ(host_.checked, c.sent) << c.what;
        EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED) << c.what;
        EXPECT_EQ(list.m_editor, nullptr) << c.what;
        list.DestroyWindow();
        Pump();
    }
}

TEST_F(EditableLists, SpaceNeverReachesTheCheckBoxes)
{
    RecordingList list;
    Fill(list, 1000);
    Click(list.m_hWnd, CellPoint(list, 1, 1));
    // Without the focus the key would go elsewhere, and the unchecked box would prove nothing.
    ASSERT_EQ(::GetFocus(), list.m_hWnd);
    Key(VK_SPACE);
    EXPECT_FALSE(list.GetCheck(1));
    // While a cell is edited, Space is text.
    OpenEditor(list);
    // The editor has the focus now, so the space replaces the cell's old text, and Enter stores
    // it.
    Key(VK_SPACE);
    Key(VK_RETURN);
    EXPECT_EQ(list.GetItemText(0, 2), CString(" "));
}

TEST_F(EditableLists, ClosingTheDialogWhileEditingLeavesNothingBehind)
{
    // The list object is made on the heap and outlives its window: destroying the host takes the
    // list's window and the open editor with it, and the object must have forgotten both the
    // editor and the edit before it is deleted.
    auto* list = new RecordingList;
    Fill(*list, 1000);
    OpenEditor(*list);
    host_.DestroyWindow();
    Pump();
    EXPECT_EQ(list->m_editor, nullptr);
    EXPECT_EQ(list->m_editing, 0);
    delete list;
}

// A dialog around the recording list that counts its default and cancel buttons' commands.
class ListDialog : public CDialog {
public:
    RecordingList list;
    int oks = 0;
    int cancels = 0;

    static const platform::dialogs::DialogTemplate& Template()
    {
        // Built once, on the first call, and then shared; the function hands out a reference, so
        // the template has to outlive the dialogs made from it.
        static const platform::dialogs::DialogTemplate dialog = [] {
            platform::dialogs::DialogTemplate d;
            d.style = WS_POPUP | WS_VISIBLE;
            d.cx = 400;
            d.cy = 300;
            d.pixels = true;
            // The list has the recording list's id, so its column 2 can be edited. OK is the
            // default button, which is what makes Enter a command of the dialog when no editor
            // takes the key.
            d.items = {
                {WC_LISTVIEWA, "", 1000, LVS_REPORT | LVS_SHOWSELALWAYS | WS_TABSTOP, 0, 10, 10, 380, 240},
                {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 220, 260, 80, 24},
                {"Button", "Cancel", IDCANCEL, WS_TABSTOP, 0, 310, 260, 80, 24},
            };
            return d;
        }();
        return dialog;
    }

protected:
    // Attaches the member to the control the template created, so the tests drive a real
    // RecordingList inside a dialog.
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1000, list); }
    // Neither handler calls the base class, so the dialog stays open and one test can count
    // several commands.
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }
};

TEST_F(EditableLists, EnterAndEscEndTheEditWithoutReachingTheDialogsButtons)
{
    ListDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&ListDialog::Template(), nullptr));
    ::SetActiveWindow(dialog.m_hWnd);
    CListCtrl& list = dialog.list;
    // Set up by hand because Fill would create the list's window, and here the template has
    // already done so.
    list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    for (int c = 0; c < 3; ++c)
        list.InsertColumn(c, "c", LVCFMT_LEFT, 80);
    for (int row = 0; row < 2; ++row) {
        list.InsertItem(row, Text(row, 0));
        for (int c = 1; c < 3; ++c)
            list.SetItemText(row, c, Text(row, c));
    }
    Pump();

    OpenEditor(dialog.list);
    platform::input::Text("kept");
    Pump();
    Key(VK_RETURN);
    EXPECT_EQ(list.GetItemText(0, 2), CString("kept"));
    OpenEditor(dialog.list);
    platform::input::Text("dropped");
    Pump();
    Key(VK_ESCAPE);
    EXPECT_EQ(list.GetItemText(0, 2), CString("kept"));
    // Checked after both keys: an Enter or Esc that got past the editor would have pressed a
    // button.
    EXPECT_EQ(dialog.oks, 0);
    EXPECT_EQ(dialog.cancels, 0);
    EXPECT_EQ(dialog.list.m_editor, nullptr);

    // Without an editor the keys are the dialog's.
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    // Exactly one each, so the keys pressed during the edits did not arrive late either.
    EXPECT_EQ(dialog.oks, 1);
    EXPECT_EQ(dialog.cancels, 1);
    dialog.DestroyWindow();
    Pump();
}

// Reuses the host and the helpers for the lists whose rows carry an item or a record in their item
// data.
class TrackLists : public EditableLists {};

TEST_F(TrackLists, RowsAreNumberedThreeWideAndShowTheTitle)
{
    CColorTrackList list;
    Fill(list, 1000, {40, 100});
    // Fill's rows carry no track items; with them gone, the first track inserted becomes row 0.
    list.DeleteAllItems();
    struct Case {
        int index;
        const char* display;
        const char* listTitle;
        // The index plus one, padded with blanks to three characters: 0 gives "  1", 9 gives " 10"
        // and 99 gives "100".
        const char* number;
        const char* shown;
    } cases[] = {
        {0, "Title", "READING", "  1", "Title"},
        {1, "", "READING", "  2", "READING"},
        {9, "x", "", " 10", "x"},
        {99, "y", "", "100", "y"},
    };
    int row = 0;
    for (const Case& c : cases) {
        auto* item = new CTrackItem();
        item->SetDisplayTitle(c.display);
        item->SetListTitle(c.listTitle);
        // The index only determines the number shown. The row is added at the end, so index 9
        // lands in row 2, and the call returns that row.
        const int at = list.InsertTrackRow(c.index, item, 1);
        ASSERT_EQ(at, row) << c.number;
        EXPECT_EQ(list.GetItemText(at, 0), CString(c.number));
        // The display title wins; the list title stands in only when the display title is empty.
        EXPECT_EQ(list.GetItemText(at, 1), CString(c.shown));
        EXPECT_EQ(item->GetRowState(), 1);
        // The row keeps the very pointer it was given, so the item belongs to the list from here
        // on and the test must not delete it.
        EXPECT_EQ(list.GetItemData(at), reinterpret_cast<DWORD_PTR>(item));
        ++row;
    }
    // Without a track the row still gets an item, whose title is the placeholder text.
    EXPECT_EQ(list.AddTrack(4, nullptr, 2), 4);
    EXPECT_EQ(list.GetItemText(4, 1), CString(CTrackItem::kNoTitle));
    list.DeleteItem(0);  // the rows' items go with them (the sanitizer build's leak check sees any left)
}

TEST_F(TrackLists, CustomDrawColoursTheRowsByTransferState)
{
    CColorTrackList list;
    Fill(list, 1000, {40, 100, 60});
    list.DeleteAllItems();
    // Row number and transfer state are the same here, which the table of colours below relies on.
    for (int state = 0; state < 3; ++state)
        list.AddTrack(state, nullptr, state);
    list.InsertItem(3, "bare");  // a row without an item
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);

    // Sends the notice to the host, as a list view would to its parent, and the framework reflects
    // it to the list. The handler changes colours in the structure itself, so that is returned,
    // while the message's result comes back through `answer`.
    auto draw = [&](DWORD stage, int row, int column, LRESULT* answer) {
        NMLVCUSTOMDRAW d{};
        d.nmcd.hdr.hwndFrom = list.m_hWnd;
        d.nmcd.hdr.idFrom = 1000;
        d.nmcd.hdr.code = NM_CUSTOMDRAW;
        d.nmcd.dwDrawStage = stage;
        d.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        d.iSubItem = column;
        // Unlikely colours, so that a test can tell a colour left alone from one that was set.
        d.clrText = RGB(1, 2, 3);
        d.clrTextBk = RGB(4, 5, 6);
        *answer = host_.SendMessage(WM_NOTIFY, 1000, reinterpret_cast<LPARAM>(&d));
        return d;
    };
    LRESULT answer = 0;
    draw(CDDS_PREPAINT, 0, 0, &answer);
    // Each stage has to ask for the next one: without this answer no row notices would follow, and
    // without the row's answer no cell notices.
    EXPECT_EQ(answer, CDRF_NOTIFYITEMDRAW);
    EXPECT_EQ(draw(CDDS_ITEMPREPAINT, 1, 0, &answer).clrTextBk, GetSysColor(COLOR_BTNFACE)) << "selected";
    EXPECT_EQ(answer, CDRF_NOTIFYSUBITEMDRAW);
    EXPECT_EQ(draw(CDDS_ITEMPREPAINT, 0, 0, &answer).clrTextBk, RGB(4, 5, 6));

    const COLORREF kept = RGB(1, 2, 3), grey = kit::kTransferWaitingText, black = RGB(0, 0, 0),
                   red = kit::kTransferringText;
    // State 0 greys number and title, state 1 gives a black number and a red title, and state 2
    // sets only the number to black. Column 2 keeps its colour in all three, but a row without an
    // item is black throughout.
    struct Case {
        int row;  // = transfer state; 3 has no item
        int column;
        COLORREF text;
    } cases[] = {
        {0, 0, grey},  {0, 1, grey},  {0, 2, kept},  {1, 0, black}, {1, 1, red},   {1, 2, kept},
        {2, 0, black}, {2, 1, kept},  {2, 2, kept},  {3, 0, black}, {3, 1, black}, {3, 2, black},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(draw(CDDS_ITEMPREPAINT | CDDS_SUBITEM, c.row, c.column, &answer).clrText, c.text)
            << "row " << c.row << " column " << c.column;
        EXPECT_EQ(answer, CDRF_DODEFAULT);
    }

    // The list's own painting asks the same: every title reads on the list's white ground (a waiting
    // row's was white), and only the row being transferred has a red one.
    list.SetItemState(1, 0, LVIS_SELECTED);
    // Gives every title the same dense letters, so that enough pixels have the full text colour.
    for (int row = 0; row < 3; ++row)
        list.SetItemText(row, 1, "HHHHHH");
    host_.UpdateWindow();
    list.UpdateWindow();
    platform::gdi::Bitmap shot;
    ASSERT_TRUE(platform::present::Snapshot(host_.m_hWnd, shot));
    CRect client;
    // The picture shows the host, so the list's corner within it has to be added to each cell
    // coordinate.
    list.GetWindowRect(&client);
    host_.ScreenToClient(&client);
    for (int row = 0; row < 3; ++row) {
        CRect cell;
        list.GetItemRect(row, &cell, LVIR_BOUNDS);
        // Skips the 40 pixels of the number column and covers the 100 of the title, so the
        // numbers' colours do not count.
        cell.left += 40;
        cell.right = cell.left + 100;
        int red = 0, dark = 0;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x) {
                const uint32_t pixel = shot.At(client.left + x, client.top + y);
                const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
                // The two counts may overlap: a pixel of 128, 0, 0 is both red and dark. The row
                // being transferred needs that, since its title must pass both checks below.
                red += r >= 120 && g <= 40 && b <= 40;
                dark += r < 160 && g < 160 && b < 160;
            }
        EXPECT_EQ(red > 0, row == 1) << "row " << row;
        EXPECT_GT(dark, 0) << "no text shows on row " << row;
    }
}

TEST_F(TrackLists, ConversionSourceRowsOwnTheirRecordsAndTakeEditedNames)
{
    CConvertSourceList list;
    Fill(list, 1030);
    ConvertFileInfo info;
    info.path = "C:\\music\\a.mp3";
    info.title = "a";
    EXPECT_TRUE(list.SetRowInfo(0, &info));
    info.title = "b";
    // The earlier record is released by the list, as the leak check would show.
    EXPECT_TRUE(list.SetRowInfo(0, &info)) << "replaces the row's record";
    EXPECT_TRUE(list.SetRowInfo(1, &info));
    // There are only five rows, so row 9 is refused.
    EXPECT_FALSE(list.SetRowInfo(9, &info));
    info.title = "changed later";
    const auto* record = reinterpret_cast<const ConvertFileInfo*>(list.GetItemData(0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->title, "b") << "a copy";

    // The cases run in order on one list and build on each other: the title of row 0 stays "b"
    // through the cancelled, the other-column and the refused edit, and only the accepted one
    // changes it.
    struct Case {
        const char* what;
        int row;
        int column;
        const char* text;  // null: cancelled
        const char* cell;
        const char* title;
        int edited;
        LRESULT answer;     // the dialog's answer when asked
        const char* asked;  // the title it is asked about, null: not asked
    } cases[] = {
        {"cancelled", 0, 2, nullptr, "r0c2", "b", 0, 1, nullptr},
        {"another column", 0, 3, "X", "X", "b", 0, 1, nullptr},
        {"the name column refused by the dialog", 0, 2, "Bad", "r0c2", "b", 0, 0, "Bad"},
        {"the name column", 0, 2, "New", "New", "New", 1, 1, "New"},
        {"a row without a record", 2, 2, "Lost", "r2c2", nullptr, 0, 1, nullptr},
    };
    for (const Case& c : cases) {
        host_.askedNames.clear();
        host_.nameAnswer = c.answer;
        // Has to live until the notice has been handled, because the notice points into its
        // buffer.
        CString text(c.text ? c.text : "");
        // The end notice is made by hand, without an editor window: it names the list as the
        // sender but carries the editor's control id. A null text is how a list view reports a
        // cancelled edit.
        NMLVDISPINFOA end{};
        end.hdr.hwndFrom = list.m_hWnd;
        end.hdr.idFrom = CLabelEdit::kControlId;
        end.hdr.code = LVN_ENDLABELEDITA;
        end.item.mask = LVIF_TEXT;
        end.item.iItem = c.row;
        end.item.iSubItem = c.column;
        end.item.pszText = c.text ? text.GetBuffer(text.GetLength()) : nullptr;
        // Stands for the opening of an editor; the handler has to clear it whatever the outcome.
        list.m_editing = 1;
        // The answer is 0 even for an accepted name, so the new text in the cell comes from the
        // handler and not from the list view's own default.
        EXPECT_EQ(host_.SendMessage(WM_NOTIFY, 1030, reinterpret_cast<LPARAM>(&end)), 0) << c.what;
        EXPECT_EQ(list.m_editing, 0) << c.what;
        EXPECT_EQ(list.GetItemText(c.row, c.column), CString(c.cell)) << c.what;
        EXPECT_EQ(host_.askedNames, c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{}) << c.what;
        // The row without a record has nothing to compare; its item data must not be followed.
        if (c.title) {
            const auto* r = reinterpret_cast<const ConvertFileInfo*>(list.GetItemData(c.row));
            EXPECT_EQ(r->title, c.title) << c.what;
            EXPECT_EQ(r->titleEdited, c.edited) << c.what;
        }
    }
    list.DeleteItem(1);  // records go with their rows (the leak check sees any left)
}

TEST_F(TrackLists, ConversionDestinationRowsAreTracksMadeFromTheRecords)
{
    CConvertDestList list;
    Fill(list, 1031, {40, 100});
    list.DeleteAllItems();
    // 歌 and 歌手.
    const std::string song = "\x89\xcc", singer = "\x89\xcc\x8e\xe8";
    // Title and artist are sorted separately: text in double-byte characters goes to the display
    // field, single-byte text to the list title or the artist's reading, and the other field of
    // the pair stays empty. The third case has one of each.
    struct Case {
        std::string title, artist;
        std::string displayTitle, listTitle, displayArtist, artistReading;
    } cases[] = {
        {"Song", "Band", "", "Song", "", "Band"},
        {song, singer, song, "", singer, ""},
        {song, "Band", song, "", "", "Band"},
    };
    int row = 0;
    for (const Case& c : cases) {
        ConvertFileInfo info;
        info.path = "C:\\in\\" + c.title + ".wav";
        info.title = c.title;
        info.artist = c.artist;
        info.kind = 6;
        // 44100 samples of 2 channels at 2 bytes are 176400 bytes a second, so this is 3 seconds,
        // and the item must report 3000 ms.
        info.audioDataBytes = 3 * 176400;
        info.samplingRate = 44100;
        info.channels = 2;
        info.bits = 16;
        ASSERT_EQ(list.AddFileRow(row, &info), row);
        const auto* item = reinterpret_cast<const CTrackItem*>(list.GetItemData(row));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(list.GetItemText(row, 0), kit::RowNumberText(row));
        // The row shows the title in each case, whichever of the two title fields received it.
        EXPECT_EQ(std::string(list.GetItemText(row, 1)), c.title);
        EXPECT_EQ(item->GetDisplayTitle(), c.displayTitle) << c.title;
        EXPECT_EQ(item->GetListTitle(), c.listTitle) << c.title;
        EXPECT_EQ(item->GetDisplayArtist(), c.displayArtist) << c.title;
        EXPECT_EQ(item->GetArtistReading(), c.artistReading) << c.title;
        EXPECT_EQ(item->GetRowState(), 0);
        EXPECT_EQ(item->GetSourcePath(), info.path);
        // The record's kind arrives as the item's extra value.
        EXPECT_EQ(item->GetExtraValue(), 6);
        EXPECT_EQ(item->GetWaveDuration(), 3000u);
        EXPECT_EQ(item->GetTrack(), nullptr);
        ++row;
    }
}

}  // namespace
