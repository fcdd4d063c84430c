// The card play graph (card track unit -> converter -> simulated wave-out) over a stand-in of the card
// plug-in's track reader: every byte the reader offers is played once, across full rings and pauses; the
// end and a reader failure reach the owner.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "stream/units/sd_track_decoder.h"
#include "tests/stream/simulated_playback.h"
#include "tests/support/fake_track_reader.h"

namespace {

using platform::wave::test::TakePlayedBytes;

class CardPlayback : public playback_test::SimulatedPlayback {
protected:
    CardPlayback() : SimulatedPlayback(kGraphSdCardPlay) {}

    void Configure(const test_support::FakeTrackReaderScript& script)
    {
        const TrackReaderControlInterface* reader = test_support::FakeTrackReader(script);
        int start = 0, bits = 16, channels = 2, rate = 44100;
        const int ids[] = {800, 801, 802, 805, 806, 807};
        void* values[] = {reinterpret_cast<void*>(0x1234), &start, const_cast<TrackReaderControlInterface*>(reader),
                          &bits, &channels, &rate};
        ASSERT_EQ(engine_->SetParam(6, ids, values), 0);
    }

    static std::vector<uint8_t> Pcm(size_t bytes)
    {
        std::vector<uint8_t> pcm(bytes);
        for (size_t i = 0; i < bytes / 2; ++i) {
            const auto v = static_cast<int16_t>(std::lround(7000 * std::sin(i * 0.013)) + (i % 11));
            std::memcpy(&pcm[2 * i], &v, 2);
        }
        return pcm;
    }

    std::vector<uint8_t> Collect()
    {
        auto more = TakePlayedBytes();
        played_.insert(played_.end(), more.begin(), more.end());
        return played_;
    }

    std::vector<uint8_t> played_;
};

TEST_F(CardPlayback, EveryOfferedByteIsPlayedOnceThroughFullRings)
{
    test_support::FakeTrackReaderScript script;
    script.pcm = Pcm(2200000);  // more than both rings hold: the reader must offer again
    Configure(script);
    ASSERT_EQ(engine_->Open(), 0);
    ASSERT_EQ(engine_->Start(), 0);
    // Nothing plays while the clock stands still: the reader fills both rings and must offer again.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (test_support::FakeTrackReaderReoffers() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_GT(test_support::FakeTrackReaderReoffers(), 0) << "the rings were never full";
    ASSERT_TRUE(PlayUntil([&] { Collect(); return owner_.Seen(kAspuStatusFinished); }, 200));
    Collect();
    EXPECT_EQ(played_.size(), script.pcm.size());
    EXPECT_TRUE(played_ == script.pcm) << "no byte lost or doubled";
    std::lock_guard<std::mutex> guard(owner_.lock);
    const auto drained = std::find(owner_.status.begin(), owner_.status.end(), kAspuStatusDrained);
    EXPECT_NE(drained, owner_.status.end());
    EXPECT_EQ(owner_.status.back(), kAspuStatusFinished);
    EXPECT_TRUE(owner_.errors.empty());
}

TEST_F(CardPlayback, PauseTakesNothingAndPlaybackGoesOnWhereItStopped)
{
    test_support::FakeTrackReaderScript script;
    script.pcm = Pcm(600000);
    Configure(script);
    ASSERT_EQ(engine_->Open(), 0);
    ASSERT_EQ(engine_->Start(), 0);
    ASSERT_TRUE(PlayUntil([&] { return Collect().size() >= 100000; }));
    ASSERT_EQ(engine_->Pause(), 0);
    Collect();
    const size_t before = played_.size();
    for (int i = 0; i < 10; ++i) {
        platform::test::AdvanceClock(200);
        Settle();
    }
    EXPECT_EQ(Collect().size(), before) << "nothing plays while paused";
    ASSERT_EQ(engine_->Resume(), 0);
    ASSERT_TRUE(PlayUntil([&] { Collect(); return owner_.Seen(kAspuStatusFinished); }, 200));
    Collect();
    EXPECT_TRUE(played_ == script.pcm);
}

TEST_F(CardPlayback, AReaderFailureReachesTheOwner)
{
    test_support::FakeTrackReaderScript script;
    script.pcm = Pcm(400000);
    script.failAfterBytes = 100000;
    Configure(script);
    ASSERT_EQ(engine_->Open(), 0);
    ASSERT_EQ(engine_->Start(), 0);
    ASSERT_TRUE(PlayUntil([&] {
        std::lock_guard<std::mutex> guard(owner_.lock);
        return !owner_.errors.empty();
    }));
    {
        std::lock_guard<std::mutex> guard(owner_.lock);
        EXPECT_EQ(owner_.errors, std::vector<int>{190});
    }
    // The failed reader is held until the unit closes it; closing waits for its thread, which may still
    // be on its way out of the failure call, before the graph goes.
    EXPECT_TRUE(test_support::FakeTrackReaderHeld());
    EXPECT_EQ(engine_->Close(), 0);
    EXPECT_FALSE(test_support::FakeTrackReaderHeld());
}

}  // namespace
