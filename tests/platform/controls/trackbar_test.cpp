// The trackbar through its messages: where its thumb and channel lie, and what a drag, a press on the
// channel (repeating on the layer's clock) and the keys tell the parent, in order.
#include "tests/platform/controls/control_fixture.h"

namespace {

using namespace controls_test;

class Trackbar : public ControlTest {};

TEST_F(Trackbar, ThumbAndChannelRectangles)
{
    // A bar 200 wide has a thumb 11 wide whose left edge runs from 2 to 187, a travel of 185.
    // Position 50 of 0..100 gives 2 + 92.5, cut to 94. The channel runs from 7 to 8 short of the
    // width. Across the bar both are centred, again truncated: (30 - 20) / 2 = 5 for the thumb,
    // (29 - 4) / 2 = 12 for the channel. A vertical bar swaps the axes.
    struct Case {
        const char* what;
        DWORD style;
        int width, height, thumbLength, minimum, maximum, position;
        RECT thumb;
        RECT channel;
    } cases[] = {
        {"at the minimum", 0, 200, 30, 0, 0, 100, 0, {2, 5, 13, 25}, {7, 13, 192, 17}},
        {"at the maximum", 0, 200, 30, 0, 0, 100, 100, {187, 5, 198, 25}, {7, 13, 192, 17}},
        {"halfway, truncated", 0, 200, 30, 0, 0, 100, 50, {94, 5, 105, 25}, {7, 13, 192, 17}},
        {"the player's position slider", TBS_FIXEDLENGTH, 382, 29, 21, 0, 1000, 0, {2, 4, 13, 25}, {7, 12, 374, 16}},
        {"vertical", TBS_VERT, 30, 200, 0, 0, 100, 0, {5, 2, 25, 13}, {13, 7, 17, 192}},
        {"an empty range keeps the thumb at the start", 0, 200, 30, 0, 5, 5, 5, {2, 5, 13, 25}, {7, 13, 192, 17}},
    };
    for (const Case& c : cases) {
        HWND bar = Create(TRACKBAR_CLASSA, c.style, 0, 0, c.width, c.height, 5);
        // Zero in the table keeps the bar's own thumb length, which the expected rectangles show
        // to be 20.
        if (c.thumbLength)
            SendMessageA(bar, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(c.thumbLength), 0);
        SendMessageA(bar, TBM_SETRANGEMIN, FALSE, c.minimum);
        SendMessageA(bar, TBM_SETRANGEMAX, FALSE, c.maximum);
        // The range is set before the position, so the position is judged against the case's range
        // and not the default one.
        SendMessageA(bar, TBM_SETPOS, TRUE, c.position);
        RECT thumb{}, channel{};
        SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        SendMessageA(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        EXPECT_TRUE(EqualRect(&thumb, &c.thumb)) << c.what << ": " << thumb.left << "," << thumb.top << "," << thumb.right << "," << thumb.bottom;
        EXPECT_TRUE(EqualRect(&channel, &c.channel)) << c.what << ": " << channel.left << "," << channel.top << "," << channel.right << "," << channel.bottom;
        DestroyWindow(bar);
    }
    EXPECT_TRUE(Take().empty()) << "setting the position notifies nobody";
}

TEST_F(Trackbar, DragTracksThenReportsPositionEndAndCaptureRelease)
{
    HWND bar = Create(TRACKBAR_CLASSA, 0, 0, 0, 200, 30, 5);
    SendMessageA(bar, TBM_SETPOS, TRUE, 50);
    // With the default range 0..100, position 50 puts the thumb at 94..105. So x 99 is its middle,
    // and the press starts a drag that sends nothing until the pointer moves.
    Press(bar, 99, 15);
    // The thumb's left edge goes to 131, which is 129 into the travel of 185: 69.7, reported as
    // 70. Pointer to position rounds, while position to pixel truncates.
    Move(bar, 136, 15);
    Move(bar, 136, 20);  // the same position: no second notice
    Move(bar, 400, 15);  // beyond the end: the maximum
    Release(bar, 400, 15);
    EXPECT_EQ(Take(), (std::vector<Event>{{WM_HSCROLL, TB_THUMBTRACK, 5, 70},
                                          {WM_HSCROLL, TB_THUMBTRACK, 5, 100},
                                          {WM_HSCROLL, TB_THUMBPOSITION, 5, 100},
                                          {WM_HSCROLL, TB_ENDTRACK, 5, 0},
                                          {WM_NOTIFY, NM_RELEASEDCAPTURE, 5}}));
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 100);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Trackbar, ChannelPressPagesOnTheClockUntilTheThumbReachesThePointer)
{
    HWND bar = Create(TRACKBAR_CLASSA, 0, 0, 0, 200, 30, 5);
    // The thumb lies at 2..13, so x 120 hits the channel beyond it and pages up in steps of 20.
    Press(bar, 120, 15);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 20) << "one page at once";
    // The first repeat is due 400 after the press and the next one 100 later; stopping at 399
    // shows that it does not come early.
    platform::test::AdvanceClock(399);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 20);
    platform::test::AdvanceClock(1);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 40);
    // At position 40 the thumb lies at 76..87, still short of x 120, so another page follows.
    platform::test::AdvanceClock(100);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 60) << "thumb 113..124 now covers x 120";
    platform::test::AdvanceClock(500);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 60) << "no step past the pointer";
    Release(bar, 120, 15);
    EXPECT_EQ(Take(), (std::vector<Event>{{WM_HSCROLL, TB_PAGEDOWN, 5},
                                          {WM_HSCROLL, TB_PAGEDOWN, 5},
                                          {WM_HSCROLL, TB_PAGEDOWN, 5},
                                          {WM_HSCROLL, TB_ENDTRACK, 5},
                                          {WM_NOTIFY, NM_RELEASEDCAPTURE, 5}}));
}

TEST_F(Trackbar, KeysStepAndEndOnRelease)
{
    HWND bar = Create(TRACKBAR_CLASSA, TBS_VERT, 0, 0, 30, 200, 6);
    // The page stays 20 although the range shrinks to 0..10. A page of 2, a fifth of the new
    // range, would leave the last key at 8 and not 0.
    SendMessageA(bar, TBM_SETRANGE, FALSE, MAKELONG(0, 10));
    SetFocus(bar);
    // Empties the record, so that the list below starts with the first key.
    Take();
    Key(VK_DOWN);
    Key(VK_END);
    Key(VK_PRIOR);
    // The position goes 0, 1, 10, 0, and each key's own code is followed by its end of track.
    EXPECT_EQ(Take(), (std::vector<Event>{{WM_VSCROLL, TB_LINEDOWN, 6}, {WM_VSCROLL, TB_ENDTRACK, 6},
                                          {WM_VSCROLL, TB_BOTTOM, 6}, {WM_VSCROLL, TB_ENDTRACK, 6},
                                          {WM_VSCROLL, TB_PAGEUP, 6}, {WM_VSCROLL, TB_ENDTRACK, 6}}));
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 0) << "a page of 20 from 10 stops at the minimum";
}

}  // namespace
