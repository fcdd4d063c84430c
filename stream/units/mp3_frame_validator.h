// Checks the MPEG frames of an MP3 import (each must have the configured version, layer and sampling
// rate) and passes them on unchanged, counting them. A bad frame stops the import.
#pragma once

#include <cstdint>
#include <memory>

#include "stream/engine/aspu_worker.h"

namespace mp3 {
class Mp3DecoderInterface;
}

class CAspuMp3FrameValidator : public CAspuWorkerUnit {
public:
    CAspuMp3FrameValidator();
    ~CAspuMp3FrameValidator() override;
    int Open() override;
    int Close() override;
    int Pause() override;
    int Resume() override;
    // 30000 rate, 30001 channels, 30003 version, 30004 layer; 30006 a 32-byte buffer for the content id,
    // 30007 an int for its length, 300010 an int for the frames passed on. -1 for MPEG-2 layer III at a
    // rate other than 16000, 22050 or 24000 Hz.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuMp3FrameValidator; }
    const char* ClassName() const override { return "CAspuMp3FrameValidator"; }

protected:
    int PrepareStart() override;
    void RunStream() override;

private:
    int rate_ = 44100;
    int outputRate_ = 44100;
    int channels_ = 2;
    int version_ = 1;
    int layer_ = 3;
    uint8_t* contentId_ = nullptr;
    int* contentIdLength_ = nullptr;
    int* frameCount_ = nullptr;
    bool decoderOpen_ = false;
    std::unique_ptr<mp3::Mp3DecoderInterface> codec_;  // made at the first open; its own, as other graphs decode at once
    std::unique_ptr<uint8_t[]> frame_;
};
