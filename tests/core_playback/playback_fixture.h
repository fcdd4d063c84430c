// A library with one current title of tracks whose content is played by scripted stream operations, the
// real event manager listening, on the layer's manual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content_library.h"
#include "core_factories.h"
#include "event_manager.h"
#include "event_manager_events.h"
#include "platform/win32.h"
#include "tests/support/core/fake_stream_operation.h"
#include "tests/support/core/recording_listener.h"

// Sets the draw that shuffling uses. TearDown passes nullptr, so a test's draw does not carry over
// into the next test.
void ZovCore_UseShuffleDraw(std::function<int32_t(int32_t)> draw);

namespace playback_test {

using test_support::FakeStreamOperation;
using test_support::ScriptedNotice;

class PlaybackFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock comes before the event manager exists, so that intervals run only as
        // far as a test advances them.
        platform::clock::UseManualClock();
        events_ = CreateCoreObject<IEventManager>(kCoreEventManager);
        library_ = CreateCoreObject<IContentLibrary>(kCoreContentLibrary);
        ASSERT_TRUE(events_ && library_);
        events_->Create();
        // The manager and the library each need the other, so both directions are set before a
        // title is made.
        library_->SetEventManager(events_);
        events_->SetLibrary(library_);
        events_->AddListener(&listener_, &cookie_);
    }
    // The listener goes first, so it records nothing of the teardown. The pointers in title_ and
    // operations_ stay as they are: a test that calls TearDown and SetUp itself has to empty
    // operations_, or the same operations are released twice.
    void TearDown() override
    {
        ZovCore_UseShuffleDraw(nullptr);
        events_->RemoveListener(cookie_);
        // Null when the test made no title. The library lets go of its titles before the fixture
        // gives up its own reference.
        if (title_ != nullptr) {
            library_->RemoveAllTitles();
            title_->Release();
        }
        for (FakeStreamOperation* op : operations_) {
            library_->UnregisterName(reinterpret_cast<intptr_t>(op), op->description.c_str());
            op->Release();
        }
        library_->Release();
        events_->Shutdown();
        events_->Release();
        // Handles what is still queued while the manual clock is in force, so that it does not run
        // into the next test.
        platform::test::PumpUntilIdle();
        platform::clock::UseRealClock();
    }

    // A current title of `count` tracks, kind `kind`, each played by its own scripted operation.
    void MakeTitle(int count, int32_t kind = 0, int32_t mode = 1)
    {
        title_ = CreateCoreObject<ITitle>(kCoreTitle);
        title_->Init(library_, kind, 0, "");
        for (int i = 0; i < count; ++i) {
            const std::string label = "track" + std::to_string(i + 1) + ".sdi";
            FakeStreamOperation* op = FakeStreamOperation::Make(kAspKindOwnAac, {{kNoticePlayState, 1, 0, 0}});
            op->Init(label.c_str(), events_, 0);
            // The label ties the track to its operation: it is registered here and given to the
            // track by SetAudioCel below.
            library_->RegisterName(reinterpret_cast<intptr_t>(op), label.c_str());
            operations_.push_back(op);
            ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
            track->Init(library_);
            track->SetAudioCel(label.c_str());
            title_->AddTrack(track);
            tracks_.push_back(track);
            // Drops the creating reference; the pointer kept in tracks_ is good only as long as
            // the title holds the track.
            track->Release();
        }
        title_->SetPlayModeDefault(mode);
        library_->AddTitle(title_);
        // A title that is not current refuses to play, so this has to succeed before a test starts
        // playback.
        ASSERT_EQ(library_->SetCurrentTitle(title_), S_OK);
    }

    // Which operations are playing now, by 1-based track number of the list.
    std::vector<int> Playing() const
    {
        std::vector<int> playing;
        for (size_t i = 0; i < operations_.size(); ++i)
            if (operations_[i]->playing)
                playing.push_back(static_cast<int>(i) + 1);
        return playing;
    }
    int32_t CurrentPosition() const
    {
        int32_t position = -1;
        title_->GetCurrentPosition(&position);
        return position;
    }
    std::vector<int32_t> Ids() const { return listener_.Ids(); }
    // Event 12 positions heard, in order.
    std::vector<int32_t> TrackChanges() const
    {
        std::vector<int32_t> positions;
        for (const auto& heard : listener_.heard)
            if (heard.id == kEventTrackChanged)
                positions.push_back(heard.hasRecord ? heard.As<EventTrackChangedRecord>().position : 0);
        // An event without a record counts as 0, which no 1-based position equals, so a comparison
        // fails instead of reading a missing record.
        return positions;
    }
    // Moves the clock, then pumps the messages, so that what fell due has been handled when the
    // caller checks.
    void Advance(uint64_t ms)
    {
        platform::test::AdvanceClock(ms);
        platform::test::PumpUntilIdle();
    }
    void Clear() { listener_.heard.clear(); }

    IEventManager* events_ = nullptr;
    IContentLibrary* library_ = nullptr;
    ITitle* title_ = nullptr;
    std::vector<ITrack*> tracks_;  // owned by the title
    // Index i plays track i + 1 of the list as made, also after a shuffle.
    std::vector<FakeStreamOperation*> operations_;
    test_support::RecordingListener listener_;
    int32_t cookie_ = 0;
};

}  // namespace playback_test
