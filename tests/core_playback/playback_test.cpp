// The event manager's playback machine and the title's play order, driven by scripted stream notices on
// the layer's clock: what the listeners hear and which track's operation plays.
#include "tests/core_playback/playback_fixture.h"

#include <algorithm>

namespace {

using playback_test::PlaybackFixture;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PlaybackTest : public PlaybackFixture {};

TEST_F(PlaybackTest, ANormalEndWaitsTheTrackIntervalThenPlaysTheNextTrack)
{
    MakeTitle(3);
    events_->SetSlideshowInterval(3000);
    ASSERT_EQ(title_->StartPlayback(1), S_OK);
    EXPECT_EQ(Playing(), (std::vector<int>{1}));
    Clear();
    // Play state 2 is the notice of a track's normal end. With an interval of 3000 ms it only
    // starts the wait: 2999 ms bring no event, the next millisecond brings the end and the next
    // track.
    events_->OnNotify(kNoticePlayState, 2, 0, 0);
    EXPECT_TRUE(Ids().empty());  // nothing at once
    Advance(2999);
    EXPECT_TRUE(Ids().empty());
    Advance(1);
    ASSERT_FALSE(Ids().empty());
    // Only the first event is fixed: the track's end is heard before whatever the start of the
    // next track fires.
    EXPECT_EQ(Ids().front(), kEventTrackEnded);
    EXPECT_EQ(Playing(), (std::vector<int>{2}));
    EXPECT_EQ(CurrentPosition(), 2);
}

TEST_F(PlaybackTest, WithoutAnIntervalTheNextTrackFollowsAtOnce)
{
    MakeTitle(3);
    title_->StartPlayback(1);
    Clear();
    // No interval is set and the clock is not advanced, so the next track has to start within this
    // call.
    events_->OnNotify(kNoticePlayState, 2, 0, 0);
    ASSERT_FALSE(Ids().empty());
    EXPECT_EQ(Ids().front(), kEventTrackEnded);
    EXPECT_EQ(Playing(), (std::vector<int>{2}));
}

TEST_F(PlaybackTest, EachRepeatModeAtTheLastTrackAsATable)
{
    // The modes share the low value 1, list order, and differ in the bits above it: none, 0x200 or
    // 0x300. PlayNext at place 3 then fails, wraps to 1 or stays at 3.
    struct Case {
        int32_t mode;
        HRESULT next;
        int32_t position;
        std::vector<int> playing;
        std::vector<int32_t> changes;
    } cases[] = {
        {1, E_FAIL, 3, {}, {}},                // stop at the end: the last track stays stopped
        {0x201, S_OK, 1, {1}, {1}},            // repeat all: the first track
        {0x301, S_OK, 3, {3}, {3}},            // repeat one: the same track again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MakeTitle(3, 0, c.mode);
        title_->StartPlayback(c.mode);
        title_->PlayPosition(3);
        // Starts at -1, so that a call that writes nothing matches neither 0 nor 1.
        int32_t hasNext = -1;
        title_->HasNext(&hasNext);
        EXPECT_EQ(hasNext, c.mode == 1 ? 0 : 1);
        Clear();
        EXPECT_EQ(title_->PlayNext(), c.next);
        EXPECT_EQ(CurrentPosition(), c.position);
        EXPECT_EQ(Playing(), c.playing);
        EXPECT_EQ(TrackChanges(), c.changes);
        // Each mode gets a new manager and library, so no state passes from one case to the next.
        TearDown();
        SetUp();
        // TearDown has released these operations but kept the pointers. Left in place, they would
        // be released again and would shift the track numbers that Playing() gives.
        operations_.clear();
        // After the last case the framework's own TearDown still runs; null makes it skip the
        // title already released.
        title_ = nullptr;
    }
}

TEST_F(PlaybackTest, PlayPreviousAnnouncesTheNewPositionTwice)
{
    MakeTitle(3);
    title_->StartPlayback(1);
    title_->PlayPosition(2);
    Clear();
    EXPECT_EQ(title_->PlayPrevious(), S_OK);
    // One step back from place 2 fires two track changes, both naming place 1; listeners have to
    // cope with the repeat.
    EXPECT_EQ(TrackChanges(), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(Playing(), (std::vector<int>{1}));
    EXPECT_EQ(title_->PlayPrevious(), E_FAIL);  // at the first place without repeat
}

TEST_F(PlaybackTest, IntroModeMovesOnOnlyPastTenSeconds)
{
    // 0x8001 is list order, 1, with the intro bit 0x8000 added.
    MakeTitle(3, 0, 0x8001);
    title_->StartPlayback(0x8001);
    // The limit is exclusive: at exactly 10000 ms track 1 plays on, at 10001 ms track 2 takes
    // over.
    events_->OnNotify(kNoticePosition, 1, 10000, 0);
    EXPECT_EQ(Playing(), (std::vector<int>{1}));
    events_->OnNotify(kNoticePosition, 1, 10001, 0);
    EXPECT_EQ(Playing(), (std::vector<int>{2}));
}

TEST_F(PlaybackTest, APausedPositionIsReportedAsPausedAndAddsNoPlayedTime)
{
    MakeTitle(2);
    title_->StartPlayback(1);
    events_->OnNotify(kNoticePosition, 1, 1000, 0);
    events_->OnNotify(kNoticePosition, 1, 2000, 0);
    int32_t played = 0;
    events_->GetPlayedTime(&played);
    // Played time grows by the step between reports, not by the position itself: 2000 - 1000 =
    // 1000.
    EXPECT_EQ(played, 1000);
    // Both sources agree on the pause: the operation's own flag and the notice with play state 5.
    operations_[0]->paused = true;
    events_->OnNotify(kNoticePlayState, 5, 0, 0);  // the operation reports its pause
    Clear();
    events_->OnNotify(kNoticePosition, 1, 2500, 0);
    ASSERT_EQ(Ids(), (std::vector<int32_t>{kEventPaused}));
    ASSERT_TRUE(listener_.heard[0].hasRecord);
    const EventPositionRecord record = listener_.heard[0].As<EventPositionRecord>();
    EXPECT_EQ(record.trackNumber, 1);
    EXPECT_EQ(record.position, 2500);
    events_->GetPlayedTime(&played);
    // The move from 2000 to 2500 was reported during the pause, so its 500 ms are not added.
    EXPECT_EQ(played, 1000);
}

TEST_F(PlaybackTest, AStreamThatMovesOnByItselfIsFollowedByTheTitle)
{
    // An audio CD title (kind 1) in list order with a track interval: the stream waits, and the title's
    // position names the track now heard.
    MakeTitle(4, 1, 1);
    events_->SetSlideshowInterval(2000);
    title_->StartPlayback(1);
    // Establishes track 1 as the one being heard, so that the notice for track 2 below counts as a
    // move by the stream.
    events_->OnNotify(kNoticePosition, 1, 500, 0);
    Clear();
    events_->OnNotify(kNoticePosition, 2, 0, 0);
    EXPECT_TRUE(operations_[0]->paused);  // the stream waits the interval
    EXPECT_EQ(CurrentPosition(), 2);
    Advance(1999);
    EXPECT_TRUE(operations_[0]->paused);
    Advance(1);
    EXPECT_FALSE(operations_[0]->paused);  // the stream that waited goes on
    EXPECT_FALSE(operations_[1]->paused);
}

TEST_F(PlaybackTest, RepeatOneOnACdReplaysTheTrackJustLeft)
{
    MakeTitle(4, 1, 0x301);
    title_->StartPlayback(0x301);
    title_->PlayPosition(3);
    // Makes track 3 the one last heard. The notice for track 4 then means that 3 has run out, and
    // repeat one takes the title back to 3.
    events_->OnNotify(kNoticePosition, 3, 100, 0);
    Clear();
    events_->OnNotify(kNoticePosition, 4, 0, 0);
    EXPECT_EQ(CurrentPosition(), 3);
    EXPECT_EQ(Playing(), (std::vector<int>{3}));
}

TEST_F(PlaybackTest, StopDuringTheIntervalCancelsTheWait)
{
    MakeTitle(3);
    events_->SetSlideshowInterval(3000);
    title_->StartPlayback(1);
    // Starts the 3000 ms wait that Stop has to cancel.
    events_->OnNotify(kNoticePlayState, 2, 0, 0);
    Clear();
    title_->Stop();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{kEventStopped}));
    // Well past the 3000 ms: a wait still running would have added a track's end and started track
    // 2.
    Advance(5000);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{kEventStopped}));
    Clear();
    events_->StopSlideshowTimer();  // nothing armed: no event
    EXPECT_TRUE(Ids().empty());
}

TEST_F(PlaybackTest, ShuffleKindsWithAnInjectedDraw)
{
    // Each draw picks place 0: a[i] is exchanged with a[0] for every i.
    ZovCore_UseShuffleDraw([](int32_t) { return 0; });
    MakeTitle(2);
    ASSERT_EQ(title_->StartPlayback(0), S_OK);
    EXPECT_EQ(Playing(), (std::vector<int>{2}));  // two tracks always swap
    title_->Stop();

    TearDown();
    SetUp();
    operations_.clear();
    // Set again because TearDown took the draw away.
    ZovCore_UseShuffleDraw([](int32_t) { return 0; });
    MakeTitle(4);
    title_->StartPlayback(1);
    // Place 3 tells the two kinds apart: kind 1 leaves the current track at 3, kind 2 moves it to
    // 1.
    title_->PlayPosition(3);
    ITrack* current = nullptr;
    title_->GetCurrentTrack(&current);
    ASSERT_EQ(title_->Shuffle(1), S_OK);  // the current track keeps its place
    ITrack* after = nullptr;
    title_->GetCurrentTrack(&after);
    EXPECT_EQ(after, current);
    EXPECT_EQ(CurrentPosition(), 3);
    ASSERT_EQ(title_->Shuffle(2), S_OK);  // the current track goes first
    title_->GetCurrentTrack(&after);
    EXPECT_EQ(after, current);
    EXPECT_EQ(CurrentPosition(), 1);
}

TEST_F(PlaybackTest, PlayingATitleThatIsNotCurrentIsRefused)
{
    MakeTitle(2);
    // Never added to the library, so title_ stays the current one although both hold the same
    // first track.
    ITitle* other = CreateCoreObject<ITitle>(kCoreTitle);
    other->Init(library_, 0, 0, "");
    other->AddTrack(tracks_[0]);
    EXPECT_EQ(other->PlayAt(1, 0, 0), static_cast<HRESULT>(0xA0000004));
    EXPECT_EQ(other->StartPlayback(1), static_cast<HRESULT>(0xA0000004));
    // Asked of the current title, so this result comes from the null track and not from the
    // refusal above.
    EXPECT_EQ(title_->PlayTrack(nullptr, 0, 0, -1, 0), E_NOTIMPL);
    other->Release();
}

TEST_F(PlaybackTest, IsOperationAllowedAsATable)
{
    // Runs one past each end of the valid range 0 to 13. Within it, kind 12 alone is not allowed.
    for (int32_t kind = -1; kind <= 14; ++kind) {
        int32_t allowed = -5;
        const HRESULT result = events_->IsOperationAllowed(kind, &allowed);
        if (kind < 0 || kind > 13) {
            // 87 is positive, so a FAILED() test would not notice this refusal. The untouched -5
            // shows that nothing was written.
            EXPECT_EQ(result, 87) << kind;
            EXPECT_EQ(allowed, -5) << kind;
        } else {
            EXPECT_EQ(result, S_OK) << kind;
            EXPECT_EQ(allowed, kind == 12 ? 0 : 1) << kind;
        }
    }
}

TEST_F(PlaybackTest, GoToNamedShowsTheSequenceAndAnnouncesItsNameCut)
{
    MakeTitle(1);
    Clear();
    EXPECT_EQ(events_->GoToNamed("missing"), S_OK);  // no sequence anywhere: nothing shown or fired
    EXPECT_TRUE(Ids().empty());
    // Longer than the 255 characters the event carries: the sequence is found by the full name,
    // but announced with the first 255.
    const std::string longName(300, 'n');
    IPageController* controller = CreateCoreObject<IPageController>(kCoreMenuController);
    IPageSequence* sequence = CreateCoreObject<IPageSequence>(kCorePageSequence);
    ASSERT_TRUE(controller && sequence);
    // The name belongs to the controller; the sequence is reached by it through the controller
    // passed to its Init.
    controller->Init(events_, 0, longName.c_str());
    sequence->Init(events_, controller, -3, 0, -1);
    title_->AddPageSequence(sequence);
    Clear();
    events_->GoToNamed(longName.c_str());
    // Searched for by id, since other events may be fired around it.
    const auto shown = std::find_if(listener_.heard.begin(), listener_.heard.end(),
                                    [](const auto& heard) { return heard.id == kEventNamedSequenceShown; });
    ASSERT_NE(shown, listener_.heard.end());
    EXPECT_EQ(shown->Text(), std::string(255, 'n'));
    IPageSequence* current = nullptr;
    events_->GetCurrentSequence(&current);
    EXPECT_EQ(current, sequence);
    // The manager must let go of the sequence before the test releases its own references.
    events_->SetCurrentSequence(nullptr);
    sequence->Release();
    controller->Release();
}

}  // namespace
