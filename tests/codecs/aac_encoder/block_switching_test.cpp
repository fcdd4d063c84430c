// Attack detection, the window-sequence state machine and the grouping of short windows.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "codecs/aac/encoder/aac_encoder.h"
#include "codecs/aac/encoder/attack_detector.h"
#include "codecs/aac/encoder/encoder_stream.h"

namespace aacenc {
namespace {

// The rows cover all eight combinations of attack, pendingShort and inShort. A pending short block
// is always honoured. An attack with neither flag set first needs a start window, and a quiet
// frame after short blocks needs a stop window. Afterwards pendingShort mirrors the attack, while
// inShort clears only when there was neither an attack nor a pending block.
TEST(WindowSequence, FollowsTheAttackTable)
{
    struct Row {
        int attack, pending, inShort;
        int sequence, pendingAfter, inShortAfter;
    };
    const Row rows[] = {
        {kAttack, 1, 0, kEightShort, 1, 1},   {kAttack, 1, 1, kEightShort, 1, 1},
        {kAttack, 0, 1, kEightShort, 1, 1},   {kAttack, 0, 0, kLongStart, 1, 1},
        {kNoAttack, 1, 0, kEightShort, 0, 1}, {kNoAttack, 1, 1, kEightShort, 0, 1},
        {kNoAttack, 0, 1, kLongStop, 0, 0},   {kNoAttack, 0, 0, kOnlyLong, 0, 0},
    };
    for (const Row& r : rows) {
        WindowState s;
        s.attack = r.attack;
        s.pendingShort = r.pending;
        s.inShort = r.inShort;
        int seq = -1;
        DecideWindowSequences(&s, 1, false, &seq);
        EXPECT_EQ(seq, r.sequence) << r.attack << r.pending << r.inShort;
        EXPECT_EQ(s.pendingShort, r.pendingAfter);
        EXPECT_EQ(s.inShort, r.inShortAfter);
    }
}

// The same state is carried from frame to frame. The first attack gives the start window and sets
// pendingShort, the second gives a short block, and the quiet frame after it still gives one
// because of the pending flag. Only then can the stop window follow.
TEST(WindowSequence, AttacksInConsecutiveFramesGiveStartShortShortStop)
{
    WindowState s;
    std::vector<int> got;
    for (int attack : {kNoAttack, kAttack, kAttack, kNoAttack, kNoAttack, kNoAttack}) {
        s.attack = attack;
        int seq;
        DecideWindowSequences(&s, 1, false, &seq);
        got.push_back(seq);
    }
    EXPECT_EQ(got, (std::vector<int>{kOnlyLong, kLongStart, kEightShort, kEightShort, kLongStop, kOnlyLong}));
}

TEST(WindowSequence, LowRatePairSwitchesBothChannelsWhenTheyDisagree)
{
    WindowState s[2];
    s[0].attack = kAttack;
    s[1].attack = kNoAttack;
    int seq[2];
    // The third argument ties the pair together: channel 1 has no attack but must take the start
    // window too. Passing false below lets each channel decide for itself.
    DecideWindowSequences(s, 2, true, seq);
    EXPECT_EQ(seq[0], kLongStart);
    EXPECT_EQ(seq[1], kLongStart);

    WindowState t[2];
    t[0].attack = kAttack;
    t[1].attack = kNoAttack;
    DecideWindowSequences(t, 2, false, seq);
    EXPECT_EQ(seq[0], kLongStart);
    EXPECT_EQ(seq[1], kOnlyLong);
}

TEST(ShortGrouping, EqualDifferencesGiveGroupsOneOneThreeThree)
{
    const int widths[14] = {4, 4, 4, 4, 4, 8, 8, 8, 12, 12, 12, 16, 16, 16};
    std::vector<float> flat(1024, 100.0f);
    for (int maxSfb : {12, 2}) {  // 2 bands cover 8 lines: nothing is compared
        for (int rateClass : {1, 0}) {
            int count = 0, lengths[8] = {};
            GroupShortWindows(flat.data(), maxSfb, widths, rateClass, &count, lengths);
            ASSERT_EQ(count, 4) << maxSfb;
            EXPECT_EQ(std::vector<int>(lengths, lengths + 4), (std::vector<int>{1, 1, 3, 3}));
        }
    }
}

TEST(ShortGrouping, ALoudWindowStartsAGroup)
{
    const int widths[14] = {4, 4, 4, 4, 4, 8, 8, 8, 12, 12, 12, 16, 16, 16};
    std::vector<float> s(1024, 1.0f);
    for (int i = 0; i < 128; ++i)
        s[5 * 128 + i] = 3000.0f;  // window 5 differs from its neighbours
    int count = 0, lengths[8] = {};
    GroupShortWindows(s.data(), 12, widths, 1, &count, lengths);
    int total = 0, starts[8] = {};
    // Group starts are the running sum of the lengths, which must end at 8 so that each window
    // belongs to one group.
    for (int g = 0; g < count; ++g) {
        starts[g] = total;
        total += lengths[g];
        EXPECT_LE(lengths[g], 3);
    }
    EXPECT_EQ(total, 8);
    bool fiveStarts = false, sixStarts = false;
    for (int g = 0; g < count; ++g) {
        fiveStarts |= starts[g] == 5;
        sixStarts |= starts[g] == 6;
    }
    // Window 5 differs from both neighbours, so a group must start at 5 and another at 6. That
    // leaves the loud window alone in its group.
    EXPECT_TRUE(fiveStarts);
    EXPECT_TRUE(sixStarts);
}

// Encodes blocks through the frame coder and records channel 0's window sequences.
std::vector<int> Sequences(const std::vector<int16_t>& mono, int blocks)
{
    // Starting the encoder anew keeps window state and history of an earlier run out of this one.
    EXPECT_EQ(AacEncoderStart(0, 64000, 44100, 1), 1);
    std::vector<int> got;
    std::vector<uint8_t> frame(8192);
    for (int b = 0; b < blocks; ++b) {
        uint32_t length = 0;
        // A block is 2048 bytes, or 1024 mono samples, so the input must hold at least 1024 x
        // blocks samples.
        AacEncodeFrame(mono.data() + 1024 * b, 2048, frame.data(), &length);
        // The sequence is read from the encoder's shared stream state, which the next call may
        // overwrite, so it is recorded at once.
        got.push_back(Stream().channel[0].windowSequence);
    }
    return got;
}

TEST(AttackDetector, SilenceStaysLongWithoutPredictionGain)
{
    std::vector<int16_t> silence(1024 * 8, 0);
    for (int seq : Sequences(silence, 8))
        EXPECT_EQ(seq, kOnlyLong);
    // The stream state is still there after the last block, so this is the gain left at the end of
    // the silent run.
    EXPECT_EQ(Stream().work[0].predictionGain, 0.0f);
}

TEST(AttackDetector, AClickSwitchesToShortBlocksAndBack)
{
    std::vector<int16_t> pcm(1024 * 12);
    std::mt19937 rng(7);
    std::normal_distribution<float> g(0, 1);
    for (size_t t = 0; t < pcm.size(); ++t)
        pcm[t] = static_cast<int16_t>(200 * std::sin(2 * M_PI * 300 * t / 44100.0));
    // A noise burst of 256 samples replaces the quiet tone from sample 6244 on. The clamp keeps
    // the conversion to 16 bits in range, since a normal deviate has no upper bound.
    for (int k = 0; k < 256; ++k)
        pcm[6 * 1024 + 100 + k] = static_cast<int16_t>(std::clamp(20000 * g(rng), -32000.0f, 32000.0f));
    const std::vector<int> got = Sequences(pcm, 12);
    // The click lies in block 6; the frame whose short windows cover it comes one frame after the
    // start window, and the coder lags the input by two blocks.
    int start = -1;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] == kLongStart) {
            start = static_cast<int>(i);
            break;
        }
    ASSERT_GE(start, 0) << "no start window";
    // Makes sure that there is room after the start window for a short block and a stop window
    // before they are indexed.
    ASSERT_LT(start + 3, static_cast<int>(got.size()));
    EXPECT_EQ(got[start + 1], kEightShort);
    int i = start + 1;
    // The number of short blocks is left open; what matters is that a stop window ends the run and
    // that long windows follow to the end.
    while (i < static_cast<int>(got.size()) && got[i] == kEightShort)
        ++i;
    ASSERT_LT(i, static_cast<int>(got.size()));
    EXPECT_EQ(got[i], kLongStop);
    for (int k = i + 1; k < static_cast<int>(got.size()); ++k)
        EXPECT_EQ(got[k], kOnlyLong);
}

}  // namespace
}  // namespace aacenc
