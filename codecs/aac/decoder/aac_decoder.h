// The AAC (MPEG-2 Low Complexity) decoder: ADTS frames or raw data blocks to 16-bit PCM, one
// frame of 1024 samples per channel at a time. The C entry points keep one process-wide
// instance; tests make their own.
#pragma once

#include <cstdint>
#include <memory>

#include "asp_frame_list.h"
#include "codecs/aac/common/tns_limits.h"
#include "codecs/aac/decoder/channel_state.h"
#include "codecs/aac/decoder/side_elements.h"
#include "codecs/common/bit_reader.h"

namespace codecs::aac {

class FilterBank;
struct DecodingTables;

// Error codes; once set, one stays until the next Init.
enum AacDecoderError : int {
    kAacNoError = 0,
    kAacErrorGeneral = 1,           // out of memory, element syntax, channel layout
    kAacErrorTooManyChannels = 2,   // more channel elements than the configured channel count
    kAacErrorFrameLength = 3,       // the frame did not end in its last byte
    kAacErrorSpectrumOverflow = 4,  // spectral data past 1024 lines
};

// What the decoded frames used, counted per channel and frame; tests read it to state what a
// stream covers.
struct AacToolCounts {
    uint32_t windowSequences[4] = {};  // by WindowSequence
    uint32_t kbdWindows = 0;
    uint32_t msBands = 0;
    uint32_t intensityBands = 0;
    // Intensity bands of pairs whose M/S mask is "all bands": they keep their direction, as
    // the standard's invert_intensity() says; some decoders invert them.
    uint32_t intensityBandsUnderFullMsMask = 0;
    uint32_t tnsFilters = 0;
    uint32_t pulseChannels = 0;
    uint32_t escapeBands = 0;
    uint32_t noiseBands = 0;
};

class AacDecoder {
public:
    static constexpr int kSlotCount = 9;     // 3 front, 2 side, 2 back, 1 LFE, 1 scratch
    static constexpr int kScratchSlot = 8;
    static constexpr uint32_t kMaxFramePcmBytes = 4096;

    using WarningHook = void (*)(void* context, const char* diagnostic);

    AacDecoder();
    ~AacDecoder();
    AacDecoder(const AacDecoder&) = delete;
    AacDecoder& operator=(const AacDecoder&) = delete;

    // 1 when prepared; 0 for a rate other than 48000, 44100, 32000, 24000, 22050 or 16000 Hz
    // (nothing changed) or when memory ran out.
    int Init(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t channels);
    int End();

    // The list entry: 0 done, 1 an entry failed, 2 list too small.
    int DecodeFrames(const AspFrameList* in, AspFrameList* out);

    // One ADTS frame or raw data block filling `length` bytes; writes at most pcmCapacity bytes.
    bool DecodeFrame(const uint8_t* frame, uint32_t length, uint8_t* pcm, uint32_t pcmCapacity, uint32_t* pcmLength);

    // PCM bytes one frame produces in the configured layout.
    uint32_t FramePcmBytes() const;

    int ErrorCode() const { return error_; }
    const AacToolCounts& ToolCounts() const { return toolCounts_; }
    uint32_t FramesDecoded() const { return framesDecoded_; }
    bool Alive() const { return state_ != nullptr; }
    void SetWarningHook(WarningHook hook, void* context)
    {
        warningHook_ = hook;
        warningContext_ = context;
    }

private:
    enum class Position { kFront, kSide, kBack, kLfe };
    struct State;
    struct MapSnapshot;
    static MapSnapshot TakeMapSnapshot(const State& s);
    static void RestoreMapSnapshot(const MapSnapshot& m, State* s);

    bool DecodeRawDataBlock(BitReader& reader);
    bool DecodeChannelElement(BitReader& reader, int elementId);
    void HandleProgramConfig(BitReader& reader);
    int EnterChannel(int elementId, int tag);
    int EnterAt(Position position, int elementId, int tag);
    void ClearChannelMap();
    bool CheckChannelLayout();
    void SaveChannelLayout();
    void ApplyJointStereo();
    void WriteOutput(uint8_t* pcm, uint32_t* pcmLength);
    void Fail(int code, const char* diagnostic);
    void CountTools(const ChannelSlot& slot, int msMaskPresent);

    std::unique_ptr<State> state_;
    std::unique_ptr<FilterBank> filterBank_;  // transform tables and work buffers, kept across runs
    uint32_t channels_ = 0;
    uint32_t bitsPerSample_ = 0;
    int samplingIndex_ = 0;
    Profile profile_ = Profile::LowComplexity;
    uint32_t framesDecoded_ = 0;
    int error_ = kAacNoError;
    AacToolCounts toolCounts_;
    WarningHook warningHook_ = nullptr;
    void* warningContext_ = nullptr;
};

}  // namespace codecs::aac
