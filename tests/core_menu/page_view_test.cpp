// A menu page composed from pictures: the same pixels as ImageMagick's composite of the same pictures,
// the states that hover and press give the buttons with their redraw events, clipping at the page's
// edges, and a background that other pages share and that no page draws on.
#include <gtest/gtest.h>

#include <vector>

#include "core/pictures/picture_cache.h"
#include "core/pictures/ppm_writer.h"
#include "tests/core_menu/menu_doubles.h"
#include "tests/core_menu/page_pictures.h"

namespace core_menu_test {
namespace {

// Must equal the size of the background that PagePictures makes, since the buffers and row offsets
// below are computed from these two numbers.
constexpr int kWidth = 80;
constexpr int kHeight = 60;

struct ButtonPlace {
    int left;
    int top;
};
// With pictures of 20 x 15, the third button covers 70 to 90 across and 50 to 65 down on a page of
// 80 x 60, so a part of 10 x 10 remains visible.
constexpr ButtonPlace kPlaces[3] = {{5, 5}, {30, 5}, {70, 50}};  // the third reaches past the corner

// Sets up a page with the background and three buttons, and compares what it shows with the
// picture the outside tool composes for the same button states.
class PageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pictures = &PagePictures::Shared();
        // Skipping here keeps the test body from running, so the tests may use the page without
        // checking it. TearDown still runs.
        if (!pictures->ready)
            GTEST_SKIP() << "the outside picture tools are not installed: " << pictures->missing;
        controller = MakeMenuController();
        controller->Init(&events, 0, "Menu");
        sequence = MakeSequence();
        sequence->Init(&events, controller.get(), 1, 0, -1);
        page = MakePage();
        page->Init(sequence.get(), controller.get(), pictures->Path("background.png").c_str(), 0, -1, "p1", "One");
        const int32_t none[4] = {-1, -1, -1, -1};
        for (int b = 0; b < 3; ++b) {
            Ref<IGraphicButton> button = MakeButton();
            // The cels are not in the order of the state numbers: the second is shown in state 2
            // and the third in state 1. That is why the pictures are passed as 0, 2, 1.
            button->Init(b, kPlaces[b].left, kPlaces[b].top, kPlaces[b].left + 20, kPlaces[b].top + 15, "Menu", none,
                         pictures->Path(ButtonPicture(b, 0)).c_str(), pictures->Path(ButtonPicture(b, 2)).c_str(),
                         pictures->Path(ButtonPicture(b, 1)).c_str(), "");
            page->AddButton(button.get());
        }
    }
    // The cache outlives a test, so it is emptied to make the next one decode its pictures anew.
    void TearDown() override { zov::pictures::ClearPictureCache(); }

    // The whole page through CopyPictureRect, top line first as red-green-blue.
    std::vector<uint8_t> Shown(IMenuPage* shown)
    {
        std::vector<uint8_t> stored(kWidth * kHeight * 3);
        const RECT all{0, 0, kWidth, kHeight};
        EXPECT_EQ(shown->CopyPictureRect(&all, stored.data(), kWidth * 3), stored.data());
        std::vector<uint8_t> rgb(stored.size());
        // The page stores its bottom row first and its colours as blue, green, red, so both are
        // reversed. The top row, y 0, is read from stored row 59, and red, c 0, from byte 2 of the
        // pixel.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(y * kWidth + x) * 3 + c] = stored[((kHeight - 1 - y) * kWidth + x) * 3 + 2 - c];
        return rgb;
    }
    // The composite of the buttons in the given states.
    std::vector<uint8_t> Expected(std::array<int, 3> states)
    {
        std::vector<Placement> placements;
        // Placed in button order, the states choosing the file: {0, 2, 0} takes button1-2.png for
        // the middle button.
        for (int b = 0; b < 3; ++b)
            placements.push_back({ButtonPicture(b, states[b]), kPlaces[b].left, kPlaces[b].top});
        std::vector<uint8_t> rgb = pictures->Composite(placements);
        EXPECT_FALSE(rgb.empty());
        return rgb;
    }
    // Button pictures by state: 0 normal, 1 select, 2 action.
    std::array<int, 3> States()
    {
        std::array<int, 3> states{};
        for (int b = 0; b < 3; ++b) {
            IGraphicButton* button = nullptr;
            page->GetButton(b, &button);
            states[b] = button->GetState();
        }
        return states;
    }

    PagePictures* pictures = nullptr;
    // Declared before the controller, sequence and page so that it is destroyed after them; the
    // sequence calls it on its last release.
    LoggingEventManager events;
    Ref<IPageController> controller;
    Ref<IPageSequence> sequence;
    Ref<IMenuPage> page;
};

TEST_F(PageViewTest, ComposesAsImageMagickAndFollowsTheMouse)
{
    // Init alone loads nothing; the picture appears with Activate.
    EXPECT_EQ(page->HasPicture(), 0);
    EXPECT_EQ(page->CopyPictureRect(nullptr, nullptr, 0), nullptr);
    page->Activate(1);
    EXPECT_EQ(events.Take(), std::vector<std::string>{"event 10"});
    EXPECT_EQ(page->HasPicture(), 1);
    EXPECT_EQ(page->GetPictureWidth(), kWidth);
    EXPECT_EQ(page->GetPictureHeight(), kHeight);
    EXPECT_EQ(page->GetPictureBitsPerPixel(), 24);
    EXPECT_EQ(Shown(page.get()), Expected({0, 0, 0}));

    struct Step {
        int x, y, pressed;
        std::array<int, 3> states;
        std::vector<std::string> events;
    };
    // The steps run in order, each starting from the states the one before left. Redraws come in
    // button order, not in order of leaving and entering, and carry the button's full rectangle
    // even where the page cuts it, as with 90 and 65 for C. Leaving a button for empty ground
    // changes nothing: at 60, 40 the last button hovered over, C, keeps state 2.
    const Step steps[] = {
        {35, 10, 0, {0, 2, 0}, {"event 0 {30,5,50,20}"}},                            // hover on B
        {35, 10, 1, {0, 1, 0}, {"event 0 {30,5,50,20}"}},                            // press on B
        {36, 11, 1, {0, 1, 0}, {}},                                                  // pressed again
        {10, 10, 0, {2, 0, 0}, {"event 0 {5,5,25,20}", "event 0 {30,5,50,20}"}},     // to A, which comes first
        {25, 10, 0, {2, 0, 0}, {}},                                                  // A's right edge is outside
        {79, 59, 0, {0, 0, 2}, {"event 0 {5,5,25,20}", "event 0 {70,50,90,65}"}},    // C, cut at the corner
        {60, 40, 0, {0, 0, 2}, {}},                                                  // onto no button
    };
    for (const Step& s : steps) {
        page->OnMouse(s.x, s.y, s.pressed);
        EXPECT_EQ(States(), s.states) << s.x << "," << s.y;
        EXPECT_EQ(events.Take(), s.events) << s.x << "," << s.y;
        // Pictures by state: 0 normal, 1 the select picture, 2 the action picture.
        EXPECT_EQ(Shown(page.get()), Expected(s.states)) << s.x << "," << s.y;
    }

    IGraphicButton* hit = nullptr;
    // B covers columns 30 to 49 and rows 5 to 19, so 29 just misses it and 30, 19 is its
    // bottom-left pixel. A miss is still S_OK, so callers must look at the pointer.
    EXPECT_EQ(page->HitTest(29, 19, &hit), S_OK);
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(page->HitTest(30, 19, &hit), S_OK);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetIndex(), 1);

    page->Deactivate();
    // Without a loaded page the hit test reports an error and also clears the pointer, which held
    // B until now.
    EXPECT_EQ(page->HitTest(30, 19, &hit), E_OUTOFMEMORY);
    EXPECT_EQ(hit, nullptr);
    EXPECT_TRUE(events.Take().empty());
}

TEST_F(PageViewTest, KeyboardSelectionMovesToTheNeighbour)
{
    Ref<IMenuPage> grid = MakePage();
    grid->Init(sequence.get(), controller.get(), pictures->Path("background.png").c_str(), 0, -1, "g", "Grid");
    // The slots are left, right, up and down. -1 means no neighbour, and the last button names
    // itself as the one below.
    const int32_t neighbours[3][4] = {{-1, 1, -1, 2}, {0, -1, -1, 2}, {-1, -1, 0, 2}};
    for (int b = 0; b < 3; ++b) {
        Ref<IGraphicButton> button = MakeButton();
        // Right and bottom are given as 0, yet the redraws below cover 20 x 15: the rectangle
        // comes from the size of the picture.
        button->Init(b, kPlaces[b].left, kPlaces[b].top, 0, 0, "", neighbours[b],
                     pictures->Path(ButtonPicture(b, 0)).c_str(), pictures->Path(ButtonPicture(b, 2)).c_str(),
                     pictures->Path(ButtonPicture(b, 1)).c_str(), nullptr);
        grid->AddButton(button.get());
    }
    grid->MoveSelection(kDirectionRight);  // nothing selected: nothing moves
    EXPECT_EQ(grid->GetSelectedIndex(), -1);
    EXPECT_TRUE(grid->SelectButton(0));
    // An index that is not on the page is refused and leaves the earlier selection, 0, in place.
    EXPECT_FALSE(grid->SelectButton(7));
    grid->MoveSelection(kDirectionRight);  // without a view nothing happens
    EXPECT_EQ(grid->GetSelectedIndex(), 0);
    grid->Activate(1);
    // Drops the activation's events so that the first step sees just its own.
    events.Take();
    struct Step {
        int direction;
        int selected;
        std::vector<std::string> events;
    };
    // A move redraws both the old and the new button, again in button order: going up from 2 to 0
    // reports 0 first. A slot with -1 or the button's own index gives no event at all.
    const Step steps[] = {
        {kDirectionRight, 1, {"event 0 {5,5,25,20}", "event 0 {30,5,50,20}"}},
        {kDirectionRight, 1, {}},  // neighbour -1
        {kDirectionUp, 1, {}},
        {kDirectionDown, 2, {"event 0 {30,5,50,20}", "event 0 {70,50,90,65}"}},
        {kDirectionDown, 2, {}},  // its own index
        {kDirectionUp, 0, {"event 0 {5,5,25,20}", "event 0 {70,50,90,65}"}},
    };
    for (const Step& s : steps) {
        grid->MoveSelection(s.direction);
        EXPECT_EQ(grid->GetSelectedIndex(), s.selected);
        EXPECT_EQ(events.Take(), s.events);
    }
}

TEST_F(PageViewTest, PagesSharingABackgroundNeverSeeEachOthersButtons)
{
    // This page draws a pressed button first, so that any drawing on the shared background would
    // show up in the page activated after it.
    page->Activate(1);
    page->OnMouse(35, 10, 1);
    Ref<IMenuPage> plain = MakePage();
    plain->Init(sequence.get(), controller.get(), pictures->Path("background.png").c_str(), 0, -1, "p2", "Two");
    plain->Activate(1);
    const std::vector<uint8_t> background = pictures->Composite({});
    EXPECT_EQ(Shown(plain.get()), background);
    // The cached picture itself is the background as decoded.
    auto cached = zov::pictures::GetCachedPicture(nullptr, pictures->Path("background.png"), -1);
    // Checked after a page has drawn its buttons: they must have gone onto the page's own copy of
    // the pixels, not into the cached picture.
    ASSERT_TRUE(cached->HasBits());
    EXPECT_EQ(zov::pictures::TopDownRgb(*cached->Bitmap()), background);
    EXPECT_EQ(Shown(page.get()), Expected({0, 1, 0}));
}

TEST_F(PageViewTest, RectanglesAreCutAtThePageEdges)
{
    page->Activate(1);
    const std::vector<uint8_t> whole = Shown(page.get());
    // A rectangle past the bottom-right corner: 10 columns and 10 rows, bottom row first.
    std::vector<uint8_t> buffer(40 * 40 * 3, 0xEE);
    const RECT corner{70, 50, 110, 90};
    page->CopyPictureRect(&corner, buffer.data(), 40 * 3);
    // The rectangle asks for 40 x 40 but 10 x 10 lies on the page. Row k of the buffer is page row
    // 59 - k, from 59 down to 50, and starts at byte k * 120, the pitch passed in and not the
    // width copied.
    for (int k = 0; k < 10; ++k)
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(buffer[k * 120 + x * 3 + c], whole[((59 - k) * kWidth + 70 + x) * 3 + 2 - c]) << k << "," << x;
    EXPECT_EQ(buffer[10 * 3], 0xEE);     // nothing right of the page
    EXPECT_EQ(buffer[10 * 120], 0xEE);   // nothing below it

    // Rectangles that start outside the page copy nothing.
    for (const RECT& outside : {RECT{-5, 0, 10, 10}, RECT{0, -1, 10, 10}, RECT{80, 0, 90, 10}, RECT{0, 60, 10, 70}}) {
        // The first two rectangles overlap the page, but a negative left or top rules out the
        // whole copy instead of being cut. The other two start exactly at the width and the
        // height, the first column and row outside.
        std::vector<uint8_t> untouched(30 * 30 * 3, 0xEE);
        EXPECT_EQ(page->CopyPictureRect(&outside, untouched.data(), 90), untouched.data());
        EXPECT_EQ(untouched, std::vector<uint8_t>(30 * 30 * 3, 0xEE));
    }
}

TEST_F(PageViewTest, APageWithoutItsPictureShowsNothing)
{
    // The path names a file that was never made, so activation finds no picture; the page must
    // then answer with zero sizes and null, not fail.
    Ref<IMenuPage> missing = MakePage();
    missing->Init(sequence.get(), controller.get(), pictures->Path("nothing.png").c_str(), 0, -1, "m", "M");
    Ref<IGraphicButton> button = MakeButton();
    const int32_t none[4] = {-1, -1, -1, -1};
    button->Init(0, 0, 0, 10, 10, "", none, "", "", "", "");
    missing->AddButton(button.get());
    missing->Activate(1);
    EXPECT_EQ(missing->HasPicture(), 0);
    EXPECT_EQ(missing->GetPictureWidth(), 0);
    IGraphicButton* hit = nullptr;
    missing->HitTest(1, 1, &hit);
    EXPECT_EQ(hit, nullptr);  // a button without a state-0 picture cannot be hit
    // Two rows of two pixels at three bytes each. The call returns the buffer even though it wrote
    // nothing, so the return value does not tell whether there was a picture.
    std::vector<uint8_t> untouched(12, 0xEE);
    const RECT all{0, 0, 2, 2};
    EXPECT_EQ(missing->CopyPictureRect(&all, untouched.data(), 6), untouched.data());
    EXPECT_EQ(untouched, std::vector<uint8_t>(12, 0xEE));
}

}  // namespace
}  // namespace core_menu_test
