// The player window's skin as golden images: active and stopped with its displays, a frame button
// pressed, and inactive (the grey title bar and frame buttons).
#include "tests/app_windows/player_fixture.h"

#include "app/windows/player/player_ids.h"
#include "platform/input/input.h"
#include "platform/present/present.h"
#include "tests/support/golden_image.h"

namespace player_test {
namespace {

TEST_F(PlayerTest, TheSkinLooksAsItsGoldenImages)
{
    StartPlayer();
    Advance(5000);
    platform::gdi::Bitmap shot;
    ASSERT_TRUE(platform::present::Snapshot(player_->m_hWnd, shot));
    EXPECT_EQ(shot.Width(), 592);
    EXPECT_EQ(shot.Height(), 155);
    EXPECT_TRUE(test_support::MatchesGolden(shot, "app_windows/player_active.png"));

    // The close button pressed, the repeat mode and the number shown for a while.
    player_->SendMessage(WM_COMMAND, player::kRepeat, 0);
    player_->ShowTrackNumberAndTime(12345, 3723000);
    PressAt(WindowPoint(580, 8));
    ASSERT_TRUE(platform::present::Snapshot(player_->m_hWnd, shot));
    EXPECT_TRUE(test_support::MatchesGolden(shot, "app_windows/player_pressed.png"));
    MoveTo(WindowPoint(300, 60));
    ReleaseAt(WindowPoint(300, 60));

    platform::input::DeactivateApp();
    Pump();
    EXPECT_FALSE(player_->FrameActive());
    ASSERT_TRUE(platform::present::Snapshot(player_->m_hWnd, shot));
    EXPECT_TRUE(test_support::MatchesGolden(shot, "app_windows/player_inactive.png"));
}

// Playing: the state glyph, the pause button with the focus, the time and the slider moving, and the
// title and artist still shown over their scrolling lines' background after the buttons changed.
TEST_F(PlayerTest, PlayingLooksAsItsGoldenImage)
{
    StartPlayer();
    Advance(5000);
    Click(player::kPlay);
    ASSERT_TRUE(RunUntil([&] { return Controller().Position() >= 1000; }));
    platform::gdi::Bitmap shot;
    ASSERT_TRUE(platform::present::Snapshot(player_->m_hWnd, shot));
    EXPECT_TRUE(test_support::MatchesGolden(shot, "app_windows/player_playing.png"));
}

}  // namespace
}  // namespace player_test
