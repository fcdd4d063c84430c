// Reads the frames of one audio block of an own-format content file (ADTS AAC or MPEG audio frames) from a
// C stream positioned at the block's first byte and writes them unchanged to its output, from a start time
// to an end time or the block's end. Times become byte offsets through the track's time search map, or by
// walking the frame headers when there is none.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "stream/engine/aspu_worker.h"

// The time search map block: sampling-frequency index, frames per entry, entry count, then the byte
// size of each entry's frames (big-endian). `mapBytes` bounds what is read of it (0: unknown, then only
// the header's count is trusted up to a ceiling).
int64_t MapTimeToByteOffset(const uint8_t* map, uint32_t mapBytes, uint32_t timeMs);

class CAspuZovFileReader : public CAspuWorkerUnit {
public:
    static constexpr uint32_t kReadBytes = 100000;

    CAspuZovFileReader();
    ~CAspuZovFileReader() override;
    int Open() override;
    // Returns once the worker has left the stream: the C stream is the player's, which closes it next.
    int End() override;
    int Pause() override;
    int Resume() override;
    // 10000 FILE*, 10001 start ms, 10002 end ms, 10003 rate without a map, 10004 the map, 10005 block
    // length, 10006 start offset, 10007 frame kind (0 ADTS, 1 MPEG-1 layer III, else MPEG-2 layer III),
    // 10008 the map's length in bytes.
    int SetParam(int count, const int ids[], void* values[]) override;
    int Type() const override { return kAspuZovFileReader; }
    const char* ClassName() const override { return "CAspuZovFileReader"; }

    // The byte offset of a time from the block start, by the map or by walking the frames.
    int64_t TimeToByteOffset(uint32_t timeMs);

protected:
    int OpenResources() override;
    void CloseResources() override;
    int PrepareStart() override;
    void RunStream() override;

private:
    int64_t WalkFrames(uint32_t timeMs);

    FILE* file_ = nullptr;
    uint32_t startMs_ = 0;
    uint32_t endMs_ = 0;
    uint32_t rate_ = 44100;
    const uint8_t* map_ = nullptr;
    uint32_t mapBytes_ = 0;
    uint32_t blockLength_ = 0;
    int frameKind_ = 0;
    long blockStart_ = 0;
    int64_t startOffset_ = 0;
    int64_t limit_ = -1;  // bytes of the block to deliver, -1 to the end of the file
    int64_t counted_ = 0;
    std::atomic<bool> ended_{false};
    std::unique_ptr<uint8_t[]> buffer_;
};
