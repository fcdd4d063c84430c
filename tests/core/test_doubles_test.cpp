// The doubles other modules' tests use in place of the stream processor's operations.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/core/fake_stream_operation.h"
#include "tests/support/core/unimplemented_content.h"

namespace {

using test_support::FakeStreamOperation;
using test_support::ScriptedNotice;

// Answers S_OK to each notice and keeps it, so the test can compare the whole sequence at once.
class NoticeSink final : public test_support::UnimplementedEventManager {
public:
    HRESULT OnNotify(int32_t type, intptr_t code, int32_t value, int32_t extra) override
    {
        notices.push_back({type, code, value, extra});
        return S_OK;
    }
    std::vector<ScriptedNotice> notices;
};

TEST(FakeStreamOperation, PlayReplaysItsScriptToTheSinkInOrder)
{
    const std::vector<ScriptedNotice> script = {
        {kNoticePlayState, 0, 0, 0}, {kNoticePlayState, 1, 0, 0}, {kNoticePosition, 1, 1500, 0},
        {kNoticeOutputBlockPlayed, 0x12345678, 0, 0}, {kNoticeFinished, 3, 0, 0},
    };
    NoticeSink sink;
    FakeStreamOperation* operation = FakeStreamOperation::Make(kAspKindOwnAac, script);
    // The sink is handed over here and not to Play, so Init has to come first.
    ASSERT_EQ(operation->Init("pack://01,02", &sink, 0), S_OK);
    ASSERT_EQ(operation->Play("pack://01,02", 250, 0, -1, 0), S_OK);
    // Comparing right after Play returns shows that the script is replayed inside the call, with
    // no message loop needed.
    EXPECT_EQ(sink.notices, script);
    // The start position is only recorded; the notices stay as scripted, with position 1500
    // although play began at 250.
    EXPECT_EQ(operation->playedFrom, 250);

    int32_t kind = -1;
    operation->GetKind(&kind);
    EXPECT_EQ(kind, kAspKindOwnAac);
    EXPECT_EQ(operation->Release(), 0);
}

}  // namespace
