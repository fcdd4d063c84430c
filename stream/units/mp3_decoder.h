// Decodes the MPEG frames of its input (as the MP3 file reader writes them) to 16-bit PCM in batches of
// up to 64 frames with a decoder of its own (other graphs decode MPEG audio at the same time).
#pragma once

#include <cstdint>
#include <memory>

#include "stream/engine/aspu_worker.h"

namespace mp3 {
class Mp3DecoderInterface;
}

class CAspuMp3Decoder : public CAspuWorkerUnit {
public:
    static constexpr int kBatchFrames = 64;
    static constexpr uint32_t kPcmBytes = 294912;

    CAspuMp3Decoder();
    ~CAspuMp3Decoder() override;
    int Open() override;
    int Close() override;
    int Pause() override;
    int Resume() override;
    // 13001 version, 13002 layer, 13004 channels.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuMp3Decoder; }
    const char* ClassName() const override { return "CAspuMp3Decoder"; }

protected:
    int PrepareStart() override;
    void RunStream() override;

private:
    int version_ = 1;
    int layer_ = 3;
    int channels_ = 2;
    bool decoderOpen_ = false;
    std::unique_ptr<mp3::Mp3DecoderInterface> codec_;  // made at the first open
    std::unique_ptr<uint8_t[]> frames_;
    std::unique_ptr<int16_t[]> pcm_;
};


