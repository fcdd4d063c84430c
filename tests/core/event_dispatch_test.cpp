// The event manager's own state on each event, play requests, and its creation and shutdown.
#include <cstring>
#include <vector>

#include "core/events/card_events.h"
#include "event_manager_fixture.h"
#include "package_registry.h"
#include "platform/kernel/errors.h"
#include "platform/user/user.h"
#include "tests/support/core/unimplemented_content.h"

namespace {

using test_support::RecordingListener;

// Covers what the manager does itself around an event: it updates its play state and starts
// playback first, and only then calls the listeners. To prove that order, a listener's hook
// samples the state or the play count while the event is being dispatched. Small fake titles and
// libraries stand behind the manager for play requests. The remaining tests follow its lifetime:
// what Create builds and answers, what a second Create replaces, and what the last Release takes
// down.
struct StateAfterEvent {
    int32_t id;
    int32_t playState;
};

class PlayStateTest : public EventManagerTest, public ::testing::WithParamInterface<StateAfterEvent> {};

TEST_P(PlayStateTest, EventSetsThePlayStateBeforeListenersHearIt)
{
    RecordingListener listener;
    // A value no case expects, so a hook that never ran fails the test.
    int32_t stateSeen = -1;
    listener.hook = [&](int32_t) { stateSeen = PlayState(); };
    Add(listener);
    // No event in the table sets 99, so a state that was left alone can be told from one that was
    // written.
    manager_->SetPlayState(99);
    EXPECT_EQ(manager_->FireEvent(GetParam().id, nullptr), S_OK);
    EXPECT_EQ(PlayState(), GetParam().playState);
    EXPECT_EQ(stateSeen, GetParam().playState);
}

// Track end and stop share state 3. Stream opening, page exit and id 34 leave the 99 set
// beforehand.
INSTANTIATE_TEST_SUITE_P(Events, PlayStateTest,
                         ::testing::Values(StateAfterEvent{kEventPlaying, 2}, StateAfterEvent{kEventTrackEnded, 3},
                                           StateAfterEvent{kEventStopped, 3}, StateAfterEvent{kEventPosition, 5},
                                           StateAfterEvent{kEventPaused, 8}, StateAfterEvent{kEventResumed, 9},
                                           StateAfterEvent{kEventStreamOpening, 99},
                                           StateAfterEvent{kEventPageExit, 99}, StateAfterEvent{34, 99}));

TEST_F(EventManagerTest, StartsStoppedWithNoTrackOrPosition)
{
    // Starts from 0 so that the -1 values must have been written by GetPosition.
    int32_t track = 0, position = 0;
    manager_->GetPosition(&track, &position);
    EXPECT_EQ(PlayState(), kEventTrackEnded);
    EXPECT_EQ(track, -1);
    EXPECT_EQ(position, -1);
}

TEST_F(EventManagerTest, FiringWithoutListenersStillUpdatesThePlayState)
{
    EXPECT_EQ(manager_->FireEvent(kEventPlaying, nullptr), S_OK);
    EXPECT_EQ(PlayState(), kEventPlaying);
}

TEST_F(EventManagerTest, ListenersGetTheCallersRecordAsItIs)
{
    RecordingListener listener;
    Add(listener);
    EventPositionRecord record{4, 1234};
    manager_->FireEvent(kEventPosition, &record);
    ASSERT_EQ(listener.heard.size(), 1u);
    const auto heard = listener.heard[0].As<EventPositionRecord>();
    EXPECT_EQ(heard.trackNumber, 4);
    EXPECT_EQ(heard.position, 1234);
}

// A title that records its play requests, made current by a library that answers only that.
class PlayingTitle final : public test_support::UnimplementedTitle {
public:
    HRESULT PlayTrackAt(int32_t position, int32_t start, int32_t startAddress, int32_t end, int32_t endAddress) override
    {
        plays.push_back({position, start, startAddress, end, endAddress});
        return S_OK;
    }
    // One entry per PlayTrackAt call, with its five arguments in order.
    std::vector<std::vector<int32_t>> plays;
};

class CurrentTitleLibrary final : public test_support::UnimplementedLibrary {
public:
    HRESULT GetCurrentTitle(ITitle** out) override
    {
        *out = title;
        return S_OK;
    }
    // While this is null the library still answers S_OK, so the manager has to check the pointer
    // as well as the result.
    ITitle* title = nullptr;
};

struct PlayRequest {
    EventPlayRecord record;
    std::vector<int32_t> played;  // the PlayTrackAt arguments
};

class PlayRequestTest : public EventManagerTest, public ::testing::WithParamInterface<PlayRequest> {};

TEST_P(PlayRequestTest, PlaysOnTheCurrentTitleBeforeListenersHearIt)
{
    PlayingTitle title;
    CurrentTitleLibrary library;
    library.title = &title;
    manager_->SetLibrary(&library);
    // Track 7 is what a request for position -1 falls back to; the 2000 must not turn up in the
    // play arguments.
    manager_->SetPosition(7, 2000);  // the track number the stream reported last
    RecordingListener listener;
    // Stays 99 if the hook is never called, which fails the check for 1 below.
    size_t playsSeen = 99;
    listener.hook = [&](int32_t) { playsSeen = title.plays.size(); };
    Add(listener);

    EventPlayRecord record = GetParam().record;
    EXPECT_EQ(manager_->FireEvent(kEventPagePlay, &record), S_OK);
    ASSERT_EQ(title.plays.size(), 1u);
    EXPECT_EQ(title.plays[0], GetParam().played);
    EXPECT_EQ(playsSeen, 1u);
    const auto heard = listener.heard.at(0).As<EventPlayRecord>();
    EXPECT_EQ(heard.position, record.position);
    EXPECT_EQ(heard.start, record.start);
}

// With track 7 reported last, {-1, 5000} plays track 7 from 5000, while {3, 0} names its own track
// and ignores the 7. Both requests pass end -1 and zero addresses.
INSTANTIATE_TEST_SUITE_P(Events, PlayRequestTest,
                         ::testing::Values(PlayRequest{{-1, 5000}, {7, 5000, 0, -1, 0}},
                                           PlayRequest{{3, 0}, {3, 0, 0, -1, 0}}));

TEST_F(EventManagerTest, PlayRequestWithoutACurrentTitlePlaysNothingAndIsStillHeard)
{
    CurrentTitleLibrary library;  // no current title
    manager_->SetLibrary(&library);
    RecordingListener listener;
    Add(listener);
    EventPlayRecord record{2, 0};
    EXPECT_EQ(manager_->FireEvent(kEventPagePlay, &record), S_OK);
    EXPECT_EQ(listener.Ids(), std::vector<int32_t>{kEventPagePlay});
}

TEST_F(EventManagerTest, LibraryIsKeptWithoutAReference)
{
    CurrentTitleLibrary library;
    // Brings the count to 1. The AddRef at the end then answers 2 only if neither SetLibrary nor
    // GetLibrary took a reference, so the caller must keep the library alive.
    library.AddRef();
    manager_->SetLibrary(&library);
    IContentLibrary* kept = nullptr;
    manager_->GetLibrary(&kept);
    EXPECT_EQ(kept, &library);
    EXPECT_EQ(library.AddRef(), 2);
}

// The window the card plug-in is given as the callback's user word.
HWND WindowOf(IEventManager* manager, test_support::FakeCardPlugIn& cards)
{
    // Cleared so that the last record comes from this call. Note that asking for the window
    // registers the callbacks again.
    cards.registrations.clear();
    if (manager->RegisterDeviceCallbacks() != S_OK || cards.registrations.empty())
        return nullptr;
    return reinterpret_cast<HWND>(cards.registrations.back().user);
}

TEST_F(EventManagerTest, CreateMakesARegistryAndAHiddenWindow)
{
    IPackageRegistry* registry = nullptr;
    manager_->GetPackageRegistry(&registry);
    EXPECT_NE(registry, nullptr);
    HWND window = WindowOf(manager_, *cards_);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(EventManagerTest, CreateAnswersWhetherTheCardDeviceLayerOpened)
{
    // Create answers 1 when the layer opened and 0 when it did not, so comparing its result with
    // S_OK would read the wrong way round.
    EXPECT_EQ(createResult_, 1);
    EXPECT_EQ(cards_->openCalls, 1);
    cards_->openResult = 0;
    EXPECT_EQ(manager_->Create(), 0);
}

TEST_F(EventManagerTest, CreateWithoutACardPlugInAnswersZeroAndTheRestWorks)
{
    test_support::FakeCardPlugIn::Uninstall();
    // Static, so the table outlives the test body, and zero-initialised, so it has no functions to
    // call.
    static const zov::CardServices kNoCardServices{};  // nothing forwards to a card plug-in
    ZovCore_UseCardServices(&kNoCardServices);
    IEventManager* other = nullptr;
    ASSERT_EQ(CZovEventManager_CoCreateInstance(&other), S_OK);
    EXPECT_EQ(other->Create(), 0);
    RecordingListener listener;
    int32_t cookie = 0;
    other->AddListener(&listener, &cookie);
    other->FireEvent(kEventStopped, nullptr);
    EXPECT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(other->RegisterDeviceCallbacks(), E_FAIL);
    // Zero remaining references shows that the factory handed out exactly one.
    EXPECT_EQ(other->Release(), 0);
    // Puts a fake back for TearDown, which still has to release manager_ and uninstall the
    // plug-in.
    cards_ = &test_support::FakeCardPlugIn::Install();
}

TEST_F(EventManagerTest, WindowClassSurvivesASecondCreate)
{
    // The class is registered already: the second manager and a second Create both get a window.
    IEventManager* second = nullptr;
    ASSERT_EQ(CZovEventManager_CoCreateInstance(&second), S_OK);
    second->Create();
    HWND before = WindowOf(manager_, *cards_);
    EXPECT_EQ(manager_->Create(), 1);
    HWND after = WindowOf(manager_, *cards_);
    EXPECT_TRUE(IsWindow(after));
    EXPECT_FALSE(IsWindow(before)) << "the first window is not left behind";
    // The second manager's window must survive while the first manager replaces its own.
    EXPECT_TRUE(IsWindow(WindowOf(second, *cards_)));
    second->Release();
}

TEST_F(EventManagerTest, SecondCreateStartsTheRegistryAfresh)
{
    IPackageRegistry* first = nullptr;
    manager_->GetPackageRegistry(&first);
    const uint8_t id[32] = {1};
    // Added to the first registry only; finding it after the second Create would mean that old
    // entries were kept.
    first->AddPackage(id, 32, "a.sdi", 0);
    manager_->Create();
    IPackageRegistry* second = nullptr;
    manager_->GetPackageRegistry(&second);
    BSTR path = nullptr;
    EXPECT_EQ(second->FindPackage(id, 32, &path, nullptr), E_FAIL);
    // SysFreeString accepts null, so this works whether or not a path was returned.
    SysFreeString(path);
}

TEST_F(EventManagerTest, LastReleaseDestroysTheWindowUnregistersTheClassAndClosesTheCardLayer)
{
    HWND window = WindowOf(manager_, *cards_);
    ASSERT_TRUE(IsWindow(window));
    manager_->Release();
    // TearDown would otherwise release the manager again.
    manager_ = nullptr;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(cards_->closeCalls, 1);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.lpszClassName = zov::kEventManagerWindowClass;
    // The class was unregistered, so registering it again succeeds.
    EXPECT_NE(RegisterClassA(&windowClass), 0);
    // Removes the test's own class again, so that its DefWindowProcA does not stay registered
    // under the manager's class name for later tests.
    UnregisterClassA(zov::kEventManagerWindowClass, nullptr);
}

}  // namespace
