// The name-reading capture: typed single-byte characters and input-method readings reach the reading
// box until it holds 60 characters, on the edit's own window and through the hook on a combo box's
// edit; and the playlist combo box's entries own their items.
#include "app/kit/limit_edit.h"
#include "tests/app_kit/kit_fixture.h"

namespace {

using namespace kit_test;

class ReadingCapture : public KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ASSERT_TRUE(box_.Create("Edit", "", WS_CHILD | WS_VISIBLE, CRect(10, 200, 300, 220), CWnd::FromHandle(parent_), 2));
    }
    CString Box() const
    {
        CString text;
        box_.GetWindowText(text);
        return text;
    }
    CWnd box_;
};

// "あ" is a double-byte character typed without the input method.

TEST_F(ReadingCapture, OwnEditCollectsTypedCharactersAndReadingsOnce)
{
    struct Case {
        const char* what;
        const char* before;  // the reading box's text at the start
        const char* typed;
        const char* result;  // an input-method result, or null
        const char* reading;
        const char* expected;
    } cases[] = {
        {"typed directly", "", "abc", nullptr, nullptr, "abc"},
        {"a conversion appends its reading once", "", "", kKanjiResult, kKanjiReading, kKanjiReading},
        {"typing after a conversion", "", "z", kKanjiResult, kKanjiReading, "\x82\xa9\x82\xf1" "a" "\x82\xb6" "z"},
        {"double-byte typing is no reading", "", "\x82\xa0", nullptr, nullptr, ""},
        {"nor is a trail byte that looks like a letter", "", "\x83\x41" "b", nullptr, nullptr, "b"},
        {"half-width katakana are", "", "\xb1", nullptr, nullptr, "\xb1"},
        {"a full box takes nothing", "012345678901234567890123456789012345678901234567890123456789", "x", nullptr, nullptr,
         "012345678901234567890123456789012345678901234567890123456789"},
        {"59 characters take a whole reading", "01234567890123456789012345678901234567890123456789012345678", "", kKanjiResult,
         kKanjiReading, "01234567890123456789012345678901234567890123456789012345678" "\x82\xa9\x82\xf1" "a" "\x82\xb6"},
    };
    for (const Case& c : cases) {
        CLimitEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 300, 30), CWnd::FromHandle(parent_), 1));
        edit.m_readingBox = &box_;
        box_.SetWindowText(c.before);
        edit.SetFocus();
        if (c.result) {
            platform::input::ComposeResult(c.result, c.reading);
            Pump();
        }
        platform::input::Text(c.typed);
        Pump();
        EXPECT_EQ(Box(), CString(c.expected)) << c.what;
        edit.DestroyWindow();
    }
}

TEST_F(ReadingCapture, HookCollectsForAComboBoxEdit)
{
    CComboBox combo;
    ASSERT_TRUE(combo.Create("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 200, 120), CWnd::FromHandle(parent_), 3));
    HWND field = ::GetDlgItem(combo.m_hWnd, kComboEditId);
    ASSERT_NE(field, nullptr);
    CLimitEdit watcher;
    watcher.m_watched = field;
    watcher.m_readingBox = &box_;
    WatchedLimitEdits().push_back(&watcher);
    g_nameLimitHook = SetWindowsHookExA(WH_GETMESSAGE, NameLimitHookProc, nullptr, GetCurrentThreadId());
    ::SetFocus(field);
    platform::input::Text("ab");
    Pump();
    platform::input::ComposeResult(kKanjiResult, kKanjiReading);
    Pump();
    platform::input::Text("c\x82\xa0\x83\x41");
    Pump();
    UnhookWindowsHookEx(g_nameLimitHook);
    g_nameLimitHook = nullptr;
    WatchedLimitEdits().clear();
    EXPECT_EQ(Box(), CString("ab" "\x82\xa9\x82\xf1" "a" "\x82\xb6" "c"));
    CString typed;
    combo.GetWindowText(typed);
    EXPECT_EQ(typed, CString("ab" "\x8a\xbf" "a" "\x8e\x9a" "c\x82\xa0\x83\x41"));
}

TEST_F(ReadingCapture, PlaylistComboEntriesOwnTheirItems)
{
    CPlaylistComboBox combo;
    ASSERT_TRUE(combo.Create("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 200, 120), CWnd::FromHandle(parent_), 4));
    EXPECT_GE(combo.InsertPlaylist(0, nullptr), 0);
    EXPECT_GE(combo.InsertPlaylist(1, nullptr), 0);
    // The entry for every track is named by the string library, once the program has loaded it.
    HMODULE strings = LoadLibraryA("kestrelStrJp.dll");
    ASSERT_NE(strings, nullptr);
    EXPECT_GE(combo.InsertAllEntry(0, nullptr), 0);
    FreeLibrary(strings);
    CString all;
    combo.GetLBText(0, all);
    EXPECT_EQ(all, CString("\x91\x53\x8b\xc8")) << "string 58723";
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_NE(combo.GetItemDataPtr(0), nullptr);
    EXPECT_EQ(combo.DeleteItemAt(0), 1);
    EXPECT_EQ(combo.GetCount(), 2);
    combo.DestroyWindow();  // the rest go with the window (the leak check of the sanitizer build sees any left)
}

}  // namespace
