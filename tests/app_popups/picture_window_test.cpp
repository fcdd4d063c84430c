// The picture pop-up through the controller: when it opens, where it stands and how it takes the
// picture's size, the pages that clicks step through, its pixels against ImageMagick's reading of the
// pictures and composites, and the changed parts the core reports, however hostile.
#include <cstdio>

#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "app/windows/media_watch.h"
#include "app/windows/player/player_ids.h"
#include "platform/drives/paths.h"
#include "platform/present/present.h"
#include "tests/app_popups/popup_fixture.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace popups_test;
using namespace player;

// The picture as ImageMagick reads it, as the kit's 0x00RRGGBB pixels, top row first.
std::vector<uint32_t> PixelsByImageMagick(const std::string& path, int& width, int& height)
{
    const std::string size = test_support::ToolOutput("identify -format '%w %h' " + path);
    if (std::sscanf(size.c_str(), "%d %d", &width, &height) != 2)
        return {};
    const std::string raw = path + ".rgb";
    if (!test_support::RunQuietly("convert " + path + " -depth 8 rgb:" + raw))
        return {};
    std::vector<uint32_t> pixels;
    FILE* file = std::fopen(raw.c_str(), "rb");
    if (!file)
        return {};
    unsigned char rgb[3];
    while (std::fread(rgb, 1, 3, file) == 3)
        pixels.push_back(static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2]);
    std::fclose(file);
    return pixels;
}

class PictureWindow : public PopupTest {
protected:
    // Opens the pop-up on the slides track; false when it did not show.
    bool OpenOnSlides()
    {
        PlayTrack(Media().slidesTrack);
        return StepUntil([&] { return PictureShown(); });
    }
    // The pop-up's pixels equal the picture's; the message names the first difference.
    ::testing::AssertionResult ShowsPicture(const std::string& path)
    {
        int width = 0, height = 0;
        const std::vector<uint32_t> expected = PixelsByImageMagick(path, width, height);
        if (expected.empty() || expected.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
            return ::testing::AssertionFailure() << "ImageMagick could not read " << path;
        platform::gdi::Bitmap shown;
        if (!platform::present::Snapshot(Picture().m_hWnd, shown))
            return ::testing::AssertionFailure() << "no surface";
        if (shown.Width() != width || shown.Height() != height)
            return ::testing::AssertionFailure() << "shown " << shown.Width() << "x" << shown.Height() << ", picture "
                                                 << width << "x" << height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((shown.At(x, y) & 0xFFFFFF) != expected[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)])
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << shown.At(x, y)
                                                         << ", ImageMagick reads "
                                                         << expected[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        return ::testing::AssertionSuccess();
    }
    SIZE Size(const std::string& path)
    {
        int width = 0, height = 0;
        PixelsByImageMagick(path, width, height);
        return SIZE{width, height};
    }
};

// The areas of the core's redraw reports, in order.
class RedrawAreas final : public IEventListener {
public:
    HRESULT OnEvent(int32_t id, void* record) override
    {
        if (id == kEventPageRedraw && record != nullptr)
            areas.push_back(*static_cast<const RECT*>(record));
        return S_OK;
    }
    std::vector<RECT> areas;
};

bool SameSize(SIZE a, SIZE b)
{
    return a.cx == b.cx && a.cy == b.cy;
}

TEST_F(PictureWindow, OpensASecondAfterTheSecondPositionWithAPictureBesideThePlayer)
{
    PlayTrack(Media().slidesTrack);
    ASSERT_TRUE(StepUntil([&] { return Picture().Exists(); }));
    // Made (hidden) at the second position notice that found a picture; shown a second later.
    const uint64_t made = Now();
    EXPECT_EQ(clock_.Count(kEventPosition), 2);
    EXPECT_FALSE(PictureShown());
    ASSERT_TRUE(StepUntil([&] { return PictureShown(); }));
    EXPECT_GE(Now() - made, 1000u);
    EXPECT_LE(Now() - made, 1010u);
    const RECT player = WindowRectOf(player_->m_hWnd);
    const RECT picture = WindowRectOf(Picture().m_hWnd);
    EXPECT_EQ(picture.left, player.right);
    EXPECT_EQ(picture.top, player.top);
    // Then the picture's size.
    EXPECT_EQ(picture.right - picture.left, 160);
    EXPECT_EQ(picture.bottom - picture.top, 120);
    EXPECT_TRUE(ShowsPicture(Media().pictureA));
}

TEST_F(PictureWindow, ClicksStepThroughThePagesOfEverySequence)
{
    ASSERT_TRUE(OpenOnSlides());
    const SIZE a = Size(Media().pictureA), b = Size(Media().pictureB), c = Size(Media().pictureC);
    auto click = [&](platform::input::Button button) {
        platform::present::headless::ClickWindow(Picture().m_hWnd, button);
        Pump();
        Settle();
    };
    EXPECT_TRUE(SameSize(PageSize(), a));
    const struct {
        const char* what;
        platform::input::Button button;
        SIZE page;
        const std::string* picture;
    } steps[] = {
        {"left: the next page", platform::input::Button::left, b, &Media().pictureB},
        {"left on the sequence's last page: the next sequence", platform::input::Button::left, c, &Media().pictureC},
        {"left on the last sequence's last page: the first sequence", platform::input::Button::left, a, &Media().pictureA},
        {"right on the first page: the last sequence's last page", platform::input::Button::right, c, &Media().pictureC},
        {"right on a sequence's first page: the sequence before, its last page", platform::input::Button::right, b,
         &Media().pictureB},
        {"right: the page before", platform::input::Button::right, a, &Media().pictureA},
    };
    for (const auto& step : steps) {
        click(step.button);
        EXPECT_TRUE(SameSize(PageSize(), step.page)) << step.what;
        EXPECT_TRUE(ShowsPicture(*step.picture)) << step.what;
    }
}

TEST_F(PictureWindow, NearTheScreensRightEdgeItOpensLeftOfThePlayerAndStaysOnTheScreen)
{
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    PlayTrack(Media().slidesTrack);
    const RECT start = WindowRectOf(player_->m_hWnd);
    const int width = start.right - start.left;
    // 50 pixels of room right of the player: the pop-up starts 96 pixels left of it.
    player_->SetWindowPos(nullptr, screen - width - 50, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    ASSERT_TRUE(StepUntil([&] { return Picture().Exists(); }));
    EXPECT_EQ(Picture().RememberedRect().left, screen - width - 50 - 96);
    ASSERT_TRUE(StepUntil([&] { return PictureShown(); }));
    // Picture B, wider than the room right of that place, would pass the edge: it ends there instead.
    player_->SetWindowPos(nullptr, screen - 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Click(kPause);
    ASSERT_TRUE(StepUntil([&] { return !Picture().Exists(); }));
    Click(kPlay);
    ASSERT_TRUE(StepUntil([&] { return PictureShown(); }));
    platform::present::headless::ClickWindow(Picture().m_hWnd);
    Pump();
    const RECT shown = WindowRectOf(Picture().m_hWnd);
    EXPECT_EQ(shown.right, screen);
    EXPECT_EQ(shown.right - shown.left, 200);
    EXPECT_GE(shown.left, 0);
}

// On a screen wider than the kit's headless one, a player whose right edge leaves room for the pop-up's
// first size but not for picture A (160 wide) within 1024 pixels: the pop-up opens beside it and, with the
// screen's real width, stays there rather than moving back over the player's close button.
TEST_F(PictureWindow, OnAWideScreenItStaysBesideThePlayer)
{
    struct WideScreen {
        WideScreen() { platform::present::headless::SetScreen(1280, 1024, RECT{0, 0, 1280, 1024}); }
        ~WideScreen() { platform::present::headless::SetScreen(1024, 768, RECT{0, 0, 1024, 768}); }
    } wide;
    PlayTrack(Media().slidesTrack);
    const RECT start = WindowRectOf(player_->m_hWnd);
    const int right = 900;
    player_->SetWindowPos(nullptr, right - (start.right - start.left), 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    ASSERT_TRUE(StepUntil([&] { return PictureShown(); }));
    const RECT shown = WindowRectOf(Picture().m_hWnd);
    EXPECT_EQ(shown.left, right);
    EXPECT_EQ(shown.right - shown.left, 160);
}

TEST_F(PictureWindow, HostileChangedPartsAreClippedAndChangeNothingElse)
{
    ASSERT_TRUE(OpenOnSlides());
    IEventManager* events = Picture().EventManager();
    ASSERT_NE(events, nullptr);
    const RECT hostile[] = {
        {-50, -50, 10, 10}, {150, 110, 400, 400}, {0, 0, 100000, 100000}, {159, 119, 160, 120},
        {-2147483647, -2147483647, 2147483647, 2147483647}, {30, 30, 10, 10},
    };
    for (RECT rect : hostile) {
        events->FireEvent(kEventPageRedraw, &rect);
        Pump();
        EXPECT_TRUE(ShowsPicture(Media().pictureA)) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

TEST_F(PictureWindow, APageResizedUnderTheSectionIsClipped)
{
    ASSERT_TRUE(OpenOnSlides());
    // The section was made for A (160x120); the sequence moves to B (200x100) behind the window's back,
    // and the whole of B is reported changed before the page's activation reaches the pop-up.
    IPageSequence* sequence = nullptr;
    Picture().EventManager()->GetCurrentSequence(&sequence);
    ASSERT_NE(sequence, nullptr);
    Picture().ListenEvents(0);
    IEnumMenuPages* pages = nullptr;
    ASSERT_EQ(sequence->CreatePageEnumerator(&pages), S_OK);
    IMenuPage* list[2] = {};
    uint32_t fetched = 0;
    pages->Next(2, list, &fetched);
    pages->Release();
    ASSERT_EQ(fetched, 2u);
    sequence->SetCurrentPage(list[1], 1);
    Picture().ListenEvents(1);
    Picture().EventManager()->SetPageVisible(1);
    RECT whole{0, 0, 200, 100};
    Picture().AddDirty(&whole);
    Picture().UpdateWindow();
    Pump();
    EXPECT_TRUE(Picture().HasSection());
}

TEST_F(PictureWindow, ClicksWithNothingShownChangeNothing)
{
    PlayTrack(Media().plainTrack);
    ASSERT_TRUE(StepUntil([&] { return clock_.Count(kEventPosition) >= 3; }));
    EXPECT_FALSE(Picture().Exists());
    IPageSequence* before = nullptr;
    Picture().EventManager()->GetCurrentSequence(&before);
    Picture().NextPage();
    Picture().PreviousPage();
    IPageSequence* after = nullptr;
    Picture().EventManager()->GetCurrentSequence(&after);
    EXPECT_EQ(before, after);
    EXPECT_EQ(Picture().GetCurrentPage(), nullptr);
}

TEST_F(PictureWindow, StopClosesIt)
{
    ASSERT_TRUE(OpenOnSlides());
    Click(kStop);
    ASSERT_TRUE(StepUntil([&] { return Controller().PlayStateValue() == CLibraryController::kStopped; }));
    EXPECT_FALSE(Picture().Exists());
}

// A media-folder change stops playback and reads the folder again: both pop-ups close with the stop,
// as with the stop button, and stay closed.
TEST_F(PictureWindow, AMediaFolderReloadClosesBothPopups)
{
    ASSERT_TRUE(OpenOnSlides());
    ASSERT_TRUE(StepUntil([&] { return LyricsShown(); }));
    player_->PostMessage(UM_MEDIA_FOLDER_CHANGED);
    Pump();
    EXPECT_EQ(Controller().PlayStateValue(), CLibraryController::kStopped);
    EXPECT_FALSE(Picture().Exists());
    EXPECT_FALSE(Lyrics().Exists());
    Advance(3000);
    Settle();
    EXPECT_FALSE(Picture().Exists());
    EXPECT_FALSE(Lyrics().Exists());
}

TEST_F(PictureWindow, AButtonsHoverAndPressAreCopiedToTheirPlaceOnThePage)
{
    settings::WriteText(settings::kMediaPath, platform::paths::HostPathToWindows(Media().buttonFolder).c_str());
    PlayTrack(Media().buttonTrack);
    ASSERT_TRUE(StepUntil([&] { return PictureShown(); }));
    test_support::TempFolder composites{"popup-composites"};
    // ImageMagick's page with `look` at the button's place.
    auto composed = [&](const std::string& look, const std::string& name) {
        const std::string out = composites.File(name);
        const std::string place = "+" + std::to_string(kButtonLeft) + "+" + std::to_string(kButtonTop);
        EXPECT_TRUE(test_support::RunQuietly("composite -geometry " + place + " " + look + " " + Media().buttonPage +
                                             " -depth 8 -type TrueColor PNG24:" + out))
            << name;
        return out;
    };
    EXPECT_TRUE(ShowsPicture(composed(Media().buttonNormal, "normal.png"))) << "the whole page";

    // The mouse reaches the page through the core's input (type 0: x, y, the button's state in bit 0);
    // each change of the button's look is reported as its own area, which the pop-up copies alone.
    RedrawAreas redraws;
    int32_t cookie = 0;
    IEventManager* events = Picture().EventManager();
    ASSERT_EQ(events->AddListener(&redraws, &cookie), S_OK);
    constexpr int32_t kMouse = 0;
    const RECT button{kButtonLeft, kButtonTop, kButtonLeft + kButtonWidth, kButtonTop + kButtonHeight};
    const struct {
        const char* what;
        int x, y, pressed;
        const std::string* look;
    } steps[] = {
        {"the mouse over the button", kButtonLeft + 3, kButtonTop + 20, 0, &Media().buttonHover},
        {"pressed", kButtonLeft + kButtonWidth - 1, kButtonTop, 1, &Media().buttonPressed},
        {"released", kButtonLeft, kButtonTop + kButtonHeight - 1, 0, &Media().buttonHover},
    };
    int n = 0;
    for (const auto& step : steps) {
        redraws.areas.clear();
        events->OnNotify(kMouse, step.x, step.y, step.pressed);
        Pump();
        ASSERT_EQ(redraws.areas.size(), 1u) << step.what;
        EXPECT_TRUE(::EqualRect(&redraws.areas[0], &button)) << step.what;
        EXPECT_TRUE(ShowsPicture(composed(*step.look, "step" + std::to_string(n++) + ".png"))) << step.what;
    }
    events->RemoveListener(cookie);
}

}  // namespace
