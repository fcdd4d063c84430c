// The analogue ripper: the simulated drive plays the range on the layer's clock and the simulated
// wave-in records its analogue output.
#include "rip_fixture.h"
#include "tests/support/cd/clock_driver.h"

#include "platform/wave/wave_in.h"
#include "stream/units/ana_cd_ripper.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <cstring>

namespace {

class AnaCdRipperTest : public RipFixture {
protected:
    RipResult RipAnalogue(int first, int last)
    {
        RipResult result;
        CAspuAnaCDRipper unit;
        CAspBuffer out;
        EXPECT_EQ(out.Allocate(4 << 20), 0);
        unit.AddOutput(&out);
        unit.SetErrCallback([](int code, const char*, intptr_t user) { reinterpret_cast<RipResult*>(user)->errors.push_back(code); },
                            intptr_t(&result));
        int ids[] = {19000, 19001, 19004, 19005};
        int values[] = {0, 0, first, last};
        void* pointers[] = {&values[0], &values[1], &values[2], &values[3]};
        unit.SetParam(4, ids, pointers);
        // The unit's thread pauses 100 ms after every request: its operations run while the clock moves.
        int opened = -1, started = -1;
        test_support::RunAdvancingClock([&] { opened = unit.Open(); });
        EXPECT_EQ(opened, 0);
        test_support::RunAdvancingClock([&] { started = unit.Start(); }, 50, {unit.Thread()});
        if (started != 0) {
            test_support::RunAdvancingClock([&] { unit.Close(); }, 50, {unit.Thread()});
            return result;
        }
        std::vector<uint8_t> block(4 << 20);
        for (int rounds = 0; rounds < 10000 && !out.IsEnded(); ++rounds) {
            platform::test::AdvanceClock(100);
            platform::wave::test::WaitForCallbacks();
            platform::kernel::WaitUntilThreadBlocked(unit.Thread());
        }
        int held = 0;
        out.GetDataSize(&held);
        int got = 0;
        if (held > 0)
            out.Read(uint32_t(held), &got, block.data());
        result.pcm.assign(block.begin(), block.begin() + std::max(got, 0));
        test_support::RunAdvancingClock([&] { unit.End(); }, 50, {unit.Thread()});
        test_support::RunAdvancingClock([&] { unit.Close(); }, 50, {unit.Thread()});
        return result;
    }
};

TEST_F(AnaCdRipperTest, RecordsWhatTheDrivePlays)
{
    platform::wave::UseSimulatedWaveIn();
    auto drive = MapDrive();
    struct Case {
        int first, last;
    } cases[] = {
        {300, 562},   // 3.5 s: three whole buffers and a half one
        {310, 339},   // 0.4 s: less than one buffer
        {0, 299},     // 4 s: whole buffers only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + "-" + std::to_string(c.last));
        drive->TakeCommandLog();
        RipResult r = RipAnalogue(c.first, c.last);
        EXPECT_TRUE(r.errors.empty());
        EXPECT_TRUE(SamePcm(r.pcm, Image(uint32_t(c.first), uint32_t(c.last))));
        auto log = drive->TakeCommandLog();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log.front()[0], 0x47);   // PLAY AUDIO MSF
        EXPECT_EQ(log.back()[0], 0x4E);    // STOP PLAY/SCAN
    }
}

TEST_F(AnaCdRipperTest, ADeviceWithout44kStereoRecordsAt22kAndIsWidened)
{
    platform::wave::SimulatedWaveInOptions options;
    options.formats = WAVE_FORMAT_2S16 | WAVE_FORMAT_2M16;
    platform::wave::UseSimulatedWaveIn(options);
    MapDrive();
    RipResult r = RipAnalogue(300, 449);   // 2 s
    EXPECT_TRUE(r.errors.empty());
    const std::vector<uint8_t> disc = Image(300, 449);
    ASSERT_EQ(r.pcm.size(), disc.size());
    // Every second source frame, each given twice.
    for (size_t frame = 0; frame + 1 < disc.size() / 4; frame += 2) {
        ASSERT_EQ(std::memcmp(&r.pcm[frame * 4], &disc[frame * 4], 4), 0) << frame;
        ASSERT_EQ(std::memcmp(&r.pcm[(frame + 1) * 4], &disc[frame * 4], 4), 0) << frame;
    }
}

TEST_F(AnaCdRipperTest, NoWaveInDevice)
{
    platform::wave::SimulatedWaveInOptions options;
    options.devices = 0;
    platform::wave::UseSimulatedWaveIn(options);
    MapDrive();
    RipResult r = RipAnalogue(0, 74);
    EXPECT_EQ(r.errors, (std::vector<int>{90}));
    EXPECT_TRUE(r.pcm.empty());
}

// Close needs no move of the clock: the thread's pause after its last request ends on the close, so a
// caller that is also the one to move the clock (a window's thread, under the manual clock) is not left
// waiting on a sleep that only it could end.
TEST_F(AnaCdRipperTest, CloseEndsTheThreadWithoutTheClockMoving)
{
    platform::wave::UseSimulatedWaveIn();
    MapDrive();
    CAspuAnaCDRipper unit;
    int opened = -1;
    test_support::RunAdvancingClock([&] { opened = unit.Open(); });
    ASSERT_EQ(opened, 0);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(unit.Thread()));  // in its pause after the open
    std::promise<int> result;
    std::future<int> closed = result.get_future();
    std::thread closer([&] { result.set_value(unit.Close()); });
    // The real-time bound only ends a test whose close would never return.
    const bool returned = closed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "Close waited for the clock";
    while (closed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        platform::test::AdvanceClock(100);
    closer.join();
    EXPECT_EQ(closed.get(), 0);
    EXPECT_EQ(unit.Thread(), nullptr);
}

// A thread that stops answering: Start waits only its limit on the clock, the operations after it wait
// no more, Retire gives the unit up with a report, and the thread, once back, ends on the close request
// left for it.
TEST_F(AnaCdRipperTest, AThreadThatStopsAnsweringIsWaitedForOnlyWithinLimits)
{
    platform::wave::UseSimulatedWaveIn();
    MapDrive();
    std::vector<int> errors;
    CAspuAnaCDRipper unit;
    CAspBuffer out;
    ASSERT_EQ(out.Allocate(4 << 20), 0);
    unit.AddOutput(&out);
    unit.SetErrCallback([](int code, const char*, intptr_t user) { reinterpret_cast<std::vector<int>*>(user)->push_back(code); },
                        intptr_t(&errors));
    int ids[] = {19004, 19005};
    int values[] = {0, 74};
    void* pointers[] = {&values[0], &values[1]};
    unit.SetParam(2, ids, pointers);
    int opened = -1;
    test_support::RunAdvancingClock([&] { opened = unit.Open(); });
    ASSERT_EQ(opened, 0);
    HANDLE thread = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), unit.Thread(), GetCurrentProcess(), &thread, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    SuspendThread(thread);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadParked(thread));
    platform::debug::TakeOutput();
    int started = 0, ended = 0, closed = 0;
    bool retired = true;
    test_support::RunAdvancingClock([&] {
        started = unit.Start();
        ended = unit.End();
        closed = unit.Close();
        retired = unit.Retire();
    }, 5000);
    EXPECT_EQ(started, -1);
    EXPECT_EQ(ended, -1);
    EXPECT_EQ(closed, -1);
    EXPECT_FALSE(retired);
    EXPECT_EQ(errors, (std::vector<int>{190, 190}));
    const auto lines = platform::debug::TakeOutput();
    for (const char* line : {"StartAnaRip NG\n", "CAspuAnaCDRipper thread does not end: the unit is left to it\n"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    ResumeThread(thread);
    while (WaitForSingleObject(thread, 0) != WAIT_OBJECT_0) {
        platform::test::AdvanceClock(100);
        platform::wave::test::WaitForCallbacks();
        platform::kernel::WaitUntilThreadBlocked(thread);
    }
    EXPECT_TRUE(unit.Retire());
    EXPECT_EQ(unit.Thread(), nullptr);
    CloseHandle(thread);
}

}  // namespace
