// Runs of the recording dialog that end early or never start: a cancel in the middle, a read failure
// answered either way, the checks of the names before a run.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/app_strings.h"
#include "app/shell/profile_settings.h"
#include "app/model/playlist_item.h"
#include "app/transfer/transfer_ids.h"
#include "app/kit/scroll_text.h"
#include "platform/drives/paths.h"
#include "platform/gdi/bitmap.h"
#include "platform/present/present.h"
#include "platform/shell/shell.h"
#include "tests/card_plugin/card_builder.h"
#include "tests/cd_dialogs/record_fixture.h"
#include "tests/support/other_file_system_folder.h"

namespace record_test {
namespace {

namespace boxes = platform::shell::test;

class RecordScenarios : public RecordTest {
protected:
    int PlaylistCount(LoggingRecordDlg& d, const char* name)
    {
        const int entry = d.PlaylistCombo().FindStringExact(-1, name);
        if (entry < 0)
            return -1;
        auto* item = static_cast<CPlaylistItem*>(d.PlaylistCombo().GetItemDataPtr(entry));
        int32_t count = -1;
        if (item == nullptr || item->GetPlaylist() == nullptr || item->GetPlaylist()->GetTrackCount(&count) != S_OK)
            return -1;
        return count;
    }
};

TEST_F(RecordScenarios, ThePcFiguresAreThoseOfTheFileSystemHoldingTheMediaFolder)
{
    const test_support::OtherFileSystemFolder media;
    if (media.path().empty())
        GTEST_SKIP() << "no second file system at /dev/shm";
    MapDisc({150}, {"Disc", "1"});
    Start(false);
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(media.path()).c_str());
    LoggingRecordDlg& d = Open();
    const test_support::HostSpace space = test_support::SpaceOfHostFolder(media.path());
    const unsigned long long used = std::stoull(d.FigureText(CRecordDlg::kPcUsed).Std());
    const unsigned long long free = std::stoull(d.FigureText(CRecordDlg::kPcFree).Std());
    EXPECT_EQ(used + free, space.total / 1000);
    // Others may write meanwhile: a few megabytes either way.
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(space.free / 1000), 50000.0);
}

// The pixels of a control as its dialog shows it, row by row.
std::vector<std::vector<uint32_t>> ShownRows(HWND dialog, int id)
{
    platform::gdi::Bitmap shot;
    if (!platform::present::Snapshot(dialog, shot))
        return {};
    RECT outer{}, control{};
    GetWindowRect(dialog, &outer);
    GetWindowRect(::GetDlgItem(dialog, id), &control);
    std::vector<std::vector<uint32_t>> rows;
    for (int y = control.top - outer.top; y < control.bottom - outer.top; ++y) {
        rows.emplace_back();
        for (int x = control.left - outer.left; x < control.right - outer.left; ++x)
            rows.back().push_back(shot.At(x, y) & 0xFFFFFF);
    }
    return rows;
}

// The most digits "%9d" gives: the figure fits its field, so a field with room to spare shows the same pixels
// and no more text.
TEST_F(RecordScenarios, ANineDigitFigureShowsWholeInItsField)
{
    MapDisc({150}, {"Disc", "1"});
    Start(false);
    LoggingRecordDlg& d = Open();
    for (int id : {CRecordDlg::kPcUsed, CRecordDlg::kPcFree, CRecordDlg::kCardUsed, CRecordDlg::kCardFree}) {
        auto* figure = static_cast<CScrollText*>(CWnd::FromHandlePermanent(::GetDlgItem(d.m_hWnd, id)));
        ASSERT_NE(figure, nullptr);
        // In the face the dialog names, "ＭＳ ゴシック".
        figure->SetText("999999999KB", "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", RGB(0, 0, 0), 0);
        Pump();
        const std::vector<std::vector<uint32_t>> shown = ShownRows(d.m_hWnd, id);
        CRect field;
        figure->GetWindowRect(&field);
        d.ScreenToClient(&field);
        ASSERT_FALSE(shown.empty());
        EXPECT_LE(figure->TextWidth(), static_cast<UINT>(field.Width())) << id;

        // The same picture under the same text in a field with room to its right and below.
        CBitmap small;
        small.Attach(figure->m_background.Detach());
        CClientDC dc(figure);
        figure->m_background.CreateCompatibleBitmap(&dc, field.Width() + 8, field.Height() + 4);
        {
            CDC from, to;
            from.CreateCompatibleDC(&dc);
            to.CreateCompatibleDC(&dc);
            CBitmap* oldFrom = from.SelectObject(&small);
            CBitmap* oldTo = to.SelectObject(&figure->m_background);
            const uint32_t plate = shown[0][0];
            to.FillSolidRect(0, 0, field.Width() + 8, field.Height() + 4,
                             RGB(plate >> 16, (plate >> 8) & 0xFF, plate & 0xFF));
            to.BitBlt(0, 0, field.Width(), field.Height(), &from, 0, 0, SRCCOPY);
            from.SelectObject(oldFrom);
            to.SelectObject(oldTo);
        }
        figure->MoveWindow(field.left, field.top, field.Width() + 8, field.Height() + 4);
        figure->Render();
        figure->Invalidate();
        Pump();
        const std::vector<std::vector<uint32_t>> roomy = ShownRows(d.m_hWnd, id);
        ASSERT_EQ(roomy.size(), shown.size() + 4);
        for (size_t y = 0; y < roomy.size(); ++y)
            for (size_t x = 0; x < roomy[y].size(); ++x) {
                const bool inField = y < shown.size() && x < shown[y].size();
                ASSERT_EQ(roomy[y][x], inField ? shown[y][x] : shown[0][0])
                    << "control " << id << " cuts the text at " << x << ", " << y;
            }
    }
}

TEST_F(RecordScenarios, ACancelInTrackThreeOfFiveKeepsTwoInTheNewPlaylist)
{
    MapDisc({150, 150, 150, 150, 150}, {"Disc", "1", "2", "3", "4", "5"});
    Start(false);
    LoggingRecordDlg& d = Open();
    Click(CRecordDlg::kSelectAll);
    // The cancel comes while the third track is read.
    d.afterCommand = [&](UINT id) {
        if (id == ID_TRANSFER_NEXT_ITEM && d.CurrentRow() == 2 && d.Progress())
            d.Progress()->PostMessage(WM_COMMAND, IDCANCEL, 0);
    };
    Click(CRecordDlg::kExecute);
    ASSERT_NE(d.Progress(), nullptr);
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(d.EndResult(), -1);
    EXPECT_EQ(d.Progress(), nullptr);
    EXPECT_TRUE(boxes::TakeAskedBoxes().empty());
    // Two files, no partial third, and the playlist with the two.
    EXPECT_EQ(ContentFiles().size(), 2u);
    EXPECT_EQ(PlaylistCount(d, "Disc"), 2);
    EXPECT_TRUE(controller_->NewOutputs().empty());
}

TEST_F(RecordScenarios, AReadFailureAnsweredNoAbortsTheTrackAndEndsTheDialog)
{
    MapDisc({150, 150, 150}, {"Disc", "1", "2", "3"});
    Start(false);
    LoggingRecordDlg& d = Open();
    Click(CRecordDlg::kSelectAll);
    Click(CRecordDlg::kExecute);
    {
        ClockMinder minder;
        ASSERT_TRUE(RunUntil([&] { return d.Progress() && d.Progress()->m_doneCount == 1; }));
    }
    boxes::QueueMessageBoxAnswer(IDNO);
    {
        ClockMinder minder;
        d.SendMessage(UM_TRANSFER_STATUS, 30, 0);
        Pump();
    }
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, LoadAppString(57352));
    EXPECT_EQ(d.EndResult(), IDOK);
    EXPECT_FALSE(d.Recording());
    // The first track's file stays; the one being read is gone.
    EXPECT_EQ(ContentFiles().size(), 1u);
}

TEST_F(RecordScenarios, AReadFailureAnsweredYesRecordsAgainInTheAnalogueModeWithoutTheEarlierFiles)
{
    MapDisc({150, 150, 150}, {"Disc", "1", "2", "3"});
    Start(false);
    LoggingRecordDlg& d = Open();
    Click(CRecordDlg::kSelectAll);
    Click(CRecordDlg::kExecute);
    {
        ClockMinder minder;
        ASSERT_TRUE(RunUntil([&] { return d.Progress() && d.Progress()->m_doneCount == 1; }));
    }
    ASSERT_GE(ContentFiles().size(), 1u);
    const std::filesystem::path first = ContentFiles()[0];
    boxes::QueueMessageBoxAnswer(IDYES);
    {
        ClockMinder minder;
        d.SendMessage(UM_TRANSFER_STATUS, 30, 0);
        Pump();
    }
    EXPECT_EQ(settings::ReadInt(settings::kAnalogCheck, 0), 1);
    // The run starts over with every checked track: the file finished before is not kept beside it.
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_LE(controller_->NewOutputs().size(), 1u);
    if (d.Progress() != nullptr) {
        EXPECT_EQ(d.Progress()->ModeValue(), 3);
        EXPECT_EQ(d.PlaylistList().GetItemCount(), 3);
        ClockMinder minder;
        d.Progress()->SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
    RunEnded();
    boxes::TakeAskedBoxes();
}

TEST_F(RecordScenarios, TheNameChecksComeInTheirOrderAndFocusTheirField)
{
    MapDisc({150, 150}, {"Disc", "1", "2"});
    Start(false);
    LoggingRecordDlg& d = Open();
    CheckRow(0);
    const std::string a = "\x82\xA0";  // a double-byte character
    struct Case {
        const char* name;
        const char* reading;
        const char* artist;
        const char* artistReading;
        UINT message;
        int focus;
    } cases[] = {
        {"", "\x82\xA0", "", "", 58823, CRecordDlg::kPlaylistCombo},
        {"Disc", "\x82\xA0", "", "\x82\xA0", 50023, CRecordDlg::kReadingEdit},
        {"Disc", "", "", "\x82\xA0", 50023, CRecordDlg::kArtistReadingEdit},
        {"1234567890123456789012345678901", "", "1234567890123456789012345678901", "", 58823,
         CRecordDlg::kPlaylistCombo},
        {"Disc", "", "1234567890123456789012345678901", "", 58823, CRecordDlg::kArtistEdit},
        {"Disc", "1234567890123456789012345678901234567890123456789012345678901", "", "", 58824,
         CRecordDlg::kReadingEdit},
        {"Disc", "", "", "1234567890123456789012345678901234567890123456789012345678901", 58824,
         CRecordDlg::kArtistReadingEdit},
        {"a/b", "", "", "", 50026, CRecordDlg::kPlaylistCombo},
        // No playlist file can have these names.
        {"..", "", "", "", 50026, CRecordDlg::kPlaylistCombo},
        {"a\tb", "", "", "", 50026, CRecordDlg::kPlaylistCombo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.PlaylistCombo().SetWindowText(c.name);
        d.ReadingEdit().SetWindowText(c.reading);
        d.ArtistEdit().SetWindowText(c.artist);
        d.ArtistReadingEdit().SetWindowText(c.artistReading);
        boxes::QueueMessageBoxAnswer(IDOK);
        Click(CRecordDlg::kExecute);
        EXPECT_EQ(d.Progress(), nullptr);
        const auto asked = boxes::TakeAskedBoxes();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text, LoadAppString(c.message));
        const HWND focus = ::GetFocus();
        const HWND field = ::GetDlgItem(d.m_hWnd, c.focus);
        EXPECT_TRUE(focus == field || ::GetParent(focus) == field);
    }
}

// A new playlist the controller cannot make is reported before the run's own box: the recorded track is
// in the library, but no playlist holds it.
TEST_F(RecordScenarios, ANewPlaylistThatCannotBeMadeIsReported)
{
    MapDisc({150}, {"Disc", "1"});
    Start(false);
    LoggingRecordDlg& d = Open();
    // A file that is no playlist already has the new playlist's file name.
    { std::ofstream(media_.File("Disc.sdi")) << "not a playlist"; }
    Click(CRecordDlg::kSelectAll);
    boxes::QueueMessageBoxAnswer(IDOK);
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CRecordDlg::kExecute);
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(d.EndResult(), -1);
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, LoadAppString(58836));
    EXPECT_EQ(asked[0].caption, LoadAppString(58007));
    EXPECT_EQ(asked[1].text, LoadAppString(58845));
    EXPECT_EQ(LibraryPlaylistCount("Disc"), -1);
    EXPECT_EQ(ContentFiles().size(), 1u);
    EXPECT_TRUE(controller_->NewOutputs().empty());
}

// The playlist's rows and the checked rows together may reach 99; one more refuses the run.
TEST_F(RecordScenarios, NinetyNineRowsStartAndAHundredAreRefused)
{
    MapDisc({150, 150, 150}, {"Disc", "1", "2", "3"});
    Start(false);
    LoggingRecordDlg& d = Open();
    struct Case {
        int listed;
        bool starts;
    } cases[] = {{96, true}, {97, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        d.PlaylistList().DeleteAllItems();
        ITrack* track = d.CdList().ItemAt(0)->GetTrack();
        for (int row = 0; row < c.listed; ++row)
            d.AddTrackRow(0, row, track, nullptr);
        Click(CRecordDlg::kSelectAll);
        if (!c.starts)
            boxes::QueueMessageBoxAnswer(IDOK);
        Click(CRecordDlg::kExecute);
        const auto asked = boxes::TakeAskedBoxes();
        if (c.starts) {
            EXPECT_TRUE(asked.empty());
            ASSERT_NE(d.Progress(), nullptr);
            EXPECT_EQ(d.PlaylistList().GetItemCount(), 99);
            EXPECT_EQ(d.Progress()->m_totalCount, 3);
            ClockMinder minder;
            d.Progress()->SendMessage(WM_COMMAND, IDCANCEL, 0);
            ASSERT_TRUE(RunEnded());
        } else {
            EXPECT_EQ(d.Progress(), nullptr);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].text, LoadAppString(58830));
            EXPECT_EQ(d.PlaylistList().GetItemCount(), 97);
        }
    }
}

// Writes a file onto the card through the drive's own file calls.
bool WriteCardFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD wrote = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                    wrote == bytes.size();
    CloseHandle(file);
    return ok;
}

// A card may hold 999 tracks: its tracks and the checked rows may reach that, one more refuses the send
// once the tracks are recorded (50005), and the recorded files stay on the PC.
class CardTrackLimit : public RecordScenarios, public ::testing::WithParamInterface<unsigned> {};

TEST_P(CardTrackLimit, TheCardsTracksAndTheCheckedRowsMayReachNineHundredNinetyNine)
{
    const unsigned onCard = GetParam();
    const bool sends = onCard + 3 <= 999;
    MapDisc({150, 150, 150}, {"Disc", "One", "Two", "Three"});
    Start(true, [&] {
        // The card's catalogue: `onCard` one-part tracks of a second.
        sdaudio::CardBuilder card;
        for (unsigned number = 1; number <= onCard; ++number)
            card.AddTrack({number}, 1000);
        const std::string folder = std::string(1, kCardLetter) + ":\\SD_AUDIO";
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(WriteCardFile(folder + "\\SD_AUDIO.PLM", card.PlmFile()));
        ASSERT_TRUE(WriteCardFile(folder + "\\SD_AUDIO.TKM", card.TkmFile()));
    });
    LoggingRecordDlg& d = Open();
    ASSERT_TRUE(d.CardUsable());
    ASSERT_EQ(controller_->GetCardTrackCount(CLibraryController::kCardLocation), static_cast<int>(onCard));
    Click(CRecordDlg::kSelectAll);
    // An allowed send is stopped after its first title.
    bool stopped = false;
    ASSERT_NO_FATAL_FAILURE(RecordStoppingTheSendAfterItsFirstTitle(d, stopped));
    EXPECT_EQ(stopped, sends);
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, LoadAppString(sends ? 58851 : 50005));
    if (!sends) {
        EXPECT_EQ(asked[0].caption, LoadAppString(58003));
    }
    EXPECT_EQ(d.EndResult(), -1);
    EXPECT_EQ(ContentFiles().size(), 3u);
    EXPECT_EQ(LibraryPlaylistCount("Disc"), 3);
    const std::string folder = CardFolder();
    EXPECT_EQ(folder.find("AOB") != std::string::npos, sends) << folder;
    EXPECT_EQ(ImageOn(kCardLetter).Fsck().exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Limit, CardTrackLimit, ::testing::Values(996u, 997u));

}  // namespace
}  // namespace record_test
