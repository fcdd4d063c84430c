// Encodes 16-bit PCM to AAC (ADTS frames) in batches of 64 blocks of 1024 samples a channel. The last
// batch is padded with two blocks of silence so that the encoder's delay is flushed; their frames are
// dropped. Pause and Resume leave the encoding running.
#pragma once

#include <cstdint>
#include <memory>

#include "asp_frame_list.h"
#include "stream/engine/aspu_worker.h"

class CAspuZovEncoder : public CAspuWorkerUnit {
public:
    static constexpr uint32_t kBatchBlocks = 64;
    static constexpr uint32_t kFlushBlocks = 2;

    CAspuZovEncoder();
    ~CAspuZovEncoder() override;
    int Open() override;
    int Pause() override;
    int Resume() override;
    // 25000 rate, 25002 channels, 25005 coder flags, 25006 bit rate; 25007 a 32-byte buffer for the
    // content id, 25008 an int for its length, 25011 an int for the frames written.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuZovEncoder; }
    const char* ClassName() const override { return "CAspuZovEncoder"; }

protected:
    int PrepareStart() override;
    void RunStream() override;

private:
    int rate_ = 44100;
    int channels_ = 2;
    int flags_ = 1;
    int bitRate_ = 128000;
    uint8_t* contentId_ = nullptr;
    int* contentIdLength_ = nullptr;
    int* frameCount_ = nullptr;
    std::unique_ptr<AspFrameListBuffer> in_;
    std::unique_ptr<AspFrameListBuffer> out_;
};

// A new content id: a GUID in the first 16 bytes, 16 zero bytes after it.
void MakeContentId(uint8_t id[32]);
