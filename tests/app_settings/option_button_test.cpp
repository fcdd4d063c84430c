// The settings dialog run by the player's Option button: what OK and Cancel leave in the profile and
// what the player and controller take from it afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/model/library_model.h"
#include "app/shell/profile_settings.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/settings/setting_dialog.h"
#include "include/event_manager.h"
#include "tests/app_settings/settings_fixture.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"

namespace settings_test {
namespace {

// Reaches the settings dialog through the player's own Option command instead of building it, then
// compares the profile, the player and the library with what was entered. RunOption() gives the
// idle handler one step, sends the command and pumps, so that messages left over from the dialog
// are handled before the test looks at results. Stored values that a test presets are written
// before StartPlayer(), so the player finds them from its start.
class OptionButtonTest : public SettingsTest {
protected:
    // Presses Option; `act` runs in the settings dialog, which must have ended by the next turn.
    void RunOption(const std::function<void(HWND)>& act)
    {
        bool ran = false;
        // There is one step and no second: act has to end the dialog itself, by OK or Cancel.
        Steps({[&](HWND dialog) {
            ran = true;
            act(dialog);
        }});
        player_->SendMessage(WM_COMMAND, player::kOption);
        Pump();
        platform::dialogs::SetModalIdleHandler(nullptr);
        EXPECT_TRUE(ran) << "the settings dialog ran";
        EXPECT_EQ(steps_.Taken(), 1u) << "the dialog ended at the first step";
    }
    int TrackCount()
    {
        ITitle* all = Controller().Model().AllTracksPlaylist();
        int32_t n = 0;
        // -1 keeps a missing or failing playlist apart from an empty one, which gives 0.
        if (all == nullptr || all->GetTrackCount(&n) != S_OK)
            return -1;
        return n;
    }
    static std::map<std::string, std::string> SettingsSection()
    {
        std::map<std::string, std::string> values;
        for (const settings::ProfileKey* key : settings::kAllKeys) {
            if (std::string(key->section) != "Settings")
                continue;
            // The unusual defaults stand for an absent key, so a key that is newly written shows
            // up as a difference between two snapshots.
            values[key->name] = key->type == settings::ValueType::Int
                                    ? std::to_string(settings::ReadInt(*key, -12345))
                                    : settings::ReadText(*key, "<none>");
        }
        return values;
    }
};

TEST_F(OptionButtonTest, OkWithANewMediaFolderReloadsTheLibrary)
{
    // root/songs on the test drive is what the player sees as C:\songs.
    std::filesystem::create_directories(drive_.File("root/songs"));
    const std::vector<uint8_t> adts =
        test_support::EncodeAdts(test_support::SineTone(440.0, 44100, 2, 1.0), 44100, 2, 128000);
    ASSERT_FALSE(test_support::WriteAacContentFile(drive_.File("root/songs"), adts, "Tone").empty());
    StartPlayer();
    // Starting from an empty library, a count of 1 can come from the new folder alone.
    EXPECT_EQ(TrackCount(), 0);
    RunOption([](HWND dialog) {
        SetDlgItemTextA(dialog, CSettingDlg::kMediaFolderEdit, "C:\\songs");
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    // The tracks may arrive after the dialog has closed, so the count is polled while messages
    // run.
    ASSERT_TRUE(RunUntil([&] { return TrackCount() == 1; })) << TrackCount();
    EXPECT_EQ(settings::ReadText(settings::kMediaPath), "C:\\songs");
    EXPECT_TRUE(player_->IsWindowEnabled());
}

TEST_F(OptionButtonTest, CancelLeavesTheProfileAsItWas)
{
    settings::WriteText(settings::kCdMediaPath, "E");
    StartPlayer();
    const auto before = SettingsSection();
    RunOption([](HWND dialog) {
        SetDlgItemTextA(dialog, CSettingDlg::kMediaFolderEdit, "C:\\other");
        SetDlgItemTextA(dialog, CSettingDlg::kIntervalEdit, "9");
        SendMessageA(GetDlgItem(dialog, CSettingDlg::kScrollCheck), BM_CLICK, 0, 0);
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(SettingsSection(), before);
}

TEST_F(OptionButtonTest, TheIntervalAndTheCheckBoxesTakeEffect)
{
    // Starts with all bits clear, so one click on the scroll box must leave exactly the scroll
    // bit.
    settings::WriteInt(settings::kCheckBoxes, 0);
    StartPlayer();
    ASSERT_EQ(player_->ScrollContinuously(), 0);
    RunOption([](HWND dialog) {
        SetDlgItemTextA(dialog, CSettingDlg::kIntervalEdit, "6");
        SendMessageA(GetDlgItem(dialog, CSettingDlg::kScrollCheck), BM_CLICK, 0, 0);
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(player_->ScrollContinuously(), 1);
    int32_t interval = 0;
    ASSERT_EQ(Controller().Model().EventManager()->GetSlideshowInterval(&interval), S_OK);
    // Typed in seconds and handed on in milliseconds: 6 * 1000 = 6000.
    EXPECT_EQ(interval, 6000);
    EXPECT_EQ(settings::ReadInt(settings::kCheckBoxes, -1), settings::kScrollTexts);
}

}  // namespace
}  // namespace settings_test
