// The processing units' status and errors, posted from their own threads, reach the event manager on the
// GUI thread through the callback window, in order; releasing an operation drops its queued records only.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/timers/timers.h"
#include "platform/win32.h"
#include "stream/engine/aspu.h"
#include "stream/engine/graph_templates.h"
#include "stream/operations/asp_operation_base.h"
#include "tests/stream_operations/recording_sink.h"

namespace {

using stream_ops_test::Notice;
using stream_ops_test::RecordingSink;

// An operation whose callbacks the test drives by hand, as a unit thread would.
class ProbeOperation final : public asp::CAspOperation {
public:
    explicit ProbeOperation(bool player) : CAspOperation(kAspKindWave), player_(player) {}
    HRESULT StopEngine() override { return S_OK; }
    HRESULT ReleaseEngine(int32_t) override { return S_OK; }
    bool IsPlayer() const override { return player_; }
    void Attach() { AttachCallbacks(true); }
    intptr_t Pair() const { return reinterpret_cast<intptr_t>(&pair_); }

protected:
    asp::ClassEngine& Engine() override
    {
        static asp::ClassEngine engine(kGraphWaveConvert);
        return engine;
    }

private:
    bool player_;
};

// The window goes with each test, as it goes with the module: the module's own window class is
// registered under the same name when the module is loaded in this program.
class CallbackWindowTest : public ::testing::Test {
protected:
    void TearDown() override { asp::DestroyCallbackWindow(); }
};

void Pump()
{
    platform::test::PumpUntilIdle();
}

TEST_F(CallbackWindowTest, UnitStatusBecomesNoticesInOrderAsATable)
{
    RecordingSink sink;
    sink.AddRef();
    const int32_t five = 5, twelve = 12, position = 1500, progress = 40, bytes = 4096;
    int block = 0;
    struct Case {
        const char* name;
        bool player;
        int code;
        const void* value;
        std::vector<Notice> expected;
    } cases[] = {
        {"finished without value: a normal end", false, kAspuStatusFinished, nullptr, {{16, 3, 0, 0}}},
        {"finished with a value: abnormal", false, kAspuStatusFinished, &five, {{16, 2, 0, 0}}},
        {"player finished normally", true, kAspuStatusFinished, nullptr, {{18, 2, 0, 0}}},
        {"player finished abnormally", true, kAspuStatusFinished, &five, {{18, 3, 0, 0}}},
        {"track changed", true, kAspuStatusTrackChanged, &twelve, {{13, 12, 0, 0}}},
        {"position", true, kAspuStatusPosition, &position, {{13, 5, 1500, 0}}},
        {"progress", false, kAspuStatusProgress, &progress, {{14, 5, 40, 0}}},
        {"bytes written", false, kAspuStatusBytesWritten, &bytes, {{15, 5, 4096, 0}}},
        {"stopped", true, kAspuStatusStopped, &five, {{18, 4, 0, 0}}},
        {"block queued", true, kAspuStatusBlockQueued, &block,
         {{19, reinterpret_cast<intptr_t>(&block), 0, 0}}},
        {"text is not passed on", true, kAspuStatusText, "x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* op = new ProbeOperation(c.player);
        op->AddRef();
        op->Init("probe", &sink, 0);
        op->Attach();
        sink.notices.clear();
        std::thread unit([&] { asp::PostStatusCallback(c.code, c.value, op->Pair()); });
        unit.join();
        EXPECT_TRUE(sink.notices.empty());  // nothing arrives before the GUI thread pumps
        Pump();
        EXPECT_EQ(sink.notices, c.expected);
        op->Release();
    }
}

TEST_F(CallbackWindowTest, ErrorsCarryTheirCodeAndDetail)
{
    RecordingSink sink;
    sink.AddRef();
    auto* op = new ProbeOperation(true);
    op->AddRef();
    op->Init("probe", &sink, 0);
    op->Attach();
    std::thread unit([&] { asp::PostErrorCallback(240, "(31,307) \n", op->Pair()); });
    unit.join();
    Pump();
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].code, 240);
    EXPECT_EQ(sink.errors[0].detail, 307);
    op->Release();
}

TEST_F(CallbackWindowTest, ReleasingAnOperationDropsOnlyItsQueuedRecords)
{
    RecordingSink sink;
    sink.AddRef();
    auto* a = new ProbeOperation(false);
    auto* b = new ProbeOperation(false);
    a->AddRef();
    b->AddRef();
    a->Init("a", &sink, 0);
    b->Init("b", &sink, 0);
    a->Attach();
    b->Attach();
    std::thread unit([&] {
        for (int32_t i = 1; i <= 4; ++i) {
            asp::PostStatusCallback(kAspuStatusProgress, &i, a->Pair());
            const int32_t v = 100 + i;
            asp::PostStatusCallback(kAspuStatusProgress, &v, b->Pair());
        }
    });
    unit.join();
    a->Release();
    Pump();
    std::vector<int32_t> values;
    for (const Notice& n : sink.notices)
        values.push_back(n.value);
    EXPECT_EQ(values, (std::vector<int32_t>{101, 102, 103, 104}));
    b->Release();
}

}  // namespace
