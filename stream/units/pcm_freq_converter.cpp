/*
 * Moves PCM from input to output in one of two loops, chosen by the mode that PrepareStart derives
 * from the rates. Equal rates are copied block by block; otherwise each block is split into float
 * channels, resampled, and gathered into output blocks of 1024 frames, with the surplus carried
 * into the next. The worker uses run_ and work_, while SetParam writes only next_ and the effect
 * settings are shared under a lock. After the end of the input, silence pushes the delayed tail
 * out of the filters. drained_ then lets a late Pause or Resume succeed.
 */
#include "stream/units/pcm_freq_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"

namespace {
constexpr AspuWorkerDetails kFreqConverterDetails = {1147, 1157, 1177, 1192, 1206, 2263, 1277, 1281};
// Input frames by which the two filter stages delay the signal (half the 65-tap low pass at the input
// rate, plus the interpolator's taps), flushed at the end so that the last samples come out.
constexpr int64_t kDelayFrames = 20;
}  // namespace

// The worker's buffers, kept off its stack: in and out hold interleaved 16-bit frames, the float
// arrays one row per channel. carry is as large as converted because a whole result may have to
// wait.
struct CAspuPcmFreqConverter::Work {
    mp3::Mp3Resampler resampler;
    int16_t in[kBlockFrames * 2] = {};
    float split[2][kBlockFrames] = {};
    float converted[2][kMaxConverted] = {};
    float carry[2][kMaxConverted] = {};
    int16_t out[kBlockFrames * 2] = {};
};

CAspuPcmFreqConverter::CAspuPcmFreqConverter() : CAspuWorkerUnit(kFreqConverterDetails, 3000), work_(std::make_unique<Work>()) {}

CAspuPcmFreqConverter::~CAspuPcmFreqConverter() = default;

// Uses a throwaway resampler, so asking about a rate pair does not touch the worker's converter.
int CAspuPcmFreqConverter::ModeFor(int inputRate, int outputRate)
{
    mp3::Mp3Resampler probe;
    return probe.Create(inputRate, outputRate);
}

// Clamping comes first so that the sum still fits 16 bits: 32767 + 0.49 truncates to 32767.
// Truncation goes toward zero, so 2.6 becomes 3 and -2.6 becomes -2.
int16_t CAspuPcmFreqConverter::ToPcm16(float value)
{
    value = std::clamp(value, -32768.0f, 32767.0f);
    return static_cast<int16_t>(std::trunc(value + 0.49f));
}

int CAspuPcmFreqConverter::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    // The channel count falls back to stereo on each call, whereas rates that a call leaves out
    // keep their earlier values.
    next_.channels = 2;
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 16000: next_.inputRate = IntAt(values, i); break;
        case 16001: next_.outputRate = IntAt(values, i); break;
        case 16002: next_.channels = IntAt(values, i) == 1 ? 1 : 2; break;
        default: break;
        }
    }
    return 0;
}

int CAspuPcmFreqConverter::SetEffects(const int* bands, int reverbPreset, int reverbLevel, int surroundFilter)
{
    std::lock_guard<std::mutex> guard(effectsLock_);
    effects_.Configure(bands, reverbPreset, reverbLevel, surroundFilter);
    return 0;
}

int CAspuPcmFreqConverter::EnableEffects(int on)
{
    std::lock_guard<std::mutex> guard(effectsLock_);
    effects_.SetEnabled(on);
    return 0;
}

void CAspuPcmFreqConverter::ApplyEffects(int16_t* frames, int frameCount)
{
    std::lock_guard<std::mutex> guard(effectsLock_);
    effects_.ProcessBlock(frames, static_cast<size_t>(frameCount));
}

int CAspuPcmFreqConverter::PrepareStart()
{
    // Cleared before the run, or Pause and Resume could take the previous run's end for this
    // one's.
    drained_.store(false);
    run_ = next_;
    const int mode = ModeFor(run_.inputRate, run_.outputRate);
    if (mode < 0)
        return -1;
    mode_.store(mode);
    return 0;
}

int CAspuPcmFreqConverter::End()
{
    const int s = state_.load();
    if (s == kAspuStopped)
        return 0;
    return CAspuWorkerUnit::End();
}

// A unit that has stopped because its stream ran out accepts the pause, as there is nothing left
// to halt; one stopped for another reason refuses it. Resume follows the same rule.
int CAspuPcmFreqConverter::Pause()
{
    if (state_.load() == kAspuStopped) {
        Trace("Pause");
        return drained_.load() ? 0 : -1;
    }
    return CAspuWorkerUnit::Pause();
}

int CAspuPcmFreqConverter::Resume()
{
    if (state_.load() == kAspuStopped) {
        Trace("Resume");
        return drained_.load() ? 0 : -1;
    }
    return CAspuWorkerUnit::Resume();
}

void CAspuPcmFreqConverter::RunStream()
{
    if (mode_.load() == mp3::Mp3Resampler::kNoConversion)
        RunPassThrough();
    else
        RunConverting();
    // Drained before the state says stopped, so that a Pause or Resume in between finds it so.
    MarkOutputEnd();
    drained_.store(true);
    FinishStream();
}

void CAspuPcmFreqConverter::RunPassThrough()
{
    Work& w = *work_;
    const uint32_t blockBytes = static_cast<uint32_t>(run_.channels) * kBlockFrames * 2;
    // Waits for room for a full block before reading, so that what is read can be written whole. A
    // block is 4096 bytes in stereo and 2048 in mono.
    while (WaitForOutputRoom(blockBytes)) {
        platform::kernel::WaitPoint();
        int got = 0;
        Input()->Read(blockBytes, &got, w.in);
        // -1 is the end of the input; 0 means that nothing came this time, and the loop tries
        // again.
        if (got <= 0) {
            if (got == -1)
                return;
            continue;
        }
        // A stereo frame takes 4 bytes, hence got / 4.
        if (run_.channels == 2)
            ApplyEffects(w.in, got / 4);
        Output()->Write(static_cast<uint32_t>(got), nullptr, w.in);
    }
}

void CAspuPcmFreqConverter::RunConverting()
{
    Work& w = *work_;
    const int channels = run_.channels;
    const int mode = mode_.load();
    // PrepareStart tried the rate pair on a separate resampler; the worker's own is set up here.
    w.resampler.Create(run_.inputRate, run_.outputRate);
    const uint32_t blockBytes = static_cast<uint32_t>(channels) * kBlockFrames * 2;
    const double ratio = double(run_.outputRate) / double(run_.inputRate);

    int carried = 0;      // converted frames waiting for the next output block
    int filled = 0;       // frames in the output block
    int64_t inputFrames = 0;
    int64_t outputFrames = 0;
    int64_t flushTarget = -1;  // once the input has ended: the frames the whole stream yields
    bool inputEnded = false;

    // Writes the gathered block, cut to what is left of flushTarget once that is known, so that
    // the padding silence does not lengthen the stream.
    auto emit = [&](int frames) -> bool {
        if (flushTarget >= 0)
            frames = static_cast<int>(std::min<int64_t>(frames, flushTarget - outputFrames));
        if (frames <= 0)
            return true;
        if (channels == 2)
            ApplyEffects(w.out, frames);
        Output()->Write(static_cast<uint32_t>(frames * channels * 2), nullptr, w.out);
        outputFrames += frames;
        return true;
    };

    while (WaitForOutputRoom(blockBytes)) {
        platform::kernel::WaitPoint();
        // Carried-over frames first.
        const int take = std::min(carried, kBlockFrames - filled);
        for (int i = 0; i < take; ++i)
            for (int c = 0; c < channels; ++c)
                w.out[(filled + i) * channels + c] = ToPcm16(w.carry[c][i]);
        // Moves the unused rest to the front; source and destination can overlap, hence memmove.
        for (int c = 0; c < channels; ++c)
            std::memmove(w.carry[c], w.carry[c] + take, sizeof(float) * static_cast<size_t>(carried - take));
        carried -= take;
        filled += take;
        // Room left in the block means that the carry is used up, so the new surplus below may
        // overwrite it. A carry of 1024 frames or more fills the block without reading input.
        if (filled < kBlockFrames) {
            int got = 0;
            if (!inputEnded) {
                Input()->Read(blockBytes, &got, w.in);
                if (got == -1) {
                    inputEnded = true;
                    got = 0;
                    // At a ratio of 2, 1000 input frames give ceil(1020 * 2) = 2040 output frames.
                    flushTarget = static_cast<int64_t>(std::ceil(double(inputFrames + kDelayFrames) * ratio));
                }
            }
            // What has been gathered reaches the target, so this last, possibly partial, block
            // ends the run.
            if (inputEnded && outputFrames + filled >= flushTarget) {
                emit(filled);
                return;
            }
            const int frames = got / (2 * channels);
            inputFrames += frames;
            // A short read is the stream's last: from here on only its delayed tail remains to come out.
            if (!inputEnded && static_cast<uint32_t>(got) < blockBytes) {
                inputEnded = true;
                flushTarget = static_cast<int64_t>(std::ceil(double(inputFrames + kDelayFrames) * ratio));
            }
            // The resampler is given full blocks, so a short one is filled up with silence. Once
            // the input has ended got is 0 and the whole block is silence, which drives out the
            // delayed tail.
            std::memset(reinterpret_cast<uint8_t*>(w.in) + got, 0, blockBytes - static_cast<uint32_t>(got));
            for (int i = 0; i < kBlockFrames; ++i)
                for (int c = 0; c < channels; ++c)
                    w.split[c][i] = static_cast<float>(w.in[i * channels + c]);
            int produced[2] = {0, 0};
            for (int c = 0; c < channels; ++c)
                w.resampler.Resample(w.split[c], w.converted[c], kMaxConverted, mode, c, kBlockFrames, &produced[c]);
            const int count = produced[0];
            // With 500 frames gathered and 1115 converted, 524 complete the block and 591 are
            // carried over.
            const int into = std::min(count, kBlockFrames - filled);
            for (int i = 0; i < into; ++i)
                for (int c = 0; c < channels; ++c)
                    w.out[(filled + i) * channels + c] = ToPcm16(w.converted[c][i]);
            for (int c = 0; c < channels; ++c)
                std::memcpy(w.carry[c], w.converted[c] + into, sizeof(float) * static_cast<size_t>(count - into));
            carried = count - into;
            filled += into;
        }
        if (filled == kBlockFrames) {
            emit(filled);
            filled = 0;
            // Covers a target that is met exactly by a full block.
            if (flushTarget >= 0 && outputFrames >= flushTarget)
                return;
        }
    }
}
