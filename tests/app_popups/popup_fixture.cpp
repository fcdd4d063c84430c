/*
 * Makes the pictures and tracks that the pop-up tests play, and runs a player on them for each
 * test. The media are built once and shared by all suites through one static pointer, which is set
 * only when everything was written. Each test's set-up then points the settings at the media
 * folder and turns both pop-ups on before any player starts. PlayTrack starts the player and puts
 * the event clock on the lyrics pop-up's event manager, so tests can compare the times of the
 * core's events with Now(). Tear-down takes the clock off again before the base class cleans up.
 */
#include "tests/app_popups/popup_fixture.h"

#include "app/controller/library_controller.h"
#include "app/shell/profile_settings.h"
#include "platform/drives/paths.h"
#include "platform/kernel/clock.h"
#include "tests/app_popups/popup_media.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace popups_test {

namespace {

// The paths in media lead into these folders, so folders and paths are kept together for as long
// as tests use them.
struct PopupMediaStore {
    test_support::TempFolder folder{"popup-media"};
    test_support::TempFolder scratch{"popup-scratch"};
    test_support::TempFolder pictures{"popup-pictures"};
    test_support::TempFolder buttonFolder{"popup-button-media"};
    PopupMedia media;
};

// Returns a reference so that the suite's set-up can fill the pointer in. Null means the media are
// not made yet, or making them failed.
PopupMediaStore*& ThePopupMedia()
{
    static PopupMediaStore* store = nullptr;
    return store;
}

// ImageMagick is given host paths, while the settings and the pictures named in a track take the
// Windows form made here.
std::string PopupLayerPath(const std::string& host)
{
    return platform::paths::HostPathToWindows(host);
}

// "第一の歌\r\nことばを\r\n\r\n第二の歌" : two paragraphs, the first of two joined lines.
constexpr char kTwoParagraphs[] =
    "\x91\xe6\x88\xea\x82\xcc\x89\xcc\r\n\x82\xb1\x82\xc6\x82\xce\x82\xf0\r\n\r\n\x91\xe6\x93\xf1\x82\xcc\x89\xcc";

}  // namespace

HRESULT EventClock::OnEvent(int32_t id, void*)
{
    events.push_back({id, platform::clock::NowMs()});
    return S_OK;
}

// Events are stored in order of arrival, so the first match is the earliest one at or after
// fromMs. A result of 0 means none was found, which callers must check before subtracting.
uint64_t EventClock::First(int32_t id, uint64_t fromMs) const
{
    for (const TimedEvent& e : events)
        if (e.id == id && e.atMs >= fromMs)
            return e.atMs;
    return 0;
}

int EventClock::Count(int32_t id, uint64_t fromMs) const
{
    int n = 0;
    // The condition adds 1 for a matching event and 0 for any other.
    for (const TimedEvent& e : events)
        n += e.id == id && e.atMs >= fromMs;
    return n;
}

const PopupMedia& PopupTest::Media()
{
    return ThePopupMedia()->media;
}

void PopupTest::SetUpTestSuite()
{
    PlayerTest::SetUpTestSuite();
    // Runs once per suite, so a second suite in the same process finds the media made and reuses
    // them.
    if (ThePopupMedia() != nullptr)
        return;
    ASSERT_TRUE(test_support::HaveTool("convert")) << "ImageMagick makes the pictures";
    // Owned here until the last line, so a failed assertion on the way frees the half-made store
    // and leaves the shared pointer null.
    auto store = std::make_unique<PopupMediaStore>();
    PopupMedia& media = store->media;
    // Pictures A, B and C differ in size, so a page's size alone tells which of them is current.
    const struct {
        std::string* path;
        const char* name;
        const char* draw;
    } pictures[] = {
        {&media.pictureA, "a.png", "-size 160x120 gradient:red-blue"},
        {&media.pictureB, "b.png", "-size 200x100 gradient:yellow-green"},
        {&media.pictureC, "c.png", "-size 120x150 pattern:checkerboard"},
        {&media.buttonPage, "page.png", "-size 180x130 gradient:cyan-magenta"},
        {&media.buttonNormal, "normal.png", "-size 40x24 xc:navy"},
        {&media.buttonHover, "hover.png", "-size 40x24 gradient:orange-purple"},
        {&media.buttonPressed, "pressed.png", "-size 40x24 pattern:checkerboard"},
    };
    for (const auto& p : pictures) {
        *p.path = store->pictures.File(p.name);
        ASSERT_TRUE(test_support::RunQuietly(std::string("convert ") + p.draw + " -depth 8 -type TrueColor PNG24:" + *p.path))
            << p.name;
    }
    const std::string a = PopupLayerPath(media.pictureA), b = PopupLayerPath(media.pictureB),
                      c = PopupLayerPath(media.pictureC);
    media.folder = store->folder.path();
    const std::string lyrics = WritePopupTrack(media.folder, "lyrics.sdi", store->scratch.path(),
                                               {"Lyrics", 6.0, kTwoParagraphs, {}});
    // Two sequences, the first with pages A and B, the second with C alone: stepping forward from
    // A gives B, C and then A again.
    const std::string slides = WritePopupTrack(media.folder, "slides.sdi", store->scratch.path(),
                                               {"Slides", 6.0, kTwoParagraphs, {{a, b}, {c}}});
    const std::string plain = WritePopupTrack(media.folder, "plain.sdi", store->scratch.path(), {"Plain", 6.0, "", {}});
    caraf::SlideButton button;
    button.index = 1;
    button.x = kButtonLeft;
    button.y = kButtonTop;
    button.width = kButtonWidth;
    button.height = kButtonHeight;
    button.normalCel = PopupLayerPath(media.buttonNormal);
    button.actionCel = PopupLayerPath(media.buttonHover);  // the core shows the action picture on hover
    button.selectCel = PopupLayerPath(media.buttonPressed);
    PopupTrack buttonTrack{"Button", 6.0, "", {{PopupLayerPath(media.buttonPage)}}};
    buttonTrack.firstSlideButtons = {button};
    // The button track lies in a folder of its own, so a test that plays it must change the media
    // path setting before PlayTrack.
    media.buttonFolder = store->buttonFolder.path();
    const std::string buttons = WritePopupTrack(media.buttonFolder, "button.sdi", store->scratch.path(), buttonTrack);
    // An empty path counts as a failed write.
    ASSERT_FALSE(lyrics.empty() || slides.empty() || plain.empty() || buttons.empty());
    media.buttonTrack = PopupLayerPath(buttons);
    media.lyricsTrack = PopupLayerPath(lyrics);
    media.slidesTrack = PopupLayerPath(slides);
    media.plainTrack = PopupLayerPath(plain);
    ThePopupMedia() = store.release();
}

void PopupTest::SetUp()
{
    // Media() dereferences the pointer unchecked, so a failed suite set-up has to stop the test
    // here.
    ASSERT_NE(ThePopupMedia(), nullptr);
    PlayerTest::SetUp();
    settings::WriteText(settings::kMediaPath, PopupLayerPath(Media().folder).c_str());
    settings::WriteInt(settings::kCheckBoxes, settings::kShowPictures | settings::kShowLyrics);
}

void PopupTest::TearDown()
{
    // The cookie is 0 and the player may be absent when a test ended before PlayTrack got that
    // far. The clock belongs to the test object, so it must not stay registered beyond it.
    if (clockCookie_ != 0 && player_)
        if (IEventManager* events = Lyrics().EventManager())
            events->RemoveListener(clockCookie_);
    clockCookie_ = 0;
    PlayerTest::TearDown();
}

void PopupTest::PlayTrack(const std::string& track)
{
    // Has to be set before StartPlayer. The clock is added only after that call, so it records
    // nothing fired during the start itself.
    startFile_ = track;
    StartPlayer();
    IEventManager* events = Lyrics().EventManager();
    ASSERT_NE(events, nullptr) << "the controller attached the lyrics pop-up";
    events->AddListener(&clock_, &clockCookie_);
    ASSERT_TRUE(StepUntil([&] { return Controller().PlayStateValue() == CLibraryController::kPlaying; }));
}

uint64_t PopupTest::Now() const
{
    return platform::clock::NowMs();
}

RECT PopupTest::WindowRectOf(HWND hwnd) const
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

SIZE PopupTest::PageSize()
{
    IMenuPage* page = Picture().GetCurrentPage();
    // With no page or no picture the size is 0x0, which matches none of the pictures made above.
    if (!page || !page->HasPicture())
        return SIZE{0, 0};
    return SIZE{page->GetPictureWidth(), page->GetPictureHeight()};
}

}  // namespace popups_test
