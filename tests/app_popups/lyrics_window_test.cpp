// The lyrics pop-up through the controller: when it opens and closes as playback goes on, where it
// stands, what its close box does, and what it shows.
#include "app/controller/library_controller.h"
#include "app/windows/player/player_ids.h"
#include "platform/kernel/clock.h"
#include "platform/present/present.h"
#include "tests/support/golden_image.h"
#include "tests/app_popups/popup_fixture.h"

namespace {

using namespace popups_test;
using namespace player;

// Two joined lines and a blank line: "第一の歌ことばを", an empty line, "第二の歌".
constexpr char kShownText[] =
    "\x91\xe6\x88\xea\x82\xcc\x89\xcc\x82\xb1\x82\xc6\x82\xce\x82\xf0\n\n\x91\xe6\x93\xf1\x82\xcc\x89\xcc";

class LyricsWindow : public PopupTest {};

TEST_F(LyricsWindow, OpensASecondAfterTheFirstPositionBelowThePlayer)
{
    PlayTrack(Media().lyricsTrack);
    ASSERT_TRUE(StepUntil([&] { return LyricsShown(); }));
    const uint64_t firstPosition = clock_.First(kEventPosition);
    // First returns 0 when no such event was recorded, so a missing position stops the test here
    // instead of giving a meaningless difference below.
    ASSERT_NE(firstPosition, 0u);
    // Both times come from the same clock, in milliseconds: a position at 5000 allows the pop-up
    // to show from 6000 to 6010.
    EXPECT_GE(Now() - firstPosition, 1000u);
    EXPECT_LE(Now() - firstPosition, 1010u);
    EXPECT_EQ(Lyrics().DisplayText(), kShownText);
    const RECT player = WindowRectOf(player_->m_hWnd);
    const RECT lyrics = WindowRectOf(Lyrics().m_hWnd);
    EXPECT_EQ(lyrics.left, player.left);
    EXPECT_EQ(lyrics.top, player.bottom);
    EXPECT_EQ(lyrics.right - lyrics.left, player.right - player.left);
    // Three lines of text (one of them empty) and the margins.
    RECT text = Lyrics().TextRect();
    EXPECT_EQ(text.left, 10);
    EXPECT_EQ(text.top, 10);
    // An empty text rectangle would still satisfy the height check below with a window 20 pixels
    // high, so it is ruled out first.
    EXPECT_GT(text.bottom - text.top, 0);
    // The 20 is the margin of 10 above the text plus the same below it.
    EXPECT_EQ(lyrics.bottom - lyrics.top, (text.bottom - text.top) + 20);
    platform::gdi::Bitmap shown;
    ASSERT_TRUE(platform::present::Snapshot(Lyrics().m_hWnd, shown));
    EXPECT_TRUE(test_support::MatchesGolden(shown, "app_popups/lyrics_two_paragraphs.png"));
}

TEST_F(LyricsWindow, PauseClosesItAndResumeOpensItASecondAfterTheNextPosition)
{
    PlayTrack(Media().lyricsTrack);
    ASSERT_TRUE(StepUntil([&] { return LyricsShown(); }));
    Click(kPause);
    ASSERT_TRUE(StepUntil([&] { return Controller().PlayStateValue() == CLibraryController::kPaused; }));
    EXPECT_FALSE(Lyrics().Exists());
    // Three times the opening delay, so an opening still pending from before the pause would have
    // shown by now.
    Advance(3000);
    Settle();
    EXPECT_FALSE(Lyrics().Exists()) << "nothing opens while paused";
    // Taken before the click so that First skips the positions of the first playback. Measured
    // from one of those, the difference would include the 3000 ms pause and pass the upper limit.
    const uint64_t resumed = Now();
    Click(kPlay);
    ASSERT_TRUE(StepUntil([&] { return LyricsShown(); }));
    const uint64_t position = clock_.First(kEventPosition, resumed);
    ASSERT_NE(position, 0u);
    EXPECT_GE(Now() - position, 1000u);
    EXPECT_LE(Now() - position, 1010u);
}

TEST_F(LyricsWindow, AfterThePlayerMovesTheNextOpeningFollowsIt)
{
    PlayTrack(Media().lyricsTrack);
    ASSERT_TRUE(StepUntil([&] { return LyricsShown(); }));
    // SWP_NOSIZE and SWP_NOZORDER make the call ignore the two zeros and the null window: only the
    // position changes, to 40, 30.
    player_->SetWindowPos(nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    const RECT shownBefore = WindowRectOf(Lyrics().m_hWnd);
    EXPECT_NE(shownBefore.left, 40) << "an open pop-up stays where it is";
    // Pausing removes the pop-up altogether, so the next playback has to open it anew and read the
    // player's place again.
    Click(kPause);
    ASSERT_TRUE(StepUntil([&] { return !Lyrics().Exists(); }));
    Click(kPlay);
    ASSERT_TRUE(StepUntil([&] { return LyricsShown(); }));
    const RECT player = WindowRectOf(player_->m_hWnd);
    const RECT lyrics = WindowRectOf(Lyrics().m_hWnd);
    EXPECT_EQ(lyrics.left, 40);
    EXPECT_EQ(lyrics.top, player.bottom);
}

TEST_F(LyricsWindow, TheCloseBoxHidesItUntilTheNextEndOfPlayback)
{
    PlayTrack(Media().lyricsTrack);
    ASSERT_TRUE(StepUntil([&] { return LyricsShown(); }));
    Lyrics().SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    Pump();
    // Closing only hides the window: it still exists but is not shown. The pause further down
    // removes it, and only then can playing show the lyrics again.
    EXPECT_TRUE(Lyrics().Exists());
    EXPECT_FALSE(LyricsShown());
    Advance(2500);
    Settle();
    EXPECT_FALSE(LyricsShown()) << "position notices do not bring it back";
    Click(kPause);
    ASSERT_TRUE(StepUntil([&] { return !Lyrics().Exists(); }));
    Click(kPlay);
    EXPECT_TRUE(StepUntil([&] { return LyricsShown(); }));
}

TEST_F(LyricsWindow, TheMinimiseButtonHidesIt)
{
    PlayTrack(Media().lyricsTrack);
    ASSERT_TRUE(StepUntil([&] { return LyricsShown(); }));
    const POINT minimise = WindowPoint(560, 8);
    PressAt(minimise);
    ReleaseAt(minimise);
    Pump();
    EXPECT_TRUE(Lyrics().Exists());
    EXPECT_FALSE(LyricsShown());
    Advance(2000);
    Settle();
    EXPECT_FALSE(LyricsShown());
}

TEST_F(LyricsWindow, ATrackWithoutLyricsOpensNothing)
{
    PlayTrack(Media().plainTrack);
    // Three notices prove that playback is really going on, and the further two seconds outlast
    // the one-second delay, so an absent window is no matter of checking too early.
    ASSERT_TRUE(StepUntil([&] { return clock_.Count(kEventPosition) >= 3; }));
    Advance(2000);
    Settle();
    EXPECT_FALSE(Lyrics().Exists());
}

TEST_F(LyricsWindow, TheEndOfTheTrackClosesIt)
{
    PlayTrack(Media().lyricsTrack);
    ASSERT_TRUE(StepUntil([&] { return LyricsShown(); }));
    // Either event may mark the end, so the first one recorded finishes the wait. The limit is
    // given explicitly because this wait spans the rest of the track.
    ASSERT_TRUE(StepUntil([&] { return clock_.Count(kEventTrackEnded) > 0 || clock_.Count(kEventStopped) > 0; }, 15000));
    Settle();
    EXPECT_FALSE(Lyrics().Exists());
}

}  // namespace
