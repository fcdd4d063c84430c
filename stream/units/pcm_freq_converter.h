// The PCM rate converter of every chain that carries PCM: converts 16-bit PCM between the rate pairs the
// sample-rate converter offers (or passes equal rates unchanged) in blocks of 1024 frames, and applies
// the sound effects to stereo blocks while they are on. Each unit has its own converter state, so two
// graphs never disturb each other's conversion.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "codecs/effects/sound_effect_chain.h"
#include "codecs/mp3/mp3_resampler.h"
#include "stream/engine/aspu_worker.h"

class CAspuPcmFreqConverter : public CAspuWorkerUnit {
public:
    static constexpr int kBlockFrames = 1024;
    static constexpr int kMaxConverted = 3200;  // converted samples of one block, per channel

    CAspuPcmFreqConverter();
    ~CAspuPcmFreqConverter() override;

    // 16000 input rate, 16001 output rate, 16002 channels (2 unless the call carries it).
    int SetParam(int count, const int ids[], void* values[]) override;
    int SetEffects(const int* bands, int reverbPreset, int reverbLevel, int surroundFilter) override;
    int EnableEffects(int on) override;
    int End() override;
    int Pause() override;
    int Resume() override;
    int Type() const override { return kAspuPcmFreqConverter; }
    const char* ClassName() const override { return "CAspuPcmFreqConverter"; }

    // The conversion mode of a rate pair: 0 for equal rates, the converter's code of a supported pair,
    // -1 otherwise.
    static int ModeFor(int inputRate, int outputRate);
    // Float to 16 bits as the converter writes its samples: clamped, then +0.49 and truncated.
    static int16_t ToPcm16(float value);

protected:
    int PrepareStart() override;
    void RunStream() override;

private:
    struct Work;
    void RunPassThrough();
    void RunConverting();
    void ApplyEffects(int16_t* frames, int frameCount);

    struct Format {
        int inputRate = 44100;
        int outputRate = 44100;
        int channels = 2;
    };
    // SetParam sets the next run's format while the worker may still be finishing the last run (an End
    // does not wait for it); PrepareStart hands it over once the worker is parked.
    Format next_;
    Format run_;  // the worker's
    std::atomic<int> mode_{0};
    std::atomic<bool> drained_{false};
    std::mutex effectsLock_;  // effect settings change between blocks, never during one
    codecs::SoundEffectChain effects_;
    std::unique_ptr<Work> work_;  // the worker's buffers and converter state
};
