// The threshold model's results at its edges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "codecs/aac/encoder/psycho_model.h"

namespace aacenc {
namespace {

// Compares the ratios in ModelOutput with bounds derived from the model's own partition tables.
// PsychoModel carries the tables and the history between calls, so ResetPsychoModel has to run
// first, and a test that needs a result without history uses a second model. Silence gives the
// simplest reference, because only the quiet level and the per-band minimum decide the result
// there. The function below restates that minimum for long blocks.
float MinimumLong(int rateClass, int b)
{
    if (rateClass == 1)
        return b < 10 ? std::min(40.0f - 4 * b, 24.0f) : 0.0f;
    // The cap of 24 holds up to band 6, where 48 - 24 reaches it; band 11 is down to 4, and from
    // band 12 on the minimum is 0.
    return b < 12 ? std::min(48.0f - 4 * b, 24.0f) : 0.0f;
}

TEST(ThresholdModel, PartitionsTileTheBlock)
{
    for (int rate : {44100, 32000}) {
        auto m = std::make_unique<PsychoModel>();
        ResetPsychoModel(*m, 0, rate);
        auto out = std::make_unique<ModelOutput>();
        std::vector<float> zero(1024, 0.0f);
        RunThresholdModel(*m, zero.data(), kOnlyLong, 0, 0, 0, 0, *out);
        for (bool isShort : {false, true}) {
            const PartitionSet& s = ModelPartitions(*m, isShort);
            int lines = 0;
            for (int p = 0; p < s.count; ++p)
                lines += s.width[p];
            // The widths must add up to one transform length, which for short blocks is a single
            // window of 128 lines.
            EXPECT_EQ(lines, isShort ? 128 : 1024) << rate;
            EXPECT_EQ(s.count, rate == 32000 ? (isShort ? 44 : 66) : (isShort ? 42 : 70));
            for (int b = 0; b < s.bands; ++b) {
                EXPECT_LE(s.bandFirst[b], s.bandLast[b]);
                EXPECT_LT(s.bandLast[b], s.count);
            }
        }
        if (rate == 44100) {
            const PartitionSet& s = ModelPartitions(*m, false);
            EXPECT_FLOAT_EQ(s.bark[0], 0.0f);
            EXPECT_NEAR(s.bark[1], 0.425f, 1e-4);
            EXPECT_NEAR(s.bark[69], 24.697f, 1e-3);
        }
    }
}

TEST(ThresholdModel, SilentLongBlockGivesTheMinimumSmrAboveMinusQuiet)
{
    for (int rateClass : {1, 0}) {
        auto m = std::make_unique<PsychoModel>();
        ResetPsychoModel(*m, rateClass, 44100);
        auto out = std::make_unique<ModelOutput>();
        std::vector<float> zero(1024, 0.0f);
        RunThresholdModel(*m, zero.data(), kOnlyLong, 0, 0, 0, 0, *out);
        const PartitionSet& s = ModelPartitions(*m, false);
        for (int b = 0; b < s.bands; ++b) {
            float qmin = 1e9f;
            for (int p = s.bandFirst[b]; p <= s.bandLast[b]; ++p)
                qmin = std::min(qmin, s.quietLevel[p]);
            // The larger bound wins. If the lowest quiet level in a band were 10, -10 would lose
            // to the minimum, giving 24 in band 0 and 0 in band 12.
            EXPECT_NEAR(out->smr[b], std::max(-qmin, MinimumLong(rateClass, b)), 1e-3) << b;
            EXPECT_EQ(out->energy[b], 0.0f);
        }
    }
}

TEST(ThresholdModel, ATonePeakLowersThresholdsButNotBelowQuiet)
{
    auto m = std::make_unique<PsychoModel>();
    ResetPsychoModel(*m, 0, 44100);
    auto out = std::make_unique<ModelOutput>();
    std::vector<float> tone(1024, 0.0f);
    tone[300] = 1e6f;
    RunThresholdModel(*m, tone.data(), kOnlyLong, 0, 0, 0, 0, *out);
    const PartitionSet& s = ModelPartitions(*m, false);
    int band = 0;
    // first is the start line of band b. The order in the loop step matters: the width of the
    // current band is added before b moves on.
    for (int b = 0, first = 0; b < s.bands; first += s.bandWidth[b], ++b)
        if (300 >= first && 300 < first + s.bandWidth[b])
            band = b;
    // The tone's band needs a high SMR; a far band at silence keeps its quiet-level bound.
    EXPECT_GT(out->smr[band], 30.0f);
    EXPECT_LE(out->smr[s.bands - 1], 0.0f);
}

TEST(ThresholdModel, ShortBlocksBreakTheLongSmoothing)
{
    auto m = std::make_unique<PsychoModel>();
    ResetPsychoModel(*m, 0, 44100);
    auto out = std::make_unique<ModelOutput>();
    std::vector<float> loud(1024, 3000.0f), zero(1024, 0.0f);
    RunThresholdModel(*m, loud.data(), kOnlyLong, 0, 0, 0, 0, *out);
    // Taken now because the next run overwrites out.
    const float loudSmr = out->smr[20];
    RunThresholdModel(*m, zero.data(), kOnlyLong, 0, 0, 0, 0, *out);
    const float smoothed = out->smr[20];
    // Smoothed towards the previous frame: above the silent value.
    auto fresh = std::make_unique<PsychoModel>();
    // A model without history gives the value for silence that the smoothed result is measured
    // against.
    ResetPsychoModel(*fresh, 0, 44100);
    auto plain = std::make_unique<ModelOutput>();
    RunThresholdModel(*fresh, zero.data(), kOnlyLong, 0, 0, 0, 0, *plain);
    EXPECT_GT(smoothed, plain->smr[20]);
    EXPECT_LT(smoothed, loudSmr);
    // After a short block the next long block is not smoothed.
    RunThresholdModel(*m, loud.data(), kOnlyLong, 0, 0, 0, 0, *out);
    // The loud block just before leaves a history that would raise the next long result, as seen
    // above. The short block in between must cut it off, so the final run has to match the fresh
    // model.
    RunThresholdModel(*m, zero.data(), kEightShort, 0, 0, 0, 0, *out);
    RunThresholdModel(*m, zero.data(), kOnlyLong, 0, 0, 0, 0, *out);
    EXPECT_NEAR(out->smr[20], plain->smr[20], 1e-4);
}

}  // namespace
}  // namespace aacenc
