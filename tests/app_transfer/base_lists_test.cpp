// The transfer base's helpers on an owner dialog (engine statuses, names, default playlist names, the
// rows a run appends and their sizes, the disk space) and the two track lists of the transfer dialogs
// with tracks of the real content core (their cells, the two views, the card list's colours).
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/kit/list_colors.h"
#include "app/shell/text_utilities.h"
#include "app/transfer/transfer_ids.h"
#include "platform/debug/debug.h"
#include "platform/drives/paths.h"
#include "platform/gdi/bitmap.h"
#include "platform/present/present.h"
#include "platform/registry/profile.h"
#include "platform/shell/shell.h"
#include "tests/app_transfer/transfer_fixture.h"

namespace {

using namespace transfer_test;
namespace boxes = platform::shell::test;

// "あ" in code page 932, n times.
std::string WideText(int n)
{
    // Each character takes two bytes, so n characters make a string of 2n bytes; the name limits
    // below depend on that difference.
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\x82\xA0";
    return s;
}

class BaseTest : public TransferTest {};

// Status 10 is swallowed: nothing is posted and nothing is logged. 21 and 140 reach the dialog as
// 0, and the other codes listed pass unchanged.
TEST_F(BaseTest, EngineStatusesReachTheDialogMapped)
{
    struct Case {
        int code;
        std::vector<int> posted;
    } cases[] = {{10, {}}, {21, {0}}, {140, {0}}, {0, {0}}, {30, {30}}, {142, {142}}, {144, {144}}, {2, {2}}};
    OwnerDlg& owner = MakeOwner(1);
    for (const Case& c : cases) {
        // Both records are emptied for each case, so the counts below belong to this status alone.
        owner.statuses.clear();
        platform::debug::TakeOutput();
        AspErrorEvent record{c.code, 7, nullptr};
        owner.OnOperationStatus(&record);
        // The mapped status is posted rather than sent, so the dialog hears it only when its
        // messages are pumped.
        Pump();
        EXPECT_EQ(owner.statuses, c.posted) << c.code;
        // The engine's own code is kept in the debugger output.
        const auto lines = platform::debug::TakeOutput();
        const std::string kept = "CTransferDlg OnOperationStatus (" + std::to_string(c.code) + ",7) \n";
        // The logged line holds the code before mapping: status 21 is logged as (21,7) although
        // the dialog is told 0.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), kept), c.posted.empty() ? 0 : 1) << c.code;
    }
}

// A title is limited to 30 characters of either width: 30 wide ones (60 bytes) pass, while 31
// plain letters fail. A reading may have 60 characters but they must be single-byte, and a wide
// one brings a message of its own.
TEST_F(BaseTest, EditedNamesAreCheckedForLengthAndReadingsForSingleByteText)
{
    struct Case {
        std::string text;
        bool title;
        LRESULT kept;
        UINT message;  // 0: none
    } cases[] = {
        {WideText(30), true, 1, 0},
        {WideText(31), true, 0, 58823},
        {std::string(31, 'a'), true, 0, 58823},
        {std::string(60, 'a'), false, 1, 0},
        {std::string(61, 'a'), false, 0, 58823},
        {"abc" + WideText(1), false, 0, 50023},
        {"\xB1\xB2", false, 1, 0},  // half-width katakana is single-byte
    };
    OwnerDlg& owner = MakeOwner(0);
    for (const Case& c : cases) {
        CTrackItem item;
        item.SetEditedTitle(c.text, false);
        // An answer is queued only where a box is expected, so no unused one is left over for a
        // later case.
        if (c.message != 0)
            boxes::QueueMessageBoxAnswer(IDOK);
        // The item travels as a pointer in wParam, and lParam tells a title (1) from a reading
        // (0). The result is 1 when the name is kept and 0 when it is refused.
        EXPECT_EQ(owner.SendMessage(UM_VALIDATE_NEW_NAME, reinterpret_cast<WPARAM>(&item), c.title ? 1 : 0), c.kept)
            << c.text;
        const auto asked = boxes::TakeAskedBoxes();
        if (c.message == 0) {
            EXPECT_TRUE(asked.empty()) << c.text;
        } else {
            ASSERT_EQ(asked.size(), 1u) << c.text;
            EXPECT_EQ(asked[0].text, Text(c.message));
            EXPECT_EQ(asked[0].caption, Text(58001));
        }
    }
}

TEST_F(BaseTest, TheDefaultPlaylistNameIsTheFirstThatIsFree)
{
    const std::string name1 = std::string(transfer::DefaultPlaylistName(1));
    // The name ends in the full-width 1 (0x82 0x50), whereas the readings checked below end in a
    // plain ASCII digit.
    EXPECT_EQ(name1, "\x83\x76\x83\x8C\x83\x43\x83\x8A\x83\x58\x83\x67\x82\x50");
    // A card playlist needs no file: only the combo's entries count.
    OwnerDlg& card = MakeOwner(1);
    card.combo.AddString(transfer::DefaultPlaylistName(1));
    card.combo.AddString(transfer::DefaultPlaylistName(2));
    // The combo already has names 1 and 2, so 3 is the first free number, and the name and its
    // reading must both carry it.
    card.MakeDefaultPlaylistName(&card.combo, &card.reading);
    CString text;
    card.combo.GetWindowText(text);
    EXPECT_EQ(text, transfer::DefaultPlaylistName(3));
    card.reading.GetWindowText(text);
    EXPECT_EQ(text, CString("PLAYLIST3"));

    // A library playlist is a file of the media folder: one named with 3 moves the name on to 4.
    const std::string media = temp_.File("media");
    std::filesystem::create_directories(media);
    // The host's file name is UTF-8, while the program's strings are code page 932. These bytes
    // spell the same name as DefaultPlaylistName(3), full-width digit included, so the lookup has
    // to convert between the two to find the file.
    std::ofstream(media + "/\xE3\x83\x97\xE3\x83\xAC\xE3\x82\xA4\xE3\x83\xAA\xE3\x82\xB9\xE3\x83\x88\xEF\xBC\x93.sdi") << "x";
    platform::profile::WriteProfileString("Settings", "MediaPath", platform::paths::HostPathToWindows(media).c_str());
    EXPECT_TRUE(CTransferDlg::MediaFolderExists());
    OwnerDlg& library = MakeOwner(0);
    library.combo.AddString(transfer::DefaultPlaylistName(1));
    library.combo.AddString(transfer::DefaultPlaylistName(2));
    // The combo rules out 1 and 2 and the file rules out 3, so both sources have to be checked for
    // each number before 4 is reached.
    library.MakeDefaultPlaylistName(&library.combo, &library.reading);
    library.combo.GetWindowText(text);
    EXPECT_EQ(text, transfer::DefaultPlaylistName(4));
    library.reading.GetWindowText(text);
    EXPECT_EQ(text, CString("PLAYLIST4"));
    // The added letter names a folder that was not created. The second answer differs from the
    // first, so the setting is read again on each call.
    platform::profile::WriteProfileString("Settings", "MediaPath", (platform::paths::HostPathToWindows(media) + "x").c_str());
    EXPECT_FALSE(CTransferDlg::MediaFolderExists());
}

TEST_F(BaseTest, ARunAppendsTheCheckedRowsWaitingAndSumsTheirLengths)
{
    OwnerDlg& owner = MakeOwner(1);
    // The check-box style comes before SetCheck, because a list view keeps checks as state images
    // that this style provides.
    owner.media.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    for (int column = 0; column < 6; ++column)
        owner.media.InsertColumn(column, "", LVCFMT_LEFT, 60);
    owner.card.InsertColumn(0, "", LVCFMT_LEFT, 40);
    owner.card.InsertColumn(1, "", LVCFMT_LEFT, 200);
    const int lengths[] = {1000, 2000, 4000};
    for (int i = 0; i < 3; ++i)
        owner.media.AddRow(i, MakeTrack("T" + std::to_string(i), "t", "A", "a", lengths[i]));
    owner.card.AddTrackRow(0, MakeTrack("OnCard", "oncard", "A", "a", 8000), CTransferDlg::kRowDone);
    owner.media.SetCheck(0);
    owner.media.SetCheck(2);
    EXPECT_EQ(CTransferDlg::CountDoneRows(&owner.card), 1);
    // Only the checked rows 0 and 2 are copied, placed after the row already on the card and in
    // state 0 (waiting). Their numbers carry on from the rows in the card list, so T0 becomes "
    // 2" and T2 becomes "  3".
    EXPECT_EQ(owner.CollectCheckedItems(&owner.media, &owner.card), 1);
    ASSERT_EQ(owner.card.GetItemCount(), 3);
    const struct {
        const char* number;
        const char* title;
        int state;
    } rows[] = {{"  1", "OnCard", 2}, {"  2", "T0", 0}, {"  3", "T2", 0}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(owner.card.GetItemText(row, 0), CString(rows[row].number));
        EXPECT_EQ(owner.card.GetItemText(row, 1), CString(rows[row].title));
        EXPECT_EQ(owner.card.ItemAt(row)->GetRowState(), rows[row].state);
    }
    // The copies must be separate items, since a row's state changes during a run and each list
    // manages its own.
    EXPECT_NE(owner.card.ItemAt(1), owner.media.ItemAt(0)) << "each list owns its own item";
    EXPECT_EQ(CTransferDlg::CountDoneRows(&owner.card), 1);
    // The second argument is the row the sum starts from. From row 1 it is 1000 + 4000 = 5000, and
    // from row 0 the 8000 of the finished row joins in for 13000. A start past the last row, like
    // a null list, gives 0.
    EXPECT_EQ(CTransferDlg::SumItemSizes(&owner.card, 1), 5000);
    EXPECT_EQ(CTransferDlg::SumItemSizes(&owner.card, 0), 13000);
    EXPECT_EQ(CTransferDlg::SumItemSizes(&owner.card, 3), 0);
    EXPECT_EQ(CTransferDlg::SumItemSizes(nullptr, 0), 0);
    CTransferDlg::CheckAllRows(&owner.media, TRUE);
    EXPECT_TRUE(owner.media.GetCheck(1));
    CTransferDlg::CheckAllRows(&owner.media, FALSE);
    EXPECT_FALSE(owner.media.GetCheck(0) || owner.media.GetCheck(1) || owner.media.GetCheck(2));
}

TEST_F(BaseTest, DiskSpaceInThousandsOfBytesAsTheFileSystemTellsIt)
{
    OwnerDlg& owner = MakeOwner(0);
    const std::string root = platform::paths::HostPathToWindows(temp_.path()) + "\\";
    uint64_t free = 0, used = 0;
    // The sizes come back in units of 1000 bytes, not 1024, so the tolerance of 50000 below stands
    // for 50 MB.
    ASSERT_TRUE(owner.GetDiskSpace(root.c_str(), &free, &used));
    const auto space = std::filesystem::space(temp_.path());
    // The machine is shared: others write meanwhile. A few megabytes either way.
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(space.available / 1000), 50000.0);
    // Used space is checked through the sum, because free and used together must make up the
    // volume's capacity.
    EXPECT_NEAR(static_cast<double>(free + used), static_cast<double>(space.capacity / 1000), 50000.0);
    EXPECT_TRUE(boxes::TakeAskedBoxes().empty());

    // Values other than zero go in first, to prove that a failed query clears both outputs instead
    // of leaving them as they were.
    free = used = 7;
    boxes::QueueMessageBoxAnswer(IDOK);
    EXPECT_FALSE(owner.GetDiskSpace("Q:\\", &free, &used));
    EXPECT_EQ(free, 0u);
    EXPECT_EQ(used, 0u);
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, Text(58844));
    EXPECT_EQ(asked[0].caption, Text(58002));
}

class ListTest : public TransferTest {};

TEST_F(ListTest, TheMediaListShowsNamesOrReadingsAndSwitchingTwiceRestoresThem)
{
    OwnerDlg& owner = MakeOwner(1);
    CMediaList& list = owner.media;
    for (int column = 0; column < 6; ++column)
        list.InsertColumn(column, "", LVCFMT_LEFT, 60);
    list.SetImageList();
    // 205000 ms are 205 s, shown as 03:25. The second track has no artist: the names view puts a
    // placeholder there, but the readings view leaves the cell empty.
    list.AddRow(0, MakeTrack("\x8B\xC8", "KYOKU", "\x89\xCC", "UTA", 205000));
    list.AddRow(1, MakeTrack("Second", "second", "", "", 59999));
    struct Cell {
        int row, column;
        const char* names;
        const char* readings;
    } cells[] = {
        {0, 2, "  1", "  1"},       {0, 3, "\x8B\xC8", "KYOKU"}, {0, 4, "\x89\xCC", "UTA"},
        {0, 5, "03:25", "03:25"},   {1, 2, "  2", "  2"},         {1, 3, "Second", "second"},
        {1, 4, CTrackItem::kNoArtist, ""}, {1, 5, "00:59", "00:59"},
    };
    // Passes 0 and 2 show names and pass 1 shows readings, so the last pass proves that switching
    // back restores each text, the placeholder included.
    for (int pass = 0; pass < 3; ++pass) {
        const bool names = pass != 1;
        list.SetNamesView(names ? 1 : 0);
        list.RefreshTexts();
        for (const Cell& c : cells)
            EXPECT_EQ(list.GetItemText(c.row, c.column), CString(names ? c.names : c.readings))
                << "pass " << pass << " cell " << c.row << "," << c.column;
    }
    // Only the image is asked for, so the list's own index can be compared with the one its item
    // reports.
    LVITEMA icon{};
    icon.mask = LVIF_IMAGE;
    icon.iItem = 0;
    icon.iSubItem = CMediaList::kKindColumn;
    list.GetItem(&icon);
    EXPECT_EQ(icon.iImage, list.ItemAt(0)->GetIconIndex());
    EXPECT_EQ(list.ItemAt(0)->GetRowState(), 0);
}

// The test reads colours from a snapshot of the dialog, one row for each state: 0 waiting, 1
// transferring and 2 done.
TEST_F(ListTest, TheCardListColoursEachRowByItsTransferState)
{
    OwnerDlg& owner = MakeOwner(1);
    CCardTrackList& list = owner.card;
    list.InsertColumn(0, "", LVCFMT_LEFT, 40);
    list.InsertColumn(1, "", LVCFMT_LEFT, 200);
    for (int state = 0; state < 3; ++state)
        list.AddTrackRow(state, MakeTrack("MMMMMMMM", "m", "A", "a", 1000), state);
    // RDW_UPDATENOW paints before the call returns, so the snapshot does not catch the list half
    // drawn.
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump();
    platform::gdi::Bitmap shot;
    ASSERT_TRUE(platform::present::Snapshot(owner.m_hWnd, shot));
    CRect client;
    owner.GetClientRect(&client);
    owner.ClientToScreen(&client);
    CRect window;
    owner.GetWindowRect(&window);
    for (int state = 0; state < 3; ++state) {
        CRect cell;
        list.GetItemRect(state, &cell, LVIR_BOUNDS);
        list.ClientToScreen(&cell);
        // The cell is in screen coordinates by now, and the snapshot starts at the window's top
        // left corner, frame included. Subtracting that corner turns the cell into bitmap
        // coordinates.
        cell.OffsetRect(-window.left, -window.top);
        cell.left += 40;  // the title column
        int darkest = 255;
        bool reddish = false;
        for (int y = cell.top; y < cell.bottom; ++y)
            for (int x = cell.left; x < cell.right; ++x) {
                const uint32_t p = shot.At(x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // A pixel's brightness is its largest channel, and the lowest brightness in the
                // cell belongs to the text on its lighter background. Black text gives 0, and red
                // text gives the value of its red channel.
                darkest = std::min(darkest, std::max({r, g, b}));
                // Red must lead both other channels by more than 40, so grey edge pixels of the
                // glyphs do not count as red.
                reddish = reddish || (r > g + 40 && r > b + 40);
            }
        const struct {
            int darkest;
            // The entries are indexed by state. Brightness alone could not tell a grey from a red
            // with the same largest channel, so each state is also checked for redness.
            bool reddish;
        } expected[] = {{GetRValue(kit::kTransferWaitingText), false}, {GetRValue(kit::kTransferringText), true}, {0, false}};
        // Anti-aliased glyphs come within a step or two of their colour.
        EXPECT_NEAR(darkest, expected[state].darkest, 3) << "state " << state;
        EXPECT_EQ(reddish, expected[state].reddish) << "state " << state;
    }
}

}  // namespace
