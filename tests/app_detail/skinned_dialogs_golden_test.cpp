// The settings and track detail dialogs as golden images, active and inactive: their title bars and
// close buttons, backgrounds, skinned buttons and controls over the real player and profile.
#include <gtest/gtest.h>

#include "app/shell/profile_settings.h"
#include "app/windows/detail/detail_dialog.h"
#include "app/windows/settings/setting_dialog.h"
#include "core_factories.h"
#include "platform/input/input.h"
#include "platform/present/present.h"
#include "tests/app_settings/settings_fixture.h"
#include "tests/support/core/unimplemented_content.h"
#include "tests/support/golden_image.h"

namespace detail_test {
namespace {

class SkinnedDialogsGolden : public settings_test::SettingsTest {
protected:
    // Snapshots of the dialog as it opens and after the program lost the activation.
    void Shoot(CDialog& dialog, const std::string& stem, bool* wasActive)
    {
        Steps({[&](HWND window) {
            platform::gdi::Bitmap shot;
            ASSERT_TRUE(platform::present::Snapshot(window, shot));
            *wasActive = GetActiveWindow() == window;
            EXPECT_TRUE(test_support::MatchesGolden(shot, "app_detail/" + stem + "_active.png"));
            platform::input::DeactivateApp();
            ASSERT_TRUE(platform::present::Snapshot(window, shot));
            EXPECT_TRUE(test_support::MatchesGolden(shot, "app_detail/" + stem + "_inactive.png"));
            EndDialog(window, IDCANCEL);
        }});
        dialog.DoModal();
    }
};

TEST_F(SkinnedDialogsGolden, TheSettingsDialog)
{
    settings::WriteText(settings::kCdMediaPath, "E");
    settings::WriteInt(settings::kCheckBoxes, settings::kScrollTexts | settings::kShowPictures);
    settings::WriteInt(settings::kIntervalTime, 5);
    StartPlayer();
    CSettingDlg dialog(player_.get());
    dialog.m_controller = &Controller();
    bool active = false;
    Shoot(dialog, "settings", &active);
    EXPECT_TRUE(active);
}

TEST_F(SkinnedDialogsGolden, TheDetailDialog)
{
    test_support::UnimplementedLibrary library;
    ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
    track->Init(&library);
    track->SetAudioCel("D:\\Track03.cda");
    track->SetName("\xF8\x61");
    track->SetArtist("\xF8\x62");
    track->SetMetadata("LABELNAME", "Label");
    track->SetMetadata("RECORD_COMPANY", "Records");
    track->SetUserData("COPYRIGHT", "(c) 2026");
    {
        CDetailDlg dialog(nullptr, nullptr, track);
        bool active = false;
        Shoot(dialog, "detail", &active);
        EXPECT_TRUE(active);
    }
    track->Release();
}

}  // namespace
}  // namespace detail_test
