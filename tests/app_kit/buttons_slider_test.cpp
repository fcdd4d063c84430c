// Skinned buttons and the skinned slider: keys the push button ignores, hover hand-offs through focus
// and capture, the radio button's bitmaps and click, and the slider's hover, drag and disable.
#include "app/kit/kit_classes.h"
#include "app/kit/skin_button.h"
#include "app/kit/skin_slider.h"
#include "platform/gdi/bitmap.h"
#include "tests/app_kit/kit_fixture.h"

namespace {

using namespace kit_test;

class SkinnedControls : public KitTest {
protected:
    void MakeButton(CSkinButton& button, int x, int y, UINT id)
    {
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(x, y, x + 10, y + 10), CWnd::FromHandle(parent_), id));
        ASSERT_TRUE(button.LoadBitmaps("BTN_PLAY_U", "BTN_PLAY_D", "BTN_PLAY_F", "BTN_PLAY_G"));
        button.SizeToContent();
        Pump();
    }
};

TEST_F(SkinnedControls, SkinButtonIgnoresEveryKeyButTabAndSpace)
{
    CSkinButton button;
    MakeButton(button, 10, 10, 1001);
    struct Case {
        UINT key;
        BOOL swallowed;
    } cases[] = {{VK_RETURN, TRUE}, {VK_UP, TRUE}, {VK_LEFT, TRUE}, {'A', TRUE}, {VK_SPACE, FALSE}, {VK_TAB, FALSE}};
    for (const Case& c : cases) {
        MSG msg{button.m_hWnd, WM_KEYDOWN, c.key, 0, 0, {}};
        EXPECT_EQ(button.PreTranslateMessage(&msg), c.swallowed) << c.key;
        EXPECT_EQ(msg.message, c.swallowed ? WM_NULL : WM_KEYDOWN) << c.key;
    }
    MSG up{button.m_hWnd, WM_KEYUP, VK_RETURN, 0, 0, {}};
    EXPECT_FALSE(button.PreTranslateMessage(&up)) << "only key presses are swallowed";
}

TEST_F(SkinnedControls, HoverHandsFocusAndCaptureBetweenButtonAndParent)
{
    CSkinButton first, second;
    MakeButton(first, 10, 10, 1001);
    MakeButton(second, 10, 50, 1002);
    CRect size;
    first.GetClientRect(&size);
    EXPECT_EQ(size.Size(), CSize(79, 30)) << "sized to its bitmaps";
    struct Step {
        const char* what;
        CSkinButton* over;  // null: the parent's empty area
        bool click;         // pressed and released there
        HWND focus;
        HWND capture;
    } steps[] = {
        {"into the first", &first, false, first.m_hWnd, first.m_hWnd},
        {"out to the parent", nullptr, false, parent_, nullptr},
        {"into the second", &second, false, second.m_hWnd, second.m_hWnd},
        // The click's own capture ends at the release; the pointer still on the button is hover again.
        {"a click on the second", &second, true, second.m_hWnd, second.m_hWnd},
        {"out of the clicked one", nullptr, false, parent_, nullptr},
    };
    for (const Step& s : steps) {
        if (s.click) {
            Press(s.over->m_hWnd, 20, 10);
            Release(s.over->m_hWnd, 20, 10);
        } else if (s.over) {
            Move(s.over->m_hWnd, 20, 10);
        } else {
            Move(parent_, 300, 250);
        }
        EXPECT_EQ(GetFocus(), s.focus) << s.what;
        EXPECT_EQ(GetCapture(), s.capture) << s.what;
    }
}

// As the player's Play button while a track starts: clicked, then disabled under the pointer, the focus
// sent to another button. The move that the end of its capture makes reaches it disabled and changes nothing.
TEST_F(SkinnedControls, DisabledButtonUnderThePointerTakesNoHover)
{
    CSkinButton clicked, other;
    MakeButton(clicked, 10, 10, 1001);
    MakeButton(other, 10, 50, 1002);
    Press(clicked.m_hWnd, 20, 10);
    Release(clicked.m_hWnd, 20, 10);
    ASSERT_EQ(GetCapture(), clicked.m_hWnd) << "hover again after the click";
    clicked.EnableWindow(FALSE);
    other.SetFocus();
    Pump();
    EXPECT_EQ(GetFocus(), other.m_hWnd);
    EXPECT_EQ(GetCapture(), nullptr);
    Move(clicked.m_hWnd, 22, 12);
    EXPECT_EQ(GetFocus(), other.m_hWnd) << "no hover on a disabled button";
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SkinnedControls, FocusRadioButtonPaintsByStateAndReportsPressesAtOnce)
{
    CFocusRadioButton radio;
    ASSERT_TRUE(radio.CWnd::Create(kit::kFocusRadioButtonClass, "", WS_CHILD | WS_VISIBLE, CRect(100, 100, 110, 110), CWnd::FromHandle(parent_), 1156));
    EXPECT_TRUE(radio.LoadBitmaps(1753, 0, 0, 0)) << "ids of 0 load only the up bitmap";
    ASSERT_TRUE(radio.LoadBitmaps(1753, 1755, 1754, 2031));
    radio.SizeToBitmap();
    CRect r;
    radio.GetWindowRect(&r);
    EXPECT_EQ(r.Size(), CSize(25, 27));
    Pump();
    platform::gdi::Bitmap unchecked, checked;
    ASSERT_TRUE(platform::present::Snapshot(parent_, unchecked));
    radio.SetCheck(1);
    ASSERT_TRUE(platform::present::Snapshot(parent_, checked));
    bool differs = false;
    for (int x = 100; x < 125; ++x)
        for (int y = 100; y < 127; ++y)
            differs = differs || unchecked.At(x, y) != checked.At(x, y);
    EXPECT_TRUE(differs) << "checked shows the down bitmap at once";
    sent_.clear();
    Press(radio.m_hWnd, 5, 5);
    EXPECT_EQ(sent_, (std::vector<Sent>{{WM_COMMAND, BN_CLICKED, 1156}})) << "told on the press";
    EXPECT_EQ(radio.GetCheck(), 1) << "the owner decides the state";
    Release(radio.m_hWnd, 5, 5);
}

TEST_F(SkinnedControls, SliderHoverDragAndDisable)
{
    CSkinSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, CRect(5, 200, 50, 220), CWnd::FromHandle(parent_), 1105));
    ASSERT_TRUE(slider.LoadBitmaps(738, 739, 740, 737));
    slider.SizeToBitmaps();
    slider.SetRange(0, 100);
    CRect r;
    slider.GetWindowRect(&r);
    EXPECT_EQ(r.Size(), CSize(382, 29)) << "sized to its channel";
    CRect thumb;
    slider.GetThumbRect(&thumb);
    EXPECT_EQ(thumb.Height(), 21) << "the thumb is as long as its bitmap is high";

    Move(slider.m_hWnd, 100, 14);
    EXPECT_TRUE(slider.Hovering());
    EXPECT_EQ(GetCapture(), slider.m_hWnd);

    // A drag that leaves the slider: the trackbar sees no outside move.
    slider.GetThumbRect(&thumb);
    Press(slider.m_hWnd, thumb.CenterPoint().x, 14);
    EXPECT_TRUE(slider.Dragging());
    Move(slider.m_hWnd, 200, 14);
    const int inside = slider.GetPos();
    EXPECT_GT(inside, 0);
    Move(slider.m_hWnd, 370, 80);
    EXPECT_EQ(slider.GetPos(), inside);
    Release(slider.m_hWnd, 370, 80);
    EXPECT_FALSE(slider.Dragging());
    EXPECT_FALSE(slider.Hovering());

    // Leaving without a button hands the move to the window below.
    CSkinButton below;
    ASSERT_TRUE(below.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(5, 240, 85, 270), CWnd::FromHandle(parent_), 1003));
    Move(slider.m_hWnd, 100, 14);
    EXPECT_TRUE(slider.Hovering());
    Move(below.m_hWnd, 10, 10);
    EXPECT_FALSE(slider.Hovering());
    EXPECT_EQ(GetFocus(), below.m_hWnd) << "the neighbouring button lights up at once";

    Move(slider.m_hWnd, 100, 14);  // the button lets go of the mouse...
    Move(slider.m_hWnd, 101, 14);  // ...and the slider takes it
    EXPECT_TRUE(slider.Hovering());
    slider.EnableWindow(FALSE);
    EXPECT_FALSE(slider.Hovering());
    EXPECT_NE(GetCapture(), slider.m_hWnd);
}

}  // namespace
