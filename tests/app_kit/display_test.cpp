// The scrolling text and the bitmap digit display.
#include "app/kit/kit_classes.h"
#include "app/kit/scroll_text.h"
#include "app/kit/static_bitmap.h"
#include "platform/gdi/bitmap.h"
#include "tests/app_kit/kit_fixture.h"

namespace {

using namespace kit_test;

class Displays : public KitTest {};

TEST_F(Displays, ScrollTextStepsToItsWidthThenStartsAnotherRound)
{
    CScrollText text;
    ASSERT_TRUE(text.Create(kit::kScrollTextClass, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 26), CWnd::FromHandle(parent_), 1142));
    const CString thirty(' ', 30);
    // 29 characters and one more make 30 bytes, one short of the 31 passed as the minimum, so Step
    // has to answer 0 and leave both offset and round count alone.
    text.SetText("12345678901234567890123456789" "0", "MS Gothic", RGB(255, 255, 255), 31);
    EXPECT_EQ(text.Step(2), 0) << "30 bytes with a minimum of 31 never move";
    EXPECT_EQ(text.m_rounds, 0u);
    EXPECT_EQ(text.Offset(), 0u);

    // This title has 38 bytes, more than the minimum of 31, so it scrolls.
    text.SetText("a long title that scrolls past the end", "MS Gothic", RGB(255, 255, 255), 31);
    CString shown;
    text.GetWindowText(shown);
    EXPECT_EQ(shown, CString("a long title that scrolls past the end")) << "the window text is the text shown";
    const UINT width = text.TextWidth();
    ASSERT_GT(width, 4u);
    std::vector<UINT> offsets;
    // The cap on the number of offsets turns a round that never ends into a failure instead of a
    // hang.
    while (text.m_rounds == 0) {
        ASSERT_EQ(text.Step(4), 1);
        offsets.push_back(text.Offset());
        ASSERT_LT(offsets.size(), 10000u);
    }
    ASSERT_GE(offsets.size(), 2u);
    EXPECT_EQ(offsets.back(), 0u) << "the round ends by starting again";
    EXPECT_EQ(offsets[offsets.size() - 2], width) << "after one frame of the blank tail";
    // With a width of 10 the offsets would be 4, 8, 10, 0: steps of 4, the last one cut to the
    // width, then the restart. The loop leaves out the final two, which are checked above.
    for (size_t i = 0; i + 2 < offsets.size(); ++i)
        EXPECT_EQ(offsets[i], std::min<UINT>(4 * static_cast<UINT>(i + 1), width));

    text.SetText("a long title that scrolls past the end", "MS Gothic", RGB(255, 255, 255), 31);
    EXPECT_EQ(text.Offset(), 0u) << "the same text again starts over";
    EXPECT_EQ(text.m_rounds, 0u);
}

TEST_F(Displays, ScrollTextShowsTheBackgroundAroundLightAndDarkText)
{
    for (COLORREF colour : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
        CScrollText text;
        ASSERT_TRUE(text.Create(kit::kScrollTextClass, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 26), CWnd::FromHandle(parent_), 1));
        CClientDC dc(CWnd::FromHandle(parent_));
        text.m_background.CreateCompatibleBitmap(&dc, 100, 16);
        {
            // The bitmap is deselected before the memory DC goes, because a bitmap can be selected
            // into only one DC at a time and the control needs it for painting.
            CDC memory;
            memory.CreateCompatibleDC(&dc);
            CBitmap* old = memory.SelectObject(&text.m_background);
            memory.FillSolidRect(0, 0, 100, 16, RGB(90, 84, 153));
            memory.SelectObject(old);
        }
        text.SetText("W", "MS Gothic", colour, 31);
        Pump();
        platform::gdi::Bitmap shot;
        ASSERT_TRUE(platform::present::Snapshot(parent_, shot));
        // Snapshot pixels read as 0xRRGGBB, so RGB(90, 84, 153) is 0x5A5499 here, while the
        // COLORREF itself has red in its low byte.
        EXPECT_EQ(shot.At(10 + 90, 10 + 8), 0x5A5499u) << "the background shows where there is no text";
        bool textSeen = false;
        for (int x = 10; x < 30; ++x)
            for (int y = 10; y < 26; ++y)
                textSeen = textSeen || shot.At(x, y) != 0x5A5499u;
        EXPECT_TRUE(textSeen) << "colour " << colour;
        text.DestroyWindow();
        Pump();
    }
}

TEST_F(Displays, DigitsRepaintFromTheFirstChangedCharacterAndPassClicksOn)
{
    CStaticBitmap digits;
    ASSERT_TRUE(digits.Create(kit::kStaticBitmapClass, "", WS_CHILD | WS_VISIBLE, CRect(20, 20, 220, 40), CWnd::FromHandle(parent_), 1147));
    EXPECT_EQ(digits.WidthOf('1'), 9);
    EXPECT_EQ(digits.WidthOf(':'), 5);
    EXPECT_EQ(digits.WidthOf('a'), 0) << "other characters take no width";
    EXPECT_EQ(digits.WidthOf(0x82), 0);
    digits.SetText("12:34");
    Pump();
    painted_.clear();
    digits.SetText("12:35");
    // No Pump comes before this check, so the repaint has to happen within SetText.
    ASSERT_EQ(painted_.size(), 1u);
    // In the parent's coordinates: the control starts at 20 and "12:3" takes 32 pixels, so the
    // repaint begins at 52.
    EXPECT_EQ(painted_[0].left, 20 + 9 + 9 + 5 + 9) << "the first four characters keep their place";
    painted_.clear();
    digits.SetText("12:35");
    Pump();
    EXPECT_TRUE(painted_.empty()) << "the same text repaints nothing";

    // The parent hears the click in its own coordinates: 20 + 5 and 20 + 6.
    Press(digits.m_hWnd, 5, 6);
    ASSERT_EQ(clicks_.size(), 1u);
    EXPECT_EQ(clicks_[0].x, 25);
    EXPECT_EQ(clicks_[0].y, 26);
}

}  // namespace
