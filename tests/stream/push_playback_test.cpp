// Pushed PCM played through the rate converter and the simulated wave-out device, all on the layer's
// manual clock: what the device plays, the status the owner hears, pause and resume, End.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win32.h"
#include "stream/engine/stream_engine.h"
#include "stream/units/push_source.h"
#include "stream/units/wave_out.h"
#include "tests/stream/simulated_playback.h"

namespace {

using platform::wave::test::TakePlayedBytes;
using platform::wave::test::WaitForCallbacks;

using playback_test::Owner;

// Drives the push-play graph the way a producer does: Configure fetches the source's plain
// functions and their context, and the tests call them directly. The engine and the owner that
// records the reports come from the base class.
class PushPlayback : public playback_test::SimulatedPlayback {
protected:
    PushPlayback() : SimulatedPlayback(kGraphPushPlay) {}

    void Configure(int inputRate, int outputRate, int channels)
    {
        int bits = 16;
        // The first four ids hand values in; the last four pass the addresses of the members,
        // which SetParam fills with the producer functions and their context. So Configure has to
        // come before the first use of write_, query_ or end_.
        const int ids[] = {900, 901, 902, 903, 904, 905, 906, 907};
        void* values[] = {&inputRate, &bits, &channels, &outputRate, &write_, &query_, &end_, &context_};
        ASSERT_EQ(engine_->SetParam(8, ids, values), 0);
        ASSERT_NE(write_, nullptr);
        ASSERT_EQ(context_, static_cast<void*>(engine_->Graph()->Unit(0)));
    }

    AspPushWriteFn write_ = nullptr;
    AspPushQueryFreeFn query_ = nullptr;
    AspPushEndFn end_ = nullptr;
    void* context_ = nullptr;
};

// A sine of at most 9000 plus a small sawtooth of 0 to 6, so neighbouring blocks differ and a
// lost, repeated or moved block breaks the byte comparison. The size should be even: an odd last
// byte stays 0.
std::vector<uint8_t> Pcm(size_t bytes)
{
    std::vector<uint8_t> pcm(bytes);
    for (size_t i = 0; i < bytes / 2; ++i) {
        const auto v = static_cast<int16_t>(std::lround(9000 * std::sin(i * 0.01)) + (i % 7));
        std::memcpy(&pcm[2 * i], &v, 2);
    }
    return pcm;
}

TEST_F(PushPlayback, PlaysThePushedPcmBitExactAndFinishes)
{
    ASSERT_EQ(engine_->Open(), 0);  // players open first, then set the parameters
    Configure(44100, 44100, 2);
    EXPECT_EQ(write_(context_, "abcd", 4), kAspPushNotRunning) << "before Start";
    ASSERT_EQ(engine_->Start(), 0);
    // One block is 88200 bytes, half a second of 16-bit stereo at 44100 Hz. These 268600 bytes
    // make three full blocks and a short one, which gives the four queued reports expected below.
    const auto pcm = Pcm(3 * 88200 + 4 * 1000);  // three and a bit blocks
    int size = static_cast<int>(pcm.size());
    ASSERT_EQ(query_(context_, &size), kAspPushDone);
    ASSERT_EQ(write_(context_, pcm.data(), static_cast<int>(pcm.size())), kAspPushDone);
    ASSERT_EQ(end_(context_, kAspPushNormalEnd), kAspPushDone);
    ASSERT_TRUE(PlayUntil([&] { return owner_.Seen(kAspuStatusFinished); }));
    EXPECT_EQ(TakePlayedBytes(), pcm);
    {
        std::lock_guard<std::mutex> guard(owner_.lock);
        const auto& s = owner_.status;
        ASSERT_FALSE(s.empty());
        // A missing kAspuStatusDrained fails too: find then answers end(), whose distance is the
        // full size and not below size - 1.
        EXPECT_LT(std::find(s.begin(), s.end(), kAspuStatusDrained) - s.begin(), static_cast<long>(s.size()) - 1);
        EXPECT_EQ(s.back(), kAspuStatusFinished);
        EXPECT_EQ(std::count(s.begin(), s.end(), kAspuStatusBlockQueued), 4);
        const auto firstPosition = std::find(s.begin(), s.end(), kAspuStatusPosition);
        EXPECT_LT(std::find(s.begin(), s.end(), kAspuStatusBlockQueued), firstPosition);
        // Equal neighbours count as sorted, so a position may repeat but must not go back.
        EXPECT_TRUE(std::is_sorted(owner_.positions.begin(), owner_.positions.end()));
        EXPECT_TRUE(owner_.errors.empty());
    }
    const WAVEFORMATEX format = platform::wave::test::LastOpenedFormat();
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(engine_->End(), 0);
}

TEST_F(PushPlayback, ConvertsA22050StreamForTheDevice)
{
    ASSERT_EQ(engine_->Open(), 0);  // players open first, then set the parameters
    Configure(22050, 44100, 1);
    ASSERT_EQ(engine_->Start(), 0);
    const auto pcm = Pcm(22050 * 2);  // one second of mono
    ASSERT_EQ(write_(context_, pcm.data(), static_cast<int>(pcm.size())), kAspPushDone);
    ASSERT_EQ(end_(context_, kAspPushNormalEnd), kAspPushDone);
    ASSERT_TRUE(PlayUntil([&] { return owner_.Seen(kAspuStatusFinished); }));
    const auto played = TakePlayedBytes();
    // One second of mono at 44100 Hz is 88200 bytes; up to 256 more, 128 frames, may follow.
    EXPECT_GE(played.size(), 44100u * 2);
    EXPECT_LE(played.size(), 44100u * 2 + 256);
    EXPECT_EQ(platform::wave::test::LastOpenedFormat().nChannels, 1);
}

TEST_F(PushPlayback, PauseStopsTheDeviceAndItsPositionReports)
{
    ASSERT_EQ(engine_->Open(), 0);  // players open first, then set the parameters
    Configure(44100, 44100, 2);
    ASSERT_EQ(engine_->Start(), 0);
    const auto pcm = Pcm(4 * 88200);
    ASSERT_EQ(write_(context_, pcm.data(), static_cast<int>(pcm.size())), kAspPushDone);
    ASSERT_EQ(end_(context_, kAspPushNormalEnd), kAspPushDone);
    std::vector<uint8_t> played;
    // Waits until at least one block's worth has been played, so that the pause falls inside the
    // stream and not before its start. TakePlayedBytes hands over its bytes only once, hence the
    // collecting in played.
    ASSERT_TRUE(PlayUntil([&] {
        auto more = TakePlayedBytes();
        played.insert(played.end(), more.begin(), more.end());
        return played.size() >= 88200;
    }));
    ASSERT_EQ(engine_->Pause(), 0);
    EXPECT_EQ(write_(context_, "abcd", 4), kAspPushNotRunning) << "a paused source takes nothing";
    // Picks up what was played between the last take and the pause; left there, it would fail the
    // check for silence below.
    auto more = TakePlayedBytes();
    played.insert(played.end(), more.begin(), more.end());
    const size_t positions = owner_.Count(kAspuStatusPosition);
    for (int i = 0; i < 20; ++i) {
        platform::test::AdvanceClock(100);
        Settle();
    }
    EXPECT_TRUE(TakePlayedBytes().empty()) << "two seconds of pause play nothing";
    EXPECT_EQ(owner_.Count(kAspuStatusPosition), positions);
    ASSERT_EQ(engine_->Resume(), 0);
    ASSERT_TRUE(PlayUntil([&] {
        auto rest = TakePlayedBytes();
        played.insert(played.end(), rest.begin(), rest.end());
        return owner_.Seen(kAspuStatusFinished);
    }));
    // The predicate takes bytes first and looks for the finish second, so bytes played in between
    // are still to be fetched.
    auto rest = TakePlayedBytes();
    played.insert(played.end(), rest.begin(), rest.end());
    EXPECT_EQ(played, pcm);
}

TEST_F(PushPlayback, EndWhileTheInputIsEmptyStopsAtOnce)
{
    ASSERT_EQ(engine_->Open(), 0);  // players open first, then set the parameters
    Configure(44100, 44100, 2);
    ASSERT_EQ(engine_->Start(), 0);
    // 1000 bytes are far less than a block and no end is marked, so the first block stays
    // incomplete; End must not wait for the rest.
    const auto pcm = Pcm(1000);
    ASSERT_EQ(write_(context_, pcm.data(), static_cast<int>(pcm.size())), kAspPushDone);
    EXPECT_EQ(engine_->End(), 0);
    EXPECT_TRUE(owner_.Seen(kAspuStatusStopped));
    EXPECT_FALSE(owner_.Seen(kAspuStatusFinished));
    // The engine starts again after the end.
    ASSERT_EQ(engine_->Start(), 0);
    ASSERT_EQ(write_(context_, pcm.data(), static_cast<int>(pcm.size())), kAspPushDone);
    ASSERT_EQ(end_(context_, kAspPushNormalEnd), kAspPushDone);
    // Throws away anything left from the first run, so the comparison covers the second run alone.
    TakePlayedBytes();
    ASSERT_TRUE(PlayUntil([&] { return owner_.Seen(kAspuStatusFinished); }));
    EXPECT_EQ(TakePlayedBytes(), pcm) << "the run after the end plays what was pushed for it, and only that";
}

// Two threads drive the wave output at once, as a test that settles the chain does while a unit's error
// ends the run: each caller returns only once its own command has run, not on the other's.
TEST_F(PushPlayback, EachCallerOfTheWaveOutputReturnsOnItsOwnCommand)
{
    ASSERT_EQ(engine_->Open(), 0);  // players open first, then set the parameters
    Configure(44100, 44100, 2);
    ASSERT_EQ(engine_->Start(), 0);
    // Nothing is pushed yet: the worker waits for its first block's data, so both commands queue behind it.
    struct Call {
        CAspuWaveOut* unit;
        bool synced = false;
        int result = -1;
        int stateOnReturn = 0;
    };
    // Both threads share this object but write different fields, and the test reads them only
    // after waiting for both threads.
    Call call{static_cast<CAspuWaveOut*>(engine_->Graph()->Unit(2))};
    HANDLE syncer = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* c = static_cast<Call*>(p);
            c->synced = c->unit->SyncWithWorker();
            return 0;
        },
        &call, 0, nullptr);
    // Seeing the first thread blocked before the second starts fixes the order of the commands:
    // the sync, then the pause.
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(syncer));
    HANDLE pauser = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* c = static_cast<Call*>(p);
            c->result = c->unit->Pause();
            // Read on the calling thread right after Pause: had it returned on the sync's
            // completion, the state might not yet be kPaused.
            c->stateOnReturn = c->unit->GetPlayState();
            return 0;
        },
        &call, 0, nullptr);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(pauser));
    // This data and the end mark release the worker from its wait, so it can reach the two queued
    // commands.
    const auto pcm = Pcm(1000);
    ASSERT_EQ(write_(context_, pcm.data(), static_cast<int>(pcm.size())), kAspPushDone);
    ASSERT_EQ(end_(context_, kAspPushNormalEnd), kAspPushDone);
    EXPECT_EQ(WaitForSingleObject(syncer, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(pauser, INFINITE), WAIT_OBJECT_0);
    CloseHandle(syncer);
    CloseHandle(pauser);
    EXPECT_TRUE(call.synced);
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.stateOnReturn, CAspuWaveOut::kPaused) << "Pause returned before its command had run";
}

TEST_F(PushPlayback, ProducerResultsAndAnAbnormalEnd)
{
    ASSERT_EQ(engine_->Open(), 0);  // players open first, then set the parameters
    Configure(44100, 44100, 2);
    ASSERT_EQ(engine_->Start(), 0);
    std::vector<uint8_t> big(900000);
    int size = static_cast<int>(big.size());
    EXPECT_EQ(query_(context_, &size), kAspPushShort);
    // The query overwrites the wanted size with the free one: 881999 is ten blocks of 88200 bytes
    // less one.
    EXPECT_EQ(size, 881999);
    EXPECT_EQ(write_(context_, big.data(), static_cast<int>(big.size())), kAspPushShort) << "nothing written";
    // The call itself succeeds; the abnormal end reaches the owner later, as error 830.
    EXPECT_EQ(end_(context_, 0), kAspPushDone);
    EXPECT_TRUE(PlayUntil([&] {
        std::lock_guard<std::mutex> guard(owner_.lock);
        return !owner_.errors.empty();
    }));
    // Taken only after PlayUntil, whose predicate locks the same non-recursive mutex.
    std::lock_guard<std::mutex> guard(owner_.lock);
    EXPECT_EQ(owner_.errors, std::vector<int>{830});
}

TEST_F(PushPlayback, OpeningAgainKeepsNoHandleOfTheLastOpen)
{
    DWORD afterFirst = 0;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(engine_->Open(), 0);
        Configure(44100, 44100, 2);
        ASSERT_EQ(engine_->Start(), 0);
        engine_->End();
        engine_->Close();
        DWORD count = 0;
        ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &count));
        // The first round sets the measure, so handles made once and kept do not count as growth;
        // later rounds must match it exactly.
        if (round == 0)
            afterFirst = count;
        EXPECT_EQ(count, afterFirst) << "round " << round;
    }
}

TEST_F(PushPlayback, NoDeviceOrAFailingDeviceIsReported)
{
    platform::wave::SimulatedWaveOutOptions options;
    options.devices = 0;
    platform::wave::UseSimulatedWaveOut(options);
    EXPECT_EQ(engine_->Open(), -1);
    engine_->Close();
    options.devices = 1;
    options.failOpen = true;
    platform::wave::UseSimulatedWaveOut(options);
    // With a device present Open succeeds, and the failure to open it shows only in Start. The two
    // failures thus give 190 and then 310, once each.
    ASSERT_EQ(engine_->Open(), 0);
    Configure(44100, 44100, 2);
    EXPECT_EQ(engine_->Start(), -1);
    engine_->End();
    std::lock_guard<std::mutex> guard(owner_.lock);
    EXPECT_EQ(owner_.errors, (std::vector<int>{190, 310}));
}

}  // namespace

namespace {

TEST(WaveOutPosition, DeviceAnswersInEachTimeFormat)
{
    struct Case {
        UINT type;
        DWORD value;
        int expected;
    };
    const Case cases[] = {
        {TIME_SAMPLES, 22050, 30500},  // offset 30000 + 22050 samples at 44100 Hz
        {TIME_MS, 1234, 31234},
        {TIME_BYTES, 176400, 31000},   // one second of 16-bit stereo
        {TIME_SMPTE, 0, 30000 + 61000},
        {TIME_MIDI, 5, 0},
    };
    for (const Case& c : cases) {
        MMTIME time{};
        time.wType = c.type;
        // The members of u share storage, so this one assignment also sets the millisecond and
        // byte values.
        time.u.sample = c.value;
        // An SMPTE time is built from its fields: 1 min 1 s is 61000 ms, which with the offset
        // gives 91000.
        if (c.type == TIME_SMPTE) {
            time.u.smpte.min = 1;
            time.u.smpte.sec = 1;
        }
        EXPECT_EQ(CAspuWaveOut::PositionMs(time, 30000, 44100, 16, 2), c.expected) << c.type;
    }
}

}  // namespace
