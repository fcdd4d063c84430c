// A package with a title menu, a track slideshow and a synchronised slideshow, imported through the
// plug-in base and run by the core's own controllers: streams report their position on the layer's
// clock, the event manager shows the sequence of the place, and the composed page pictures, the pages
// shown and the commands taken are read back.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "content_library.h"
#include "core_factories.h"
#include "core/util/bstr_text.h"
#include "event_manager.h"
#include "event_manager_events.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/png_file.h"
#include "platform/kernel/clock.h"
#include "platform/timers/timers.h"
#include "tests/plugins/package_fixture.h"
#include "tests/plugins/test_plugin.h"
#include "tests/support/core/null_stream_operation.h"
#include "tests/support/core/recording_listener.h"
#include "tests/support/temp_folder.h"

namespace {

using plugins_test::BuildPackage;
using plugins_test::Bytes;
using plugins_test::FixtureBlock;

constexpr int32_t kTickMs = 1000;
constexpr int32_t kKey = 12;
constexpr int32_t kVirtual = 1;  // p1 with a non-zero low byte: code is a virtual key
constexpr int32_t kLeft = 0x25, kRight = 0x27;
constexpr int32_t kListOrder = 1;

// A stream operation that plays by the layer's clock: Play announces the start, then a timer reports the
// position once a second, as the real operations' callback window does, until Stop.
class ClockedStream final : public test_support::NullStreamOperation {
public:
    ~ClockedStream() override { StopTimer(); }

    HRESULT Init(const char* description, IEventManager* sink, int32_t) override
    {
        sink_ = sink;
        description_ = description != nullptr ? description : "";
        IContentLibrary* library = nullptr;
        if (sink != nullptr && sink->GetLibrary(&library) == S_OK && library != nullptr)
            library->RegisterName(reinterpret_cast<intptr_t>(static_cast<IAspOperation*>(this)), description_.c_str());
        return S_OK;
    }
    HRESULT Play(const char*, int32_t startTime, int32_t, int32_t, int32_t) override
    {
        StopTimer();
        starts.push_back(startTime);
        position_ = startTime;
        timer_ = ::SetTimer(nullptr, 0, kTickMs, &ClockedStream::OnTick);
        Live()[timer_] = this;
        return sink_->OnNotify(kNoticePlayState, 1, startTime, 0);
    }
    HRESULT Stop() override
    {
        StopTimer();
        return S_OK;
    }
    HRESULT IsPlaying(int32_t* out) override
    {
        *out = timer_ != 0 ? 1 : 0;
        return S_OK;
    }
    HRESULT GetDescription(BSTR* out) override
    {
        *out = zov::NarrowToBstr(description_);
        return S_OK;
    }

    std::vector<int32_t> starts;  // the start time of every Play, in order

private:
    static std::map<UINT_PTR, ClockedStream*>& Live()
    {
        static std::map<UINT_PTR, ClockedStream*> live;
        return live;
    }
    static void CALLBACK OnTick(HWND, UINT, UINT_PTR id, DWORD)
    {
        const auto found = Live().find(id);
        if (found != Live().end())
            found->second->Tick();
    }
    void Tick()
    {
        position_ += kTickMs;
        int32_t index = 0;
        sink_->GetCurrentIndex(&index);
        sink_->OnNotify(kNoticePosition, index + 1, position_, 0);
    }
    void StopTimer()
    {
        if (timer_ == 0)
            return;
        ::KillTimer(nullptr, timer_);
        Live().erase(timer_);
        timer_ = 0;
    }

    IEventManager* sink_ = nullptr;  // no reference
    std::string description_;
    int32_t position_ = 0;
    UINT_PTR timer_ = 0;
};

std::vector<ClockedStream*>& MadeClockedStreams()
{
    return plugins_test::MadeStreams<ClockedStream>();
}

// Solid colours (0xRRGGBB) of the package's pictures, by block id.
constexpr uint32_t kBackground = 0xC80000;  // block 10, 40 x 30
constexpr uint32_t kNormal = 0x00C800;      // 11..14: the button cels, 8 x 6
constexpr uint32_t kSelect = 0x0000C8;
constexpr uint32_t kAction = 0xC8C800;
constexpr uint32_t kPlaying = 0xFFFFFF;
constexpr uint32_t kSlideA = 0x0A141E;  // 20..22: slides, 40 x 30
constexpr uint32_t kSlideB = 0x28323C;
constexpr uint32_t kSlideC = 0x46505A;

std::vector<uint8_t> SolidPng(uint32_t colour, int width, int height)
{
    static test_support::TempFolder folder;
    platform::gdi::Bitmap bitmap(width, height);
    bitmap.Fill(colour);
    const std::string path = folder.path() + "/picture.png";
    if (!platform::gdi::WritePng(bitmap, path))
        return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two buttons at (2, 2) and (20, 2), 8 x 6, each with the four cels and a command.
std::string Buttons(const std::string& first, const std::string& second)
{
    const auto button = [](int index, const char* neighbour, int x, const std::string& command) {
        return "<BUTTON INDEX=\"" + std::to_string(index) + "\" " + neighbour + " TAB=\"1\">" +
               "<GRAPHICBUTTON X=\"" + std::to_string(x) + "\" Y=\"2\" WIDTH=\"8\" HEIGHT=\"6\" NORMAL_CEL=\"?11\" " +
               "SELECT_CEL=\"?12\" ACTION_CEL=\"?13\" PLAYING_CEL=\"?14\"/>" + command + "</BUTTON>";
    };
    return button(0, "RIGHT=\"1\"", 2, first) + button(1, "LEFT=\"0\"", 20, second);
}

std::string Description()
{
    return "<?xml version=\"1.0\" encoding=\"shift_jis\"?>"
           "<CARAF><TITLE NAME=\"Show\"><PLAYLIST NAME=\"Show\">"
           "<TRACK ID=\"t1\" NAME=\"One\" AUDIO_CEL=\"?01\">"
           "<SLIDESHOW NAME=\"Slides\" INTERVAL=\"0:0:3:0\">"
           "<SLIDE ID=\"a\" IMAGE_CEL=\"?20\"/><SLIDE ID=\"b\" IMAGE_CEL=\"?21\"/><SLIDE ID=\"c\" IMAGE_CEL=\"?22\"/>"
           "</SLIDESHOW></TRACK>"
           "<TRACK ID=\"t2\" NAME=\"Two\" AUDIO_CEL=\"?02\"><SYNCSLIDESHOW NAME=\"Sync\">"
           "<SYNCMAP ID=\"s1\" TIME=\"0\" MENUID=\"m1\" PLAYID=\"0\"/>"
           "<SYNCMAP ID=\"s3\" TIME=\"0:0:20:0\" MENUID=\"m1\" PLAYID=\"1\"/>"
           "<SYNCMAP ID=\"s2\" TIME=\"10000\" MENUID=\"m2\" PLAYID=\"5\"/>"
           "<MENU ID=\"m1\" IMAGE_CEL=\"?10\">" +
           Buttons("<COMMAND TYPE=\"goto\" TARGET=\"s2\"/>", "<COMMAND TYPE=\"GOTO\" TARGET=\"s3\"/>") +
           "</MENU><SLIDE ID=\"m2\" IMAGE_CEL=\"?21\"/><SLIDE ID=\"unmapped\" IMAGE_CEL=\"?22\"/>"
           "</SYNCSLIDESHOW></TRACK>"
           "<MENU ID=\"top\" IMAGE_CEL=\"?10\">" +
           Buttons("<COMMAND TYPE=\"goto\" TARGET=\"s2\"/>", "<COMMAND TYPE=\"next\"/>") +
           "</MENU></PLAYLIST></TITLE></CARAF>";
}

std::vector<uint8_t> PresentationPackage()
{
    const std::vector<uint8_t> audioFormat = plugins_test::Attributes({{0, plugins_test::Format(0, 0x11, 1, 128)}});
    std::vector<FixtureBlock> blocks = {
        {0, 0x01, audioFormat, {1, 2, 3}},
        {0, 0x02, audioFormat, {4, 5, 6}},
        {1, 0x10, {}, SolidPng(kBackground, 40, 30)},
        {1, 0x11, {}, SolidPng(kNormal, 8, 6)},
        {1, 0x12, {}, SolidPng(kSelect, 8, 6)},
        {1, 0x13, {}, SolidPng(kAction, 8, 6)},
        {1, 0x14, {}, SolidPng(kPlaying, 8, 6)},
        {1, 0x20, {}, SolidPng(kSlideA, 40, 30)},
        {1, 0x21, {}, SolidPng(kSlideB, 40, 30)},
        {1, 0x22, {}, SolidPng(kSlideC, 40, 30)},
        {5, 0x30, {}, Bytes(Description())},
    };
    return BuildPackage(0x5A, blocks);
}

std::string IdOf(IMenuPage* page)
{
    BSTR id = nullptr;
    return page != nullptr && page->GetId(&id) == S_OK ? zov::TakeNarrow(id) : "(none)";
}

// What the program would show of a page: its id and the colours of the composed picture at the first
// button, the second button and the background between them.
struct Shown {
    std::string page;
    int64_t first, second, background;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << s.page << " " << std::hex << s.first << " " << s.second << " " << s.background << std::dec;
}

int64_t PixelAt(IMenuPage* page, int x, int y)
{
    if (page == nullptr || !page->HasPicture() || page->GetPictureBitsPerPixel() != 24)
        return -1;
    const RECT one{x, y, x + 1, y + 1};
    uint8_t bgr[4] = {};
    page->CopyPictureRect(&one, bgr, sizeof bgr);
    return int64_t{bgr[2]} << 16 | bgr[1] << 8 | bgr[0];
}

class PresentationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock::UseManualClock();
        MadeClockedStreams().clear();
        events_ = CreateCoreObject<IEventManager>(kCoreEventManager);
        library_ = CreateCoreObject<IContentLibrary>(kCoreContentLibrary);
        ASSERT_TRUE(events_ && library_);
        events_->Create();
        library_->SetEventManager(events_);
        events_->SetLibrary(library_);
        events_->AddListener(&listener_, &cookie_);
        events_->SetPageVisible(1);
        const std::string path = folder_.path() + "/show.aacx";
        plugins_test::WriteFile(path, PresentationPackage());
        plugins_test::ImportWithTestPlugIn(path, library_, {{0, &plugins_test::MakeStream<ClockedStream>}}, "aacx");
        ASSERT_EQ(library_->GetTitle(0, &title_), S_OK);
        ASSERT_NE(title_, nullptr);
        ASSERT_EQ(MadeClockedStreams().size(), 2u);
        ASSERT_EQ(library_->SetCurrentTitle(title_), S_OK);
    }
    void TearDown() override
    {
        events_->RemoveListener(cookie_);
        if (title_ != nullptr)
            title_->Stop();
        library_->RemoveAllTitles();
        library_->Release();
        events_->Shutdown();
        events_->Release();
        for (ClockedStream* stream : MadeClockedStreams())
            stream->Release();
        platform::test::PumpUntilIdle();
        platform::clock::UseRealClock();
    }

    // The streams by their track: blocks 01 and 02 of the package.
    ClockedStream* StreamOf(int track)
    {
        for (ClockedStream* stream : MadeClockedStreams()) {
            BSTR description = nullptr;
            stream->GetDescription(&description);
            const std::string text = zov::TakeNarrow(description);
            if (text.size() > 2 && std::stoi(text.substr(text.size() - 2), nullptr, 16) == track)
                return stream;
        }
        return nullptr;
    }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            platform::test::AdvanceClock(kTickMs);
            platform::test::PumpUntilIdle();
        }
    }
    void Input(int32_t type, intptr_t code, int32_t p1, int32_t p2) { events_->OnNotify(type, code, p1, p2); }
    IPageSequence* Current()
    {
        IPageSequence* sequence = nullptr;
        events_->GetCurrentSequence(&sequence);
        return sequence;
    }
    std::string CurrentName()
    {
        IPageSequence* sequence = Current();
        IPageController* controller = sequence != nullptr ? sequence->GetController() : nullptr;
        return controller != nullptr && controller->GetName() != nullptr ? controller->GetName() : "(none)";
    }
    IMenuPage* CurrentPage()
    {
        IMenuPage* page = nullptr;
        if (IPageSequence* sequence = Current())
            sequence->GetCurrentPage(&page);
        return page;
    }
    Shown Now()
    {
        IMenuPage* page = CurrentPage();
        return {IdOf(page), PixelAt(page, 4, 4), PixelAt(page, 22, 4), PixelAt(page, 15, 20)};
    }
    std::vector<EventPlayRecord> PlayRequests() const
    {
        std::vector<EventPlayRecord> out;
        for (const auto& heard : listener_.heard)
            if (heard.id == kEventPagePlay)
                out.push_back(heard.As<EventPlayRecord>());
        return out;
    }

    test_support::TempFolder folder_;
    IEventManager* events_ = nullptr;
    IContentLibrary* library_ = nullptr;
    ITitle* title_ = nullptr;  // the library's
    test_support::RecordingListener listener_;
    int32_t cookie_ = 0;
};

TEST_F(PresentationTest, ATrackSlideshowStepsByPlayedTimeAndByKeysAndEnterShowsTheTitleMenu)
{
    ASSERT_EQ(title_->StartPlayback(kListOrder), S_OK);
    ClockedStream* stream = StreamOf(1);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->starts, (std::vector<int32_t>{0}));
    EXPECT_EQ(Current(), nullptr);  // nothing until the stream reports where it is

    // The slide shown after each second played: a slide lasts the INTERVAL (3 s) of played time counted
    // from the first notice after it appeared, and the last one wraps to the first.
    const std::vector<std::string> expected = {"a", "a", "a", "a", "b", "b", "b", "b", "b",
                                               "c", "c", "c", "c", "c", "a"};
    std::vector<std::string> shown;
    for (size_t i = 0; i < expected.size(); ++i) {
        Ticks(1);
        shown.push_back(IdOf(CurrentPage()));
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(CurrentName(), "Slides");
    // Arrow keys step either way, wrapping; each slide shows its own picture whole.
    struct Step {
        int32_t key;
        const char* page;
        uint32_t colour;
    } steps[] = {{kLeft, "c", kSlideC}, {kLeft, "b", kSlideB}, {kRight, "c", kSlideC}, {kRight, "a", kSlideA}};
    for (const Step& step : steps) {
        Input(kKey, step.key, kVirtual, 0);
        EXPECT_EQ(Now(), (Shown{step.page, step.colour, step.colour, step.colour})) << step.key;
    }

    // Paused slideshows keep their slide.
    events_->SetOption(1);
    Ticks(6);
    EXPECT_EQ(IdOf(CurrentPage()), "a");
    events_->SetOption(0);

    // Enter asks for the menu: the title's menu shows its background with both buttons drawn normal.
    Input(kKey, '\r', 0, 0);
    EXPECT_EQ(CurrentName(), "Menu");
    EXPECT_EQ(Now(), (Shown{"top", kNormal, kNormal, kBackground}));
}

TEST_F(PresentationTest, TheTitleMenuDrawsEachButtonStateAndItsGotoButtonPlaysTheCurrentTrackFromItsTime)
{
    ASSERT_EQ(title_->StartPlayback(kListOrder), S_OK);
    Ticks(2);
    ASSERT_EQ(CurrentName(), "Slides");
    Input(kKey, 'm', 0, 0);  // M: the menu of this place
    ASSERT_EQ(CurrentName(), "Menu");
    EXPECT_EQ(Now(), (Shown{"top", kNormal, kNormal, kBackground}));

    // The pointer over a button selects it (the action picture), a press shows the select picture, the
    // arrow keys move the selection to the neighbour named by the description.
    Input(0, 4, 4, 0);
    EXPECT_EQ(Now(), (Shown{"top", kAction, kNormal, kBackground}));
    Input(kKey, kRight, kVirtual, 0);
    EXPECT_EQ(Now(), (Shown{"top", kNormal, kAction, kBackground}));
    Input(0, 22, 4, 1);
    EXPECT_EQ(Now(), (Shown{"top", kNormal, kSelect, kBackground}));
    Input(0, 22, 4, 0);
    Input(kKey, kLeft, kVirtual, 0);
    EXPECT_EQ(Now(), (Shown{"top", kAction, kNormal, kBackground}));

    // A "next" button carries no command: its click plays nothing.
    listener_.heard.clear();
    Input(2, 22, 4, 1);
    Input(0, 22, 4, 0);
    EXPECT_TRUE(PlayRequests().empty());
    EXPECT_EQ(StreamOf(1)->starts, (std::vector<int32_t>{0}));

    // Enter runs the selected goto button: the time of the synchronised slideshow's entry s2, in the
    // track that plays now.
    Input(kKey, kLeft, kVirtual, 0);
    Input(kKey, '\r', 0, 0);
    const auto requests = PlayRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].position, -1);
    EXPECT_EQ(requests[0].start, 10000);
    EXPECT_EQ(StreamOf(1)->starts, (std::vector<int32_t>{0, 10000}));
    EXPECT_TRUE(StreamOf(2)->starts.empty());
    // The menu stays while the track plays on.
    Ticks(2);
    EXPECT_EQ(CurrentName(), "Menu");
}

TEST_F(PresentationTest, ASynchronisedSlideshowShowsItsPagesAtTheirTimesWithThePlayingButton)
{
    // Each mapped time adds its page; a page no entry names is left out.
    IPageSequence* sync = nullptr;
    ASSERT_EQ(title_->FindPageSequenceById(3, 1, &sync), S_OK);
    ASSERT_NE(sync, nullptr);
    IEnumMenuPages* pages = nullptr;
    ASSERT_EQ(sync->CreatePageEnumerator(&pages), S_OK);
    std::vector<std::string> ranges;
    IMenuPage* page = nullptr;
    uint32_t fetched = 0;
    while (pages->Next(1, &page, &fetched) == S_OK && fetched == 1) {
        int32_t start = 0, end = 0;
        page->GetTimeRange(&start, &end);
        ranges.push_back(IdOf(page) + " " + std::to_string(start) + ".." + std::to_string(end));
    }
    pages->Release();
    EXPECT_EQ(ranges, (std::vector<std::string>{"m1 0..9999", "m1 20000..-1", "m2 10000..19999"}));

    ASSERT_EQ(title_->StartPlayback(kListOrder), S_OK);
    ASSERT_EQ(title_->PlayPosition(2), S_OK);
    ClockedStream* stream = StreamOf(2);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->starts, (std::vector<int32_t>{0}));

    // The page of each time; the button its entry names shows its playing picture as its normal one.
    struct At {
        int seconds;  // played since the last check
        Shown shown;
    } table[] = {
        {1, {"m1", kPlaying, kNormal, kBackground}},
        {8, {"m1", kPlaying, kNormal, kBackground}},
        {1, {"m2", kSlideB, kSlideB, kSlideB}},
        {9, {"m2", kSlideB, kSlideB, kSlideB}},
        {1, {"m1", kNormal, kPlaying, kBackground}},
        {5, {"m1", kNormal, kPlaying, kBackground}},
    };
    int played = 0;
    for (const At& at : table) {
        Ticks(at.seconds);
        played += at.seconds;
        EXPECT_EQ(Now(), at.shown) << played << " s";
    }
    EXPECT_EQ(CurrentName(), "Sync");

    // A click on the first button jumps back to s2: the same track from 10 s, whose page follows.
    listener_.heard.clear();
    Input(2, 4, 4, 1);
    Input(0, 4, 4, 0);
    ASSERT_EQ(PlayRequests().size(), 1u);
    EXPECT_EQ(PlayRequests()[0].start, 10000);
    EXPECT_EQ(stream->starts, (std::vector<int32_t>{0, 10000}));
    Ticks(1);
    EXPECT_EQ(Now(), (Shown{"m2", kSlideB, kSlideB, kSlideB}));
    // On the page of s3 the second button names s3 itself: the track starts again from 20 s.
    // The first button keeps the selection the pointer gave it on this page.
    Ticks(10);
    EXPECT_EQ(Now(), (Shown{"m1", kAction, kPlaying, kBackground}));
    Input(2, 22, 4, 1);
    Input(0, 22, 4, 0);
    EXPECT_EQ(stream->starts, (std::vector<int32_t>{0, 10000, 20000}));

    // "<" plays the previous track; at its first notice the sequence of that track takes over.
    Input(kKey, '<', 0, 0);
    EXPECT_EQ(StreamOf(1)->starts, (std::vector<int32_t>{0, 0}));
    Ticks(1);
    EXPECT_EQ(CurrentName(), "Slides");
    EXPECT_EQ(Now(), (Shown{"a", kSlideA, kSlideA, kSlideA}));
}

}  // namespace
