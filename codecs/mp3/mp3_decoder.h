// The layer III decoding library: life cycle, decoding of a buffer of whole frames, the main-data
// bit reservoir and the order in which granules and channels pass through the stages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "codecs/mp3/diagnostics.h"
#include "codecs/mp3/layer3_types.h"

namespace mp3 {

class HuffmanDecoder;
class HybridFilter;
class PolyphaseSynthesis;
struct AliasCoefficients;
struct SynthesisHistory;
using OverlapMemory = std::array<std::array<double, kLinesPerSubband>, kSubbands>;

class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Builds the tables; false (and nothing kept) when memory cannot be had.
    bool Open();
    void Close();
    bool IsOpen() const { return synthesis_ != nullptr; }

    // A stream begins and ends: both clear the reservoir, the overlap memory and the synthesis
    // history, so nothing of one stream sounds in the next.
    void Start();
    void End();
    bool IsStarted() const { return started_; }

    // Decodes every frame of data[0..size) and appends its PCM (interleaved 16-bit) to pcm, which
    // holds pcmCapacity samples. Returns 0 with *samples written, or -1 with *samples 0 when the
    // buffer is not a sequence of whole valid layer III frames, its PCM would not fit, or the
    // decoder is not started. Frames whose main data is missing yield no samples.
    int DecodeFrames(const uint8_t* data, size_t size, int16_t* pcm, size_t pcmCapacity, size_t* samples);

    void SetDiagnostics(const Diagnostics& log) { log_ = log; }

private:
    struct Reservoir;

    size_t DecodeFrame(const uint8_t* frame, int16_t* pcm);
    void ResetStreamState();

    Diagnostics log_;
    bool started_ = false;
    std::unique_ptr<HuffmanDecoder> huffman_;
    std::unique_ptr<HybridFilter> hybrid_;
    std::unique_ptr<PolyphaseSynthesis> synthesis_;
    std::unique_ptr<AliasCoefficients> alias_;
    std::unique_ptr<Reservoir> reservoir_;
    std::unique_ptr<SynthesisHistory[]> history_;
    std::unique_ptr<OverlapMemory[]> overlap_;
    ScaleFactors scaleFactors_[kMaxChannels];
};

}  // namespace mp3
