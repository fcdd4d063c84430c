// The owner-drawn scroll bar: thumb geometry, the arrow repeat on the layer's clock, thumb dragging,
// and a bar destroyed by its parent while it steps.
#include "app/kit/owner_draw_scroll_bar.h"
#include "tests/app_kit/kit_fixture.h"

namespace {

using namespace kit_test;

// Drives a real bar with presses, moves and clock steps, and compares the scroll messages
// collected in sent_ with the expected ones. Make creates the pane on first use, puts the bar in
// it, sets the range and empties sent_. All cases of a test share the one bar_ object, so its
// window must be destroyed before Make is called again. At height 132 the two 16-pixel arrows
// leave a track from 16 to 116, and the coordinates in the tests rest on that.
class OwnerDrawScrollBar : public KitTest {
protected:
    void Make(int height, int minimum, int maximum, UINT page, int position)
    {
        if (!pane_)
            MakePane();
        ASSERT_TRUE(bar_.Create(TRUE, CRect(10, 10, 26, 10 + height), CWnd::FromHandle(pane_), 7));
        bar_.ShowWindow(SW_SHOW);
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, minimum, maximum, page, position, 0};
        bar_.SetScrollInfo(&info, TRUE);
        Pump();
        // Cleared only after Pump, so that messages from creating and setting up the bar are not
        // counted as answers to a test's own input.
        sent_.clear();
    }
    COwnerDrawScrollBar bar_;
};

TEST_F(OwnerDrawScrollBar, ThumbGeometry)
{
    // A page of 50 in a range of 100 takes 50 of the 100 track pixels, and position 50 puts them
    // at 66 to 116. A page of 5 in 1000 would be half a pixel, so the least size applies; position
    // 995 is 1000 less the page and must end flush. Height 30 is below the arrows' 32.
    struct Case {
        const char* what;
        int height, minimum, maximum;
        UINT page;
        int position;
        CRect thumb;
    } cases[] = {
        {"a range below 2 has no thumb", 132, 0, 1, 1, 0, CRect(0, 0, 0, 0)},
        {"a page of 5 in 1000 on a 100-pixel track: the 10-pixel least", 132, 0, 1000, 5, 0, CRect(0, 16, 16, 26)},
        {"at the last position it ends at the track end", 132, 0, 1000, 5, 995, CRect(0, 106, 16, 116)},
        {"half a range, half the track", 132, 0, 100, 50, 50, CRect(0, 66, 16, 116)},
        {"no track, no thumb", 30, 0, 100, 10, 0, CRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        Make(c.height, c.minimum, c.maximum, c.page, c.position);
        EXPECT_EQ(bar_.GetThumbRect(), c.thumb) << c.what;
        bar_.DestroyWindow();
    }
}

TEST_F(OwnerDrawScrollBar, HeldArrowStepsAtOnceThenAfterHalfASecondEveryInterval)
{
    struct Case {
        DWORD speed;
        UINT interval;
    } cases[] = {{0, 100}, {31, 31}};
    for (const Case& c : cases) {
        SystemParametersInfoA(SPI_SETKEYBOARDSPEED, c.speed, nullptr, 0);
        Make(132, 0, 100, 10, 50);
        Press(bar_.m_hWnd, 8, 8);
        EXPECT_EQ(sent_, (std::vector<Sent>{{WM_VSCROLL, SB_LINEUP, 0}})) << "one step at once";
        sent_.clear();
        // Five steps of 100 ms reach exactly 500 ms and must stay silent: the first repeat comes
        // one interval later, at 600 ms for speed 0 and 531 ms for speed 31.
        for (int i = 0; i < 5; ++i)
            platform::test::AdvanceClock(100);
        EXPECT_TRUE(sent_.empty()) << "none for 500 ms";
        platform::test::AdvanceClock(c.interval);
        platform::test::AdvanceClock(c.interval);
        EXPECT_EQ(sent_.size(), 2u) << "one per interval of " << c.interval << " ms";
        Move(bar_.m_hWnd, 8, 60);  // off the arrows: the steps stop for good
        sent_.clear();
        for (int i = 0; i < 5; ++i)
            platform::test::AdvanceClock(c.interval);
        // Returning to the arrow with the button still down must not revive the repeat. The list
        // is not cleared in between, so the check below also covers the time off the arrow.
        Move(bar_.m_hWnd, 8, 8);
        platform::test::AdvanceClock(500);
        EXPECT_TRUE(sent_.empty());
        EXPECT_EQ(bar_.PressedArrow(), 0);
        Release(bar_.m_hWnd, 8, 8);
        EXPECT_TRUE(sent_.empty()) << "a release sends nothing";
        bar_.DestroyWindow();
        Pump();
    }
}

TEST_F(OwnerDrawScrollBar, AnEarlyReleaseEndsTheRepeatDuringTheDelay)
{
    Make(132, 0, 100, 10, 50);
    Press(bar_.m_hWnd, 8, 124);
    Release(bar_.m_hWnd, 8, 124);
    platform::test::AdvanceClock(2000);
    EXPECT_EQ(sent_, (std::vector<Sent>{{WM_VSCROLL, SB_LINEDOWN, 0}}));
}

// The value follows the pointer less the 4-pixel grip. The 10-pixel thumb has 90 pixels of travel
// for 90 positions, so y 70 gives 70 - 4 - 16 = 50, and y 200 gives 180, which a receiver gets
// although it is beyond the range.
TEST_F(OwnerDrawScrollBar, DraggingSendsUnclampedTrackValuesOncePerValue)
{
    Make(132, 0, 100, 10, 0);
    Press(bar_.m_hWnd, 8, 20);  // 4 pixels into the thumb at 16..26
    EXPECT_EQ(bar_.TrackingMode(), 1);
    Move(bar_.m_hWnd, 8, 70);
    Move(bar_.m_hWnd, 9, 70);  // the same value: nothing
    Move(bar_.m_hWnd, 8, 200);
    Release(bar_.m_hWnd, 8, 200);
    EXPECT_EQ(sent_, (std::vector<Sent>{{WM_VSCROLL, SB_THUMBTRACK, 50}, {WM_VSCROLL, SB_THUMBTRACK, 180}}));
    EXPECT_EQ(bar_.TrackingMode(), 0);
}

TEST_F(OwnerDrawScrollBar, TrackPressesPageAndAnEmptyVerticalRangeIgnoresThem)
{
    // Position 50 puts the thumb at 66 to 76, so y 100 is below it and y 20 above it.
    Make(132, 0, 100, 10, 50);
    Press(bar_.m_hWnd, 8, 100);
    Release(bar_.m_hWnd, 8, 100);
    Press(bar_.m_hWnd, 8, 20);
    Release(bar_.m_hWnd, 8, 20);
    EXPECT_EQ(sent_, (std::vector<Sent>{{WM_VSCROLL, SB_PAGEDOWN, 0}, {WM_VSCROLL, SB_PAGEUP, 0}}));
    bar_.DestroyWindow();
    Make(132, 5, 5, 0, 5);
    Press(bar_.m_hWnd, 8, 60);
    Release(bar_.m_hWnd, 8, 60);
    EXPECT_TRUE(sent_.empty());
}

TEST_F(OwnerDrawScrollBar, ABarItsParentDestroysWhileStepping)
{
    Make(132, 0, 100, 10, 50);
    // The window goes away inside the step that Press triggers, so the bar's code after sending
    // that step already runs without a window.
    destroyOnStep_ = bar_.m_hWnd;
    Press(bar_.m_hWnd, 8, 8);
    EXPECT_EQ(bar_.m_hWnd, nullptr);
    platform::test::AdvanceClock(2000);
    EXPECT_EQ(sent_.size(), 1u) << "nothing runs on for the destroyed bar";
}

}  // namespace
