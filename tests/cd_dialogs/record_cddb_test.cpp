// The recording dialog over a disc without CD-TEXT: titled by the CDDB stand-in's one match, or by the
// match chosen among two (the row, OK without a choice, Cancel), and, with the control absent, never by
// the disc before; the control's absence told once for each `UseCDDB` value that is not 8 or 9.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/cd/cddb/cddb_ui.h"
#include "app/cd/cddb_standin/disc_id.h"
#include "app/cd/cddb_standin/standin_control.h"
#include "app/cd/dialogs/cddb_match_dialog.h"
#include "app/cd/dialogs/program_cddb_ui.h"
#include "app/cd/drive/cddb_track_text.h"
#include "app/shell/app_strings.h"
#include "app/shell/profile_settings.h"
#include "app/transfer/transfer_dialog.h"
#include "platform/dialogs/dialogs.h"
#include "platform/shell/shell.h"
#include "tests/cd_cddb/cddb_fixture.h"
#include "tests/cd_dialogs/record_fixture.h"

namespace record_test {
namespace {

namespace boxes = platform::shell::test;

class RecordCddb : public RecordTest {
protected:
    void SetUp() override
    {
        RecordTest::SetUp();
        if (IsSkipped())
            return;
        std::filesystem::create_directories(temp_.File("cddb"));
        cddb_standin::State().Reset();
        cddb_standin::Install(temp_.File("cddb"));
        cddb::SetCddbUi(&ui_);
        settings::WriteInt(settings::kUseCddb, 1);
        settings::WriteText(settings::kCddbUserHandle, "9876543210");
        TheDiscTextCache() = {};
    }
    void TearDown() override
    {
        platform::dialogs::SetModalIdleHandler(nullptr);
        RecordTest::TearDown();
        cddb::SetCddbUi(nullptr);
        cddb_standin::Remove();
        TheDiscTextCache() = {};
    }
    // The disc's table of contents as the MCI device reads it, which the control looks up.
    cddb::DiscToc Toc()
    {
        cddb::CdAudioDevice& device = cddb::GetCdAudioDevice();
        uint32_t id = 0;
        cddb::DiscToc toc;
        EXPECT_EQ(device.Open("D:", &id), 0u);
        EXPECT_TRUE(device.ReadToc(id, &toc));
        device.Close(id);
        return toc;
    }
    void AddRecord(const std::string& category, const std::string& discTitle, const std::vector<std::string>& tracks)
    {
        const cddb::DiscToc toc = Toc();
        char id[9];
        std::snprintf(id, sizeof id, "%08x", cddb_standin::CddbDiscId(toc));
        std::filesystem::create_directories(temp_.File("cddb") + "/" + category);
        std::ofstream(temp_.File("cddb") + "/" + category + "/" + id, std::ios::binary)
            << cddb_test::XmcdRecord(toc, discTitle, tracks);
    }
    // The rows' titles and the playlist name the dialog offers.
    std::vector<std::string> Shown(LoggingRecordDlg& d)
    {
        std::vector<std::string> shown;
        CString name;
        d.PlaylistCombo().GetWindowText(name);
        shown.push_back(name.Std());
        for (int row = 0; row < d.CdList().GetItemCount(); ++row)
            shown.push_back(d.CdList().GetItemText(row, CRecordTrackList::kTitleColumn).Std());
        return shown;
    }
    // Each match dialog that shows gets the next of `acts`: the row to select (0-based, -1 none), OK or
    // Cancel, and, when it stays open, Cancel after that.
    struct Act {
        int row;
        bool ok;
        bool cancelAfter;
    };
    void AnswerMatchDialogs(std::vector<Act> acts)
    {
        ui_.acts = std::move(acts);
        ui_.choices = 0;
        platform::dialogs::SetModalIdleHandler([this](HWND dialog) {
            if (::GetDlgItem(dialog, CCDDBMatchDlg::kList) == nullptr || ui_.choices == 0 ||
                static_cast<size_t>(ui_.choices) > ui_.acts.size())
                return;
            const Act& act = ui_.acts[static_cast<size_t>(ui_.choices - 1)];
            if (ui_.step == 0) {
                if (act.row >= 0) {
                    auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(dialog, CCDDBMatchDlg::kList)));
                    list->SetItemState(act.row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                }
                ::PostMessageA(dialog, WM_COMMAND, act.ok ? IDOK : IDCANCEL, 0);
            } else if (ui_.step == 1 && act.cancelAfter) {
                ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            ++ui_.step;
        });
    }
    size_t MatchDialogsShown() const { return static_cast<size_t>(ui_.choices); }

    // The program's CDDB side, counting the choices it is asked for.
    struct CountingUi final : cddb::CddbUi {
        int ShowMessage(const cddb::CddbMessage& message) override
        {
            return cd_dialogs::TheProgramCddbUi().ShowMessage(message);
        }
        std::optional<int> ChooseMatch(const CDDBDiscTexts& candidates) override
        {
            ++choices;
            step = 0;
            return cd_dialogs::TheProgramCddbUi().ChooseMatch(candidates);
        }
        std::string LoadText(int id) override { return cd_dialogs::TheProgramCddbUi().LoadText(id); }
        std::vector<Act> acts;
        int choices = 0;
        int step = 0;
    } ui_;
};

TEST_F(RecordCddb, OneMatchTitlesTheRows)
{
    MapDisc({150, 150, 150}, {});
    AddRecord("rock", "Loud / Red", {"x", "y", "z"});
    Start(false);
    LoggingRecordDlg& d = Open();
    EXPECT_EQ(Shown(d), (std::vector<std::string>{"Red", "x", "y", "z"}));
    CString artist;
    d.ArtistEdit().GetWindowText(artist);
    EXPECT_EQ(artist.Std(), "Loud");
    EXPECT_TRUE(boxes::TakeAskedBoxes().empty());
}

// Two matches open the choice: the second row gives its texts; OK without a choice asks for one (58896)
// and Cancel, in both passes of the look-up, leaves the disc's default names.
TEST_F(RecordCddb, TwoMatchesAreChosenAmongThroughTheMatchDialog)
{
    MapDisc({150, 150, 150}, {});
    Start(false);
    // Without the service: the default names.
    settings::WriteInt(settings::kUseCddb, 0);
    std::vector<std::string> defaults = Shown(Open());
    ASSERT_EQ(defaults.size(), 4u);
    EXPECT_EQ(defaults[0], transfer::DefaultPlaylistName(1).Std());
    controller_->SetRecordDialog(nullptr);
    dialog_.reset();
    settings::WriteInt(settings::kUseCddb, 1);
    AddRecord("jazz", "Quartet / Blue", {"a", "b", "c"});
    AddRecord("rock", "Loud / Red", {"x", "y", "z"});

    struct Case {
        const char* what;
        std::vector<Act> acts;
        size_t dialogs;
        std::vector<std::string> boxes;
        std::vector<std::string> shown;
    } cases[] = {
        {"the second row", {{1, true, false}}, 1, {}, {"Red", "x", "y", "z"}},
        {"OK without a choice, then Cancel", {{-1, true, true}, {-1, false, false}}, 2, {LoadAppString(58896)},
         defaults},
        {"Cancel", {{-1, false, false}, {-1, false, false}}, 2, {}, defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TheDiscTextCache() = {};
        for (size_t i = 0; i < c.boxes.size(); ++i)
            boxes::QueueMessageBoxAnswer(IDOK);
        AnswerMatchDialogs(c.acts);
        LoggingRecordDlg& d = Open();
        platform::dialogs::SetModalIdleHandler(nullptr);
        EXPECT_EQ(MatchDialogsShown(), c.dialogs);
        std::vector<std::string> asked;
        for (const auto& box : boxes::TakeAskedBoxes())
            asked.push_back(box.text);
        EXPECT_EQ(asked, c.boxes);
        EXPECT_EQ(Shown(d), c.shown);
        controller_->SetRecordDialog(nullptr);
        dialog_.reset();
    }
}

// Without the CDDB control the client reads no table of contents (the first look-up says the control
// cannot be used): a disc without CD-TEXT after one with it must not be offered the first one's titles.
TEST_F(RecordCddb, WithoutTheControlASecondDiscDoesNotGetTheFirstOnesTitles)
{
    cddb_standin::Remove();
    settings::WriteInt(settings::kUseCddb, 0);
    MapDisc({150, 150, 150}, {"Disc", "One", "Two", "Three"});
    Start(false);
    boxes::QueueMessageBoxAnswer(IDOK);
    EXPECT_EQ(Shown(Open()), (std::vector<std::string>{"Disc", "One", "Two", "Three"}));
    const auto first = boxes::TakeAskedBoxes();
    ASSERT_EQ(first.size(), 1u);
    controller_->SetRecordDialog(nullptr);
    dialog_.reset();

    // The next start of the program, with another disc in the drive.
    StopController();
    MapDisc({150, 150}, {});
    StartController();
    ASSERT_EQ(controller_->OpenCdSource(), 1);
    const std::vector<std::string> shown = Shown(Open());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], transfer::DefaultPlaylistName(1).Std());
    EXPECT_NE(shown[1], "One");
    EXPECT_NE(shown[2], "Two");
    EXPECT_TRUE(boxes::TakeAskedBoxes().empty());
}

// The disc look-up reads the table of contents through the CDDB client before it asks `UseCDDB` whether
// to look the disc up: the client is made whatever the value is, and its first use says that the control
// cannot be used, unless `UseCDDB` already marks the control missing (8, 9). That mark is written for 0
// and 1, so the message shows once; any other value stays and the message shows at each look-up.
class RecordWithoutTheControl : public RecordCddb, public ::testing::WithParamInterface<int> {};

TEST_P(RecordWithoutTheControl, TheFirstLookUpSaysTheControlCannotBeUsedUnlessItIsMarkedMissing)
{
    const int use = GetParam();
    struct Expected {
        int use;
        bool told;
        int after;
    } const table[] = {{0, true, 8}, {1, true, 9}, {8, false, 8}, {9, false, 9}, {999, true, 999}};
    const Expected* expected = nullptr;
    for (const Expected& row : table)
        if (row.use == use)
            expected = &row;
    ASSERT_NE(expected, nullptr);
    cddb_standin::Remove();
    settings::WriteInt(settings::kUseCddb, use);
    MapDisc({150, 150}, {});
    Start(false);
    for (int look = 1; look <= 2; ++look) {
        SCOPED_TRACE("look-up " + std::to_string(look));
        TheDiscTextCache() = {};
        const bool told = expected->told && (look == 1 || expected->after == use);
        if (told)
            boxes::QueueMessageBoxAnswer(IDOK);
        const std::vector<std::string> shown = Shown(Open());
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[0], transfer::DefaultPlaylistName(1).Std());
        const auto asked = boxes::TakeAskedBoxes();
        ASSERT_EQ(asked.size(), told ? 1u : 0u);
        if (told) {
            EXPECT_EQ(asked[0].text, LoadAppString(58909));
            EXPECT_EQ(asked[0].caption, LoadAppString(58762));
        }
        EXPECT_EQ(settings::ReadInt(settings::kUseCddb, -1), expected->after);
        EXPECT_EQ(MatchDialogsShown(), 0u);
        controller_->SetRecordDialog(nullptr);
        dialog_.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(UseCddb, RecordWithoutTheControl, ::testing::Values(0, 1, 8, 9, 999));

}  // namespace
}  // namespace record_test
