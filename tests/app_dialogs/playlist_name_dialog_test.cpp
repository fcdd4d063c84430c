// The playlist-name dialog: its checks in order, each refusal's message and focus with the item left as
// it was, what is stored when all pass, the reading typed in the name box, and Enter and Escape that do
// not end it.
#include "app/windows/dialogs/playlist_name_dialog.h"

#include "app/shell/app_strings.h"
#include "tests/app_dialogs/dialog_fixture.h"

namespace {

using namespace dialogs_test;

// Searching the name byte by byte for forbidden characters would find a backslash here and refuse
// a valid name.
constexpr char kSo[] = "\x83\x5c";     // "ソ": its trail byte is the backslash's
constexpr char kWideA[] = "\x82\xa0";  // "あ"

// The count is in repeats, not bytes: 30 times kSo is 30 characters but 60 bytes, which tells a
// limit on characters from one on bytes.
std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The buffer is far larger than the longest text used here, 62 bytes for 31 double-byte
// characters, so nothing is cut off.
std::string ItemText(HWND dialog, int id)
{
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

class PlaylistNameDialog : public DialogTest {};

// Each row gets a fresh item and dialog, fills both boxes and clicks OK. The second row has a
// fault in both texts, and the refusal it expects shows which check comes first.
TEST_F(PlaylistNameDialog, ChecksInOrderAndStoresOnlyWhatPassesThemAll)
{
    struct Case {
        const char* what;
        std::string name;
        std::string reading;
        UINT refusal;   // 0: stored
        int focusedId;  // the edit that takes the focus after a refusal
    } cases[] = {
        {"an empty name", "", "abc", 50025, 1022},
        {"a full-width reading, before the name's own faults", "a?b", std::string("a") + kWideA, 50023, 1023},
        {"a backslash", "a\\b", "ab", 50026, 1022},
        {"a question mark", "why?", "ab", 50026, 1022},
        {"30 characters", Repeat("a", 30), "a", 0, 0},
        {"31 characters", Repeat("a", 31), "a", 58823, 1022},
        {"30 double-byte characters count as 30", Repeat(kSo, 30), "so", 0, 0},
        {"31 double-byte characters", Repeat(kSo, 31), "so", 58823, 1022},
        {"a reading of 60", "n", Repeat("r", 60), 0, 0},
        {"a reading of 61", "n", Repeat("r", 61), 58824, 1023},
        {"a trail byte like a backslash is no backslash", kSo, "\xbf", 0, 0},  // ソ read ｿ
    };
    for (const Case& c : cases) {
        CPlaylistItem item;
        CPlaylistNameDlg dialog;
        dialog.m_item = &item;
        HWND focus = nullptr;
        DWORD selection = 0;
        std::string nameLeft;
        if (c.refusal)
            platform::shell::test::QueueMessageBoxAnswer(IDOK);
        // After a refusal the dialog is still open, so the last step can read the focus, the
        // selection and the name left in the box. No step remains then, and the fixture ends the
        // dialog with -2.
        Steps({[&](HWND d) {
                   SetDlgItemTextA(d, 1022, c.name.c_str());
                   SetDlgItemTextA(d, 1023, c.reading.c_str());
               },
               Click(IDOK),
               [&](HWND d) {
                   focus = GetFocus();
                   // EM_GETSEL returns the start of the selection in the low word and its end in
                   // the high word.
                   selection = static_cast<DWORD>(SendMessageA(focus, EM_GETSEL, 0, 0));
                   nameLeft = ItemText(d, 1022);
                   EXPECT_EQ(GetDlgCtrlID(focus), c.focusedId) << c.what;
               }});
        const INT_PTR result = dialog.DoModal();
        // Taken once per row, before the branch, so the boxes counted below belong to this row
        // alone.
        const auto boxes = platform::shell::test::TakeAskedBoxes();
        if (!c.refusal) {
            EXPECT_EQ(result, IDOK) << c.what;
            EXPECT_TRUE(boxes.empty()) << c.what;
            EXPECT_EQ(item.GetEditedReading(), c.reading) << c.what;
            // Just not empty, since the name is stored in a coded form; the next test compares
            // that form.
            EXPECT_FALSE(item.GetEditedName().empty()) << c.what;
            continue;
        }
        EXPECT_EQ(result, -2) << c.what << ": the dialog stays open";
        // ASSERT, because the lines below index the first box.
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, LoadAppString(c.refusal)) << c.what;
        EXPECT_EQ(boxes[0].caption, LoadAppString(58001)) << c.what;
        EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK)) << c.what;
        EXPECT_EQ(nameLeft, c.name) << c.what << ": the texts stay as typed";
        EXPECT_TRUE(item.GetEditedName().empty() && item.GetEditedReading().empty()) << c.what << ": the item is untouched";
        // An empty name leaves nothing to select. Otherwise the selection runs from 0 to the
        // length in bytes: 61 for the long reading, 62 for 31 double-byte characters.
        if (c.refusal != 50025) {
            const std::string& edited = c.focusedId == 1022 ? c.name : c.reading;
            EXPECT_EQ(LOWORD(selection), 0) << c.what << ": all selected";
            EXPECT_EQ(HIWORD(selection), edited.size()) << c.what << ": all selected";
        }
    }
}

TEST_F(PlaylistNameDialog, StoresTheNameCodedAndTheReadingAsTyped)
{
    CPlaylistItem item;
    CPlaylistNameDlg dialog;
    dialog.m_item = &item;
    // A value the box would not show, so that a step that never ran cannot pass for an empty name.
    std::string shownName = "unset";
    Steps({[&](HWND d) {
               shownName = ItemText(d, 1022);
               SetDlgItemTextA(d, 1022, kSo);
               SetDlgItemTextA(d, 1023, "\xbf");
           },
           Click(IDOK)});
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shownName, "") << "a playlist never named is offered no name";
    // The expected name is made by the item's own coding, so this test need not know the format.
    // The reading is compared byte for byte.
    CPlaylistItem coded;
    coded.SetEditedName(kSo, true);
    EXPECT_EQ(item.GetEditedName(), coded.GetEditedName());
    EXPECT_EQ(item.GetEditedReading(), "\xbf");
}

TEST_F(PlaylistNameDialog, OnlyTheButtonsEndIt)
{
    CPlaylistItem item;
    CPlaylistNameDlg dialog;
    dialog.m_item = &item;
    bool stillOpen = false;
    // A name is filled in first, so an Enter taken as OK would have something to store; the item
    // must still be empty afterwards.
    Steps({[](HWND d) { SetDlgItemTextA(d, 1022, "name"); }, Key(VK_RETURN), Key(VK_ESCAPE),
           [&](HWND d) { stillOpen = IsWindowVisible(d); }});
    EXPECT_EQ(dialog.DoModal(), -2);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(platform::shell::test::TakeAskedBoxes().empty());
    EXPECT_TRUE(item.GetEditedName().empty());

    // The same dialog object is opened a second time, now to be ended by its Cancel button.
    Steps({Click(IDCANCEL)});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(PlaylistNameDialog, TheNameBoxFillsTheReadingBox)
{
    CPlaylistItem item;
    CPlaylistNameDlg dialog;
    dialog.m_item = &item;
    std::string reading;
    // The text goes in as keyboard input to the focused name box, because the reading is gathered
    // from typing. The last step reads the other box while the dialog is still open.
    Steps({[](HWND d) { SetFocus(GetDlgItem(d, 1022)); }, [](HWND) { platform::input::Text("ab"); },
           [&](HWND d) { reading = ItemText(d, 1023); }});
    dialog.DoModal();
    EXPECT_EQ(reading, "ab");
}

TEST_F(PlaylistNameDialog, WithoutAnItemNothingShows)
{
    CPlaylistNameDlg dialog;
    bool shown = false;
    // Runs only if a modal loop starts, so the flag stays false when DoModal returns at once.
    Steps({[&](HWND) { shown = true; }});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(shown);
}

}  // namespace
