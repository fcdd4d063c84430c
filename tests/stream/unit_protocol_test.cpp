// The worker-thread protocol every threaded unit shares: the state table of its operations and the park
// handshake between the controlling thread and the worker. On the manual clock, so that the limits the
// operations wait within never pass however slowly the worker is scheduled: every wait here ends on the
// worker's own signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/quiet.h"
#include "platform/timers/timers.h"
#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"
#include "stream/engine/aspu_worker.h"

namespace {

constexpr AspuWorkerDetails kDetails = {1, 2, 3, 4, 5, 6, 7, 8};

class UnitProtocol : public ::testing::Test {
protected:
    void SetUp() override { platform::clock::UseManualClock(); }
    void TearDown() override { platform::clock::UseRealClock(); }
};

// Copies its input to its output, one stream per start.
class CopyUnit : public CAspuWorkerUnit {
public:
    CopyUnit() : CAspuWorkerUnit(kDetails, 3000) {}
    int SetParam(int, const int[], void*[]) override { return 0; }
    int Type() const override { return 99; }
    const char* ClassName() const override { return "CopyUnit"; }
    std::atomic<int> streams{0};

protected:
    void RunStream() override
    {
        ++streams;
        uint8_t block[64];
        while (Working()) {
            if (!WaitForInputData())
                break;
            int got = 0;
            int held = 0;
            Input()->GetDataSize(&held);
            Input()->Read(held > 64 ? 64 : static_cast<uint32_t>(held), &got, block);
            if (got == -1) {
                MarkOutputEnd();
                FinishStream();
                return;
            }
            if (got > 0 && WaitForOutputRoom(static_cast<uint32_t>(got)))
                Output()->Write(static_cast<uint32_t>(got), nullptr, block);
        }
    }
};

struct Chain {
    CAspBuffer in;
    CAspBuffer out;
    CopyUnit unit;
    Chain()
    {
        in.Allocate(1024);
        out.Allocate(1024);
        unit.AddInput(&in);
        unit.AddOutput(&out);
    }
    ~Chain() { unit.Close(); }
    // Pushes four bytes through the running unit and answers whether they came out.
    bool Passes(uint32_t value)
    {
        int written = 0;
        in.Write(4, &written, &value);
        uint32_t back = 0;
        int got = 0;
        out.Read(4, &got, &back);
        return got == 4 && back == value;
    }
};

enum Op { kOpen, kStart, kPause, kResume, kEnd, kClose };

int Apply(CAspu& unit, Op op)
{
    switch (op) {
    case kOpen: return unit.Open();
    case kStart: return unit.Start();
    case kPause: return unit.Pause();
    case kResume: return unit.Resume();
    case kEnd: return unit.End();
    case kClose: return unit.Close();
    }
    return -2;
}

void Reach(CAspu& unit, int state)
{
    if (state == kAspuClosed)
        return;
    ASSERT_EQ(unit.Open(), 0);
    if (state == kAspuStopped)
        return;
    ASSERT_EQ(unit.Start(), 0);
    if (state == kAspuPaused) {
        ASSERT_EQ(unit.Pause(), 0);
    }
}

TEST_F(UnitProtocol, EachOperationFromEachState)
{
    struct Case {
        int from;
        Op op;
        int result;
        int to;
    };
    const Case cases[] = {
        {kAspuClosed, kOpen, 0, kAspuStopped},    {kAspuClosed, kStart, -1, kAspuClosed},
        {kAspuClosed, kPause, -1, kAspuClosed},   {kAspuClosed, kResume, -1, kAspuClosed},
        {kAspuClosed, kEnd, -1, kAspuClosed},     {kAspuClosed, kClose, 0, kAspuClosed},
        {kAspuStopped, kOpen, -1, kAspuClosed},   {kAspuStopped, kStart, 0, kAspuRunning},
        {kAspuStopped, kPause, -1, kAspuStopped}, {kAspuStopped, kResume, -1, kAspuStopped},
        {kAspuStopped, kEnd, 0, kAspuStopped},    {kAspuStopped, kClose, 0, kAspuClosed},
        {kAspuRunning, kOpen, -1, kAspuClosed},   {kAspuRunning, kStart, -1, kAspuRunning},
        {kAspuRunning, kPause, 0, kAspuPaused},   {kAspuRunning, kResume, -1, kAspuRunning},
        {kAspuRunning, kEnd, 0, kAspuStopped},    {kAspuRunning, kClose, 0, kAspuClosed},
        {kAspuPaused, kOpen, -1, kAspuClosed},    {kAspuPaused, kStart, -1, kAspuPaused},
        {kAspuPaused, kPause, -1, kAspuPaused},   {kAspuPaused, kResume, 0, kAspuRunning},
        {kAspuPaused, kEnd, 0, kAspuStopped},     {kAspuPaused, kClose, 0, kAspuClosed},
    };
    const char* names[] = {"Open", "Start", "Pause", "Resume", "End", "Close"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + names[c.op]);
        Chain chain;
        Reach(chain.unit, c.from);
        EXPECT_EQ(Apply(chain.unit, c.op), c.result);
        EXPECT_EQ(chain.unit.State(), c.to);
        if (c.to == kAspuRunning) {
            EXPECT_TRUE(chain.Passes(0x01020304)) << "the worker runs";
        }
    }
}

TEST_F(UnitProtocol, OpenParksTheWorkerAndCloseEndsIt)
{
    Chain chain;
    ASSERT_EQ(chain.unit.Open(), 0);
    HANDLE thread = chain.unit.WorkerThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(platform::kernel::WaitUntilThreadParked(thread));
    EXPECT_TRUE(chain.unit.IsIdle());
    EXPECT_EQ(chain.unit.streams.load(), 0);
    platform::debug::TakeOutput();
    EXPECT_EQ(chain.unit.Close(), 0);
    const auto lines = platform::debug::TakeOutput();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "CopyUnit ExitThread\n"), lines.end());
}

// Start right after End, many times over: each start must find the worker parked from the stream before,
// however the two threads are scheduled, so that no resumption is lost and each start runs one stream.
TEST_F(UnitProtocol, RestartAfterEndNeverLosesTheWakeUp)
{
    Chain chain;
    ASSERT_EQ(chain.unit.Open(), 0);
    constexpr int kRounds = 300;
    for (int i = 0; i < kRounds; ++i) {
        ASSERT_EQ(chain.unit.Start(), 0) << "round " << i;
        ASSERT_TRUE(chain.Passes(static_cast<uint32_t>(i))) << "round " << i;
        ASSERT_EQ(chain.unit.End(), 0);
        // Let the stream's end reach the worker as the upstream unit's end would.
        chain.in.MarkEnd();
        int got = 0;
        uint8_t rest[4];
        chain.out.Read(4, &got, rest);
        chain.in.Reset();
    }
    EXPECT_EQ(chain.unit.streams.load(), kRounds);
}

// A stream that holds its worker until released, and a preparation that notes whether that worker was
// still inside the last stream: what a codec unit sets up there (its codec's state) the old stream may
// still be using, and ends on its way out.
class HeldStreamUnit : public CAspuWorkerUnit {
public:
    HeldStreamUnit() : CAspuWorkerUnit(kDetails, 3000) {}
    ~HeldStreamUnit() override
    {
        SetEvent(release);
        Close();
        CloseHandle(entered);
        CloseHandle(release);
    }
    int SetParam(int, const int[], void*[]) override { return 0; }
    int Type() const override { return 99; }
    const char* ClassName() const override { return "HeldStreamUnit"; }
    bool HasOutputRing() const override { return false; }

    HANDLE entered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> prepared{0};
    std::atomic<int> preparedInsideAStream{0};

protected:
    int PrepareStart() override
    {
        ++prepared;
        if (inStream_.load())
            ++preparedInsideAStream;
        return 0;
    }
    void RunStream() override
    {
        inStream_.store(true);
        SetEvent(entered);
        WaitForSingleObject(release, INFINITE);
        inStream_.store(false);
    }

private:
    std::atomic<bool> inStream_{false};
};

// Started again right after End while the worker is still inside the ended stream: Start waits for the
// worker to leave it before it prepares the next stream.
TEST_F(UnitProtocol, StartPreparesTheNextStreamOnlyOnceTheLastHasLeftTheWorker)
{
    HeldStreamUnit unit;
    ASSERT_EQ(unit.Open(), 0);
    ASSERT_EQ(unit.Start(), 0);
    ASSERT_EQ(WaitForSingleObject(unit.entered, INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(unit.End(), 0);
    HANDLE starter = CreateThread(
        nullptr, 0, [](void* p) -> DWORD { return static_cast<DWORD>(static_cast<HeldStreamUnit*>(p)->Start()); },
        &unit, 0, nullptr);
    ASSERT_NE(starter, nullptr);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(starter));
    EXPECT_EQ(unit.prepared.load(), 1) << "not yet prepared: the worker is still in the last stream";
    SetEvent(unit.release);
    ASSERT_EQ(WaitForSingleObject(starter, INFINITE), WAIT_OBJECT_0);
    DWORD started = 1;
    GetExitCodeThread(starter, &started);
    CloseHandle(starter);
    EXPECT_EQ(started, 0u);
    EXPECT_EQ(unit.prepared.load(), 2);
    EXPECT_EQ(unit.preparedInsideAStream.load(), 0);
    EXPECT_EQ(WaitForSingleObject(unit.entered, INFINITE), WAIT_OBJECT_0) << "the next stream runs";
}

// Reads four-byte words, each with a read that waits for its word, and keeps what each stream read.
class WordReader : public CAspuWorkerUnit {
public:
    WordReader() : CAspuWorkerUnit(kDetails, 3000) {}
    ~WordReader() override { CloseHandle(entered); }
    int SetParam(int, const int[], void*[]) override { return 0; }
    int Type() const override { return 99; }
    const char* ClassName() const override { return "WordReader"; }
    bool HasOutputRing() const override { return false; }
    std::vector<std::vector<uint32_t>> Streams()
    {
        std::lock_guard<std::mutex> lock(m_);
        return streams_;
    }
    HANDLE entered = CreateEventA(nullptr, FALSE, FALSE, nullptr);  // a stream has begun

protected:
    void RunStream() override
    {
        SetEvent(entered);
        std::vector<uint32_t> words;
        for (;;) {
            uint32_t word = 0;
            int got = 0;
            Input()->Read(4, &got, &word);
            if (got != 4)
                break;
            words.push_back(word);
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            streams_.push_back(words);
        }
        FinishStream();
    }

private:
    std::mutex m_;
    std::vector<std::vector<uint32_t>> streams_;
};

// The producer starts again (a graph starts its units from the source on) while the unit reading its
// output is still inside its ended stream, waiting in a read: the start waits for that reader to leave
// before it empties the output, so the next stream's first word goes to the reader's next stream and is
// not taken by the one on its way out. The reader is held in its read by a suspension of the test's own.
TEST_F(UnitProtocol, AProducerStartsOnlyOnceItsReaderHasLeftTheLastStream)
{
    CAspBuffer in, between;
    in.Allocate(1024);
    between.Allocate(1024);
    CopyUnit producer;
    WordReader reader;
    producer.AddInput(&in);
    producer.AddOutput(&between);
    reader.AddInput(&between);
    ASSERT_EQ(producer.Open(), 0);
    ASSERT_EQ(reader.Open(), 0);
    ASSERT_EQ(producer.Start(), 0);
    ASSERT_EQ(reader.Start(), 0);
    HANDLE worker = reader.WorkerThread();
    ASSERT_EQ(WaitForSingleObject(reader.entered, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(worker));  // in its read, its only wait
    SuspendThread(worker);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadParked(worker));
    ASSERT_EQ(reader.End(), 0);
    ASSERT_EQ(producer.End(), 0);
    HANDLE starter = CreateThread(
        nullptr, 0, [](void* p) -> DWORD { return static_cast<DWORD>(static_cast<CopyUnit*>(p)->Start()); },
        &producer, 0, nullptr);
    ASSERT_NE(starter, nullptr);
    platform::kernel::WaitUntilThreadBlocked(starter);  // waiting for the reader, or started already
    const uint32_t first = 0x31574e;
    int written = 0;
    in.Write(4, &written, &first);
    platform::kernel::WaitUntilQuiet();
    ResumeThread(worker);
    ASSERT_EQ(WaitForSingleObject(starter, INFINITE), WAIT_OBJECT_0);
    DWORD started = 1;
    GetExitCodeThread(starter, &started);
    CloseHandle(starter);
    EXPECT_EQ(started, 0u);
    platform::kernel::WaitUntilQuiet();
    // The producer's stream ends after its first word; the reader's next stream reads what is there.
    ASSERT_EQ(producer.End(), 0);
    platform::kernel::WaitUntilQuiet();
    ASSERT_EQ(reader.Start(), 0);
    platform::kernel::WaitUntilQuiet();
    const std::vector<std::vector<uint32_t>> expected{{}, {first}};
    EXPECT_EQ(reader.Streams(), expected);
    reader.End();
    reader.Close();
    producer.Close();
}

// A pause parks the worker wherever it waits; End or Close from the pause undo that suspension too.
TEST_F(UnitProtocol, PauseParksTheWorkerAndEveryWayOutReleasesIt)
{
    for (Op way : {kResume, kEnd, kClose}) {
        SCOPED_TRACE(way);
        Chain chain;
        ASSERT_EQ(chain.unit.Open(), 0);
        ASSERT_EQ(chain.unit.Start(), 0);
        ASSERT_TRUE(chain.Passes(7));
        ASSERT_EQ(chain.unit.Pause(), 0);
        ASSERT_TRUE(platform::kernel::WaitUntilThreadParked(chain.unit.WorkerThread()));
        int written = 0;
        uint32_t value = 8;
        chain.in.Write(4, &written, &value);
        ASSERT_EQ(Apply(chain.unit, way), 0);
        if (way == kResume) {
            uint32_t back = 0;
            int got = 0;
            chain.out.Read(4, &got, &back);
            EXPECT_EQ(back, 8u) << "data held during the pause flows on";
        }
        if (way == kEnd) {
            // The upstream unit starts first and empties this unit's input.
            chain.in.Reset();
            ASSERT_EQ(chain.unit.Start(), 0) << "a start after the paused stream's end";
            EXPECT_TRUE(chain.Passes(9));
        }
    }
}

// A worker still inside its stream when Close's limit passes is left running, and the unit keeps what
// it uses; an owner whose memory the stream writes into waits for it with no limit, after which the unit
// is whole again and opens anew.
TEST_F(UnitProtocol, AnOwnerAwaitsAWorkerThatOutlivedCloseAndTheUnitOpensAgain)
{
    HeldStreamUnit unit;
    ASSERT_EQ(unit.Open(), 0);
    ASSERT_EQ(unit.Start(), 0);
    ASSERT_EQ(WaitForSingleObject(unit.entered, INFINITE), WAIT_OBJECT_0);
    auto run = [](HeldStreamUnit* u, DWORD (*body)(void*)) { return CreateThread(nullptr, 0, body, u, 0, nullptr); };
    HANDLE closer = run(&unit, [](void* p) -> DWORD { return static_cast<DWORD>(static_cast<HeldStreamUnit*>(p)->Close()); });
    ASSERT_NE(closer, nullptr);
    // Close waits for the worker to park, then for it to end: each wait runs out in turn.
    while (WaitForSingleObject(closer, 0) != WAIT_OBJECT_0 && platform::kernel::WaitUntilThreadBlocked(closer))
        platform::test::AdvanceClock(3000);
    ASSERT_EQ(WaitForSingleObject(closer, INFINITE), WAIT_OBJECT_0);
    DWORD closed = 0;
    GetExitCodeThread(closer, &closed);
    CloseHandle(closer);
    EXPECT_EQ(static_cast<int>(closed), -1) << "Close gives up on the worker";
    EXPECT_EQ(unit.Open(), -1) << "the worker still runs on the unit";

    HANDLE awaiter = run(&unit, [](void* p) -> DWORD {
        static_cast<HeldStreamUnit*>(p)->AwaitThreadEnd();
        return 0;
    });
    ASSERT_NE(awaiter, nullptr);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(awaiter));
    platform::test::AdvanceClock(24u * 3600 * 1000);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(awaiter));
    EXPECT_EQ(WaitForSingleObject(awaiter, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "no limit ends the wait";
    SetEvent(unit.release);
    EXPECT_EQ(WaitForSingleObject(awaiter, INFINITE), WAIT_OBJECT_0);
    CloseHandle(awaiter);
    EXPECT_EQ(unit.WorkerThread(), nullptr);
    ResetEvent(unit.release);
    EXPECT_EQ(unit.Open(), 0);
}

}  // namespace
