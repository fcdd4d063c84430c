/*
 * Converts float samples, one channel per call, between a fixed set of rate pairs. Create selects
 * the pair, builds its stage 1 filter and clears both channels; Resample then doubles the rate and
 * interpolates at the output positions. Filter histories and the accumulator persist between
 * calls, so consecutive blocks of a channel join without a seam.
 */
#include "codecs/mp3/mp3_resampler.h"

#include <cmath>
#include <cstring>

namespace mp3 {
namespace {

struct RatePair {
    int input;
    int output;
    int code;
    Stage1Filter filter;
};

constexpr RatePair kPairs[] = {
    {48000, 44100, 1, Stage1Filter::kD},   {48000, 32000, 101, Stage1Filter::kC},
    {44100, 32000, 5, Stage1Filter::kB},   {32000, 44100, 6, Stage1Filter::kA},
    {24000, 44100, 8, Stage1Filter::kA},   {24000, 32000, 110, Stage1Filter::kA},
    {22050, 44100, 108, Stage1Filter::kA}, {22050, 32000, 12, Stage1Filter::kD},
    {16000, 44100, 10, Stage1Filter::kA},  {16000, 32000, 112, Stage1Filter::kA},
};

}  // namespace

Mp3Resampler::Mp3Resampler() { BuildStage2Table(stage2_); }

int Mp3Resampler::Create(int inputRate, int outputRate)
{
    for (Channel& c : channels_)
        c = Channel{};
    // A zero input rate marks that no pair is set, and Resample then copies.
    inputRate_ = 0;
    outputRate_ = 0;
    if (inputRate == outputRate)
        return kNoConversion;
    for (const RatePair& pair : kPairs) {
        if (pair.input != inputRate || pair.output != outputRate)
            continue;
        BuildStage1Filter(pair.filter, stage1_);
        // The step is output samples per doubled-rate sample: 48000 to 32000 gives 1/3, one output
        // for every three.
        step_ = static_cast<float>(outputRate) / (2.0f * static_cast<float>(inputRate));
        stepPhase_ = step_ / 32.0f;
        phasePerStep_ = 32.0f / step_;
        inputRate_ = inputRate;
        outputRate_ = outputRate;
        return pair.code;
    }
    return kUnsupported;
}

size_t Mp3Resampler::MaxOutput(int n) const
{
    if (inputRate_ == 0)
        return static_cast<size_t>(n);
    return static_cast<size_t>(std::ceil(double(outputRate_) / double(inputRate_) * n)) + 2;
}

int Mp3Resampler::Resample(const float* in, float* out, size_t outCapacity, int code, int channel, int n, int* m)
{
    *m = 0;
    if (code < 0 || n < 0 || n > kMaxInput || channel < 0 || channel > 1)
        return 0;
    if (code == kNoConversion || inputRate_ == 0) {
        if (static_cast<size_t>(n) > outCapacity)
            return 0;
        std::memcpy(out, in, sizeof(float) * static_cast<size_t>(n));
        *m = n;
        return 1;
    }
    // Refused before any channel state changes, so the same input can be passed again with a
    // larger buffer.
    if (outCapacity < MaxOutput(n))
        return 0;
    Channel& c = channels_[channel];

    // Stage 1: two outputs per input from the even and the odd taps.
    float x[65 + kMaxInput];
    std::memcpy(x, c.history1, sizeof(c.history1));
    std::memcpy(x + 65, in, sizeof(float) * static_cast<size_t>(n));
    float z[8 + 2 * kMaxInput];
    std::memcpy(z, c.history2, sizeof(c.history2));
    float* y = z + 8;
    for (int i = 0; i < n; ++i) {
        float even = 0.0f;
        float odd = 0.0f;
        for (int k = 0; k < 32; ++k) {
            // Doubling the rate puts a zero between inputs, so each output needs only half of the
            // taps.
            even += x[i + k] * stage1_[62 - 2 * k];
            odd += x[i + k] * stage1_[63 - 2 * k];
        }
        y[2 * i] = even;
        y[2 * i + 1] = odd;
    }
    // Keeps the newest 65 samples of history and input together, which also works when n is below
    // 65.
    std::memcpy(c.history1, x + n, sizeof(c.history1));

    // Stage 2: the accumulator tells how many outputs fall into each doubled-rate step.
    int produced = 0;
    for (int j = 0; j < 2 * n; ++j) {
        const float a = c.accumulator;
        c.accumulator = a + step_;
        // From 16000 to 44100 the step is about 1.378. Starting at 1.0 the accumulator reaches
        // 2.378, so two outputs fall due: k = 1 at position 0, and k = 2 at position 23.22, which
        // blends phases 23 and 24 with f near 0.22.
        for (int k = 1; c.accumulator > 1.0f; ++k) {
            const float pos = phasePerStep_ * (static_cast<float>(k) - a);
            int p = pos < 1.0f ? 0 : static_cast<int>(std::floor(pos));
            if (p > kStage2Phases - 2)
                p = kStage2Phases - 2;  // float rounding at the very end of a step
            const float f = phasePerStep_ * ((static_cast<float>(k) - a) - static_cast<float>(p) * stepPhase_);
            c.accumulator -= 1.0f;
            float s0 = 0.0f;
            float s1 = 0.0f;
            for (int t = 0; t < kStage2Taps; ++t) {
                s0 += stage2_[p][t] * z[j + 7 - t];
                s1 += stage2_[p + 1][t] * z[j + 7 - t];
            }
            if (static_cast<size_t>(produced) < outCapacity)
                out[produced++] = (1.0f - f) * s0 + f * s1;
        }
    }
    // The last 8 doubled-rate samples serve the taps that reach back at the start of the next
    // call.
    std::memcpy(c.history2, z + 2 * n, sizeof(c.history2));
    *m = produced;
    return 1;
}

}  // namespace mp3
