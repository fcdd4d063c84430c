// The "ScrollBar" control: arrow repeats on the layer's clock, thumb dragging, and the scroll
// information it keeps for SetScrollInfo and GetScrollInfo.
#include "tests/platform/controls/control_fixture.h"

namespace {

using namespace controls_test;

class ScrollBarControl : public ControlTest {
protected:
    // Both bar tests take their figures from this set-up: 100 pixels high, range 0 to 100, page
    // 10, position 0. The identifier 9 comes back in the events they expect.
    HWND MakeBar()
    {
        HWND bar = Create("ScrollBar", SBS_VERT, 0, 0, 16, 100, 9);
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
        return bar;
    }
};

TEST_F(ScrollBarControl, HeldArrowStepsAtOnceThenAfterTheDelayThenEveryInterval)
{
    HWND bar = MakeBar();
    // The track ends at 84, so y = 90 is on the lower arrow. Each Take below must find only what
    // came since the one before it.
    Press(bar, 8, 90);
    EXPECT_EQ(Take().size(), 1u) << "one line at once";
    platform::test::AdvanceClock(399);
    EXPECT_TRUE(Take().empty());
    platform::test::AdvanceClock(1);
    EXPECT_EQ(Take().size(), 1u);
    // The first wait is 400 ms, the later ones 100 ms: steps fall at 0, 400 and 500 ms.
    platform::test::AdvanceClock(100);
    EXPECT_EQ(Take().size(), 1u);
    Move(bar, 8, 50);  // off the arrow: no steps while away
    platform::test::AdvanceClock(300);
    EXPECT_TRUE(Take().empty());
    Move(bar, 8, 90);
    // One step only: the 300 ms spent off the arrow are not made up on return.
    platform::test::AdvanceClock(100);
    EXPECT_EQ(Take(), (std::vector<Event>{{WM_VSCROLL, SB_LINEDOWN, 9}}));
    Release(bar, 8, 90);
    EXPECT_EQ(Take(), (std::vector<Event>{{WM_VSCROLL, SB_ENDSCROLL, 9}}));
    platform::test::AdvanceClock(1000);
    EXPECT_TRUE(Take().empty()) << "the repeat ends with the release";
}

TEST_F(ScrollBarControl, ThumbDragTracksAndReportsThePositionAtTheRelease)
{
    HWND bar = MakeBar();
    // Track 16..84, page 10 of 101: an 8-pixel thumb (the least) at 16..24 for position 0.
    Press(bar, 8, 20);
    // The press took hold 4 pixels into the thumb, so y = 50 puts its start at 46. 30 / 60 * 91 =
    // 45.5, reported as 46.
    Move(bar, 8, 50);  // thumb start 46: 30 of 60 free pixels over positions 0..91
    Release(bar, 8, 50);
    EXPECT_EQ(Take(), (std::vector<Event>{{WM_VSCROLL, SB_THUMBTRACK, 9, 46},
                                          {WM_VSCROLL, SB_THUMBPOSITION, 9, 46},
                                          {WM_VSCROLL, SB_ENDSCROLL, 9, 0}}));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0) << "the parent sets the position, not the bar";
    // The mask names the position alone, so the zeros for range and page are ignored and the limit
    // stays 100 - 10 + 1 = 91.
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 500, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, TRUE), 91) << "clamped to max - page + 1";
}

TEST_F(ScrollBarControl, WindowScrollInformationIsKeptAndClamped)
{
    HWND plain = Create("Static", 0, 0, 0, 50, 50, 3);
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 9, 20, 4, 0};
    // Range 0 to 9 has 10 positions, so page 20 is cut to 10. The highest position is then 9 - 10
    // + 1 = 0, which turns the requested 4 into 0.
    EXPECT_EQ(SetScrollInfo(plain, SB_VERT, &info, FALSE), 0) << "a page above the range covers it all";
    SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(plain, SB_VERT, &out));
    EXPECT_EQ(out.nPage, 10u);
    EXPECT_EQ(out.nMax, 9);
    // SetScrollPos answers the position before the call, so this 0 says nothing about the 7; the
    // next line reads what was kept. The vertical information set above does not serve the
    // horizontal bar.
    EXPECT_EQ(SetScrollPos(plain, SB_HORZ, 7, FALSE), 0);
    EXPECT_EQ(GetScrollPos(plain, SB_HORZ), 0) << "an empty range holds position 0 only";
}

}  // namespace
