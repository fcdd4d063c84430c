/*
 * Reads one block of a file, from a start time up to an end time or length, and passes its bytes
 * on unchanged. PrepareStart takes the file's current position as the start of the block, so the
 * caller must have positioned it there, and turns the times into byte offsets through a time map
 * or by walking the frame headers. RunStream then copies until the limit or the end of the file.
 * Offsets, limit and running count are all measured from the start of the block. The file and the
 * map belong to the caller.
 */
#include "stream/units/zov_file_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "big_endian.h"
#include "platform/win32.h"
#include "stream/engine/asp_buffer.h"
#include "stream/units/mpeg_frame.h"

namespace {
constexpr AspuWorkerDetails kZovReaderDetails = {136, 145, 165, 181, 195, 486, 257, 261};
constexpr uint32_t kMapRates[6] = {48000, 44100, 32000, 24000, 22050, 16000};
constexpr uint32_t kMapHeaderBytes = 8;
constexpr uint32_t kMaxMapEntries = 1u << 20;  // ceiling when the map's length is not known
}  // namespace

// Sums the byte sizes of the map entries that lie wholly before the time. The map holds a rate
// index in byte 0, frames per entry at 2, the entry count at 4 and 16-bit sizes from 8 on, all
// big-endian. At 44100 Hz with 10 frames per entry, an entry spans about 232.2 ms, so 1000 ms
// gives index 4 and the first four sizes are added. A time inside the first entry or past the last
// gives 0.
int64_t MapTimeToByteOffset(const uint8_t* map, uint32_t mapBytes, uint32_t timeMs)
{
    if (mapBytes != 0 && mapBytes < kMapHeaderBytes)
        return 0;
    const uint8_t rateIndex = map[0];
    if (rateIndex > 5) {
        char line[48];
        std::snprintf(line, sizeof(line), "Error ATSM_AFS = %d\n", rateIndex);
        OutputDebugStringA(line);
        return 0;
    }
    const uint32_t framesPerEntry = be::Load16(map + 2);
    uint32_t entries = be::Load32(map + 4);
    if (framesPerEntry == 0)
        return 0;  // an entry of no frames spans no time
    // The count in the map is not taken at its word: a map of 108 bytes has room for 50 entries,
    // so no more are used and the sum stays inside it.
    entries = std::min(entries, mapBytes ? (mapBytes - kMapHeaderBytes) / 2 : kMaxMapEntries);
    const double entryMs = 1024000.0 / kMapRates[rateIndex] * framesPerEntry;
    const double quotient = timeMs / entryMs;
    if (quotient >= entries || quotient < 1.0)
        return 0;
    const uint32_t index = static_cast<uint32_t>(quotient);
    int64_t offset = 0;
    for (uint32_t i = 0; i < index; ++i)
        offset += be::Load16(map + kMapHeaderBytes + 2 * i);
    return offset;
}

CAspuZovFileReader::CAspuZovFileReader() : CAspuWorkerUnit(kZovReaderDetails, 100000) {}

CAspuZovFileReader::~CAspuZovFileReader() = default;

int CAspuZovFileReader::Open()
{
    // Forgets the previous file and map, so both have to be set again after every Open.
    file_ = nullptr;
    map_ = nullptr;
    mapBytes_ = 0;
    return CAspuWorkerUnit::Open();
}

int CAspuZovFileReader::OpenResources()
{
    buffer_.reset(new (std::nothrow) uint8_t[kReadBytes]);
    if (!buffer_) {
        OutputDebugStringA("CAspuZovFileReader::Open malloc Fail\n");
        ReportError(190, 208);
        return -1;
    }
    return 0;
}

void CAspuZovFileReader::CloseResources() { buffer_.reset(); }

int CAspuZovFileReader::SetParam(int count, const int ids[], void* values[])
{
    Trace("SetParam");
    for (int i = 0; i < count; ++i) {
        switch (ids[i]) {
        case 10000: file_ = static_cast<FILE*>(values[i]); break;
        case 10001: startMs_ = static_cast<uint32_t>(IntAt(values, i)); break;
        case 10002: endMs_ = static_cast<uint32_t>(IntAt(values, i)); break;
        case 10003: rate_ = static_cast<uint32_t>(IntAt(values, i)); break;
        case 10004: map_ = static_cast<const uint8_t*>(values[i]); break;
        case 10005: blockLength_ = static_cast<uint32_t>(IntAt(values, i)); break;
        case 10006: startOffset_ = IntAt(values, i); break;
        case 10007: frameKind_ = IntAt(values, i); break;
        case 10008: mapBytes_ = static_cast<uint32_t>(IntAt(values, i)); break;
        default: break;
        }
    }
    return 0;
}

// Steps from header to header until the frame that contains the time and returns that frame's
// offset. At 44100 Hz a frame of 1024 samples lasts about 23.2 ms, so 100 ms skips four frames. A
// read failure or bad header ends the walk with the offset reached so far.
int64_t CAspuZovFileReader::WalkFrames(uint32_t timeMs)
{
    OutputDebugStringA("Don't have a Audio Time Search Map\n");
    if (rate_ == 0)
        return 0;
    const double frameMs = (frameKind_ == 0 ? 1024000.0 : frameKind_ == 1 ? 1152000.0 : 576000.0) / rate_;
    int64_t offset = 0;
    if (std::fseek(file_, blockStart_, SEEK_SET) != 0)
        return 0;
    double running = 0;
    for (;;) {
        running += frameMs;
        if (timeMs < running)
            break;
        uint8_t h[6];
        if (std::fread(h, 1, 6, file_) != 6 || h[0] != 0xFF || (h[1] & 0xF0) != 0xF0)
            break;
        int length = 0;
        if (frameKind_ == 0) {
            // The ADTS frame length is 13 bits spread over three bytes: low bits 0 in h[3], 0x2E
            // in h[4] and 0x80 in h[5] give 368 + 4 = 372 bytes.
            length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
        } else {
            MpegFrameHeader f;
            length = ParseMpegFrameHeader(h, &f) ? f.frameLength : -1;
        }
        // A length of zero or less would keep the walk on the same spot or move it backwards.
        if (length <= 0)
            break;
        offset += length;
        if (std::fseek(file_, blockStart_ + static_cast<long>(offset), SEEK_SET) != 0)
            break;
    }
    std::fseek(file_, blockStart_, SEEK_SET);
    return offset;
}

int64_t CAspuZovFileReader::TimeToByteOffset(uint32_t timeMs)
{
    // Map entries are timed in frames of 1024 samples, so a map serves only frame kind 0; other
    // kinds then start at 0 without a walk.
    if (map_)
        return frameKind_ == 0 ? MapTimeToByteOffset(map_, mapBytes_, timeMs) : 0;
    return WalkFrames(timeMs);
}

int CAspuZovFileReader::PrepareStart()
{
    ended_.store(false);
    if (!file_)
        return -1;
    blockStart_ = std::ftell(file_);
    if (blockStart_ < 0)
        return -1;
    startOffset_ = TimeToByteOffset(startMs_);
    std::fseek(file_, blockStart_ + static_cast<long>(startOffset_), SEEK_SET);
    // -1 means no limit. The count begins at the start offset because the limit is measured from
    // the block's start: a block length of 100000 with a start at 30000 lets 70000 bytes through.
    // A block length takes precedence over an end time.
    limit_ = -1;
    counted_ = startOffset_;
    if (endMs_ != 0)
        limit_ = TimeToByteOffset(endMs_);
    if (blockLength_ != 0)
        limit_ = blockLength_;
    return 0;
}

int CAspuZovFileReader::End()
{
    const int result = CAspuWorkerUnit::End();
    // A worker still inside its read or its final seek would touch the stream after the player closed it.
    // The worker itself (ending its own stream through the graph) never waits for itself.
    HANDLE worker = WorkerThread();
    if (result == 0 && worker != nullptr && GetThreadId(worker) != GetCurrentThreadId())
        WaitUntilIdle(kWorkerSignalMs);
    return result;
}

int CAspuZovFileReader::Pause()
{
    if (state_.load() == kAspuStopped) {
        Trace("Pause");
        // Once stopped, success means the file part was read to its end; any other stop gives -1.
        return ended_.load() ? 0 : -1;
    }
    return CAspuWorkerUnit::Pause();
}

int CAspuZovFileReader::Resume()
{
    if (state_.load() == kAspuStopped) {
        Trace("Resume");
        return ended_.load() ? 0 : -1;
    }
    return CAspuWorkerUnit::Resume();
}

void CAspuZovFileReader::RunStream()
{
    while (Working()) {
        platform::kernel::WaitPoint();
        int free = 0;
        Output()->GetFreeSize(&free);
        if (free <= 0) {
            WaitForOutputRoom(1);
            continue;
        }
        // Never asks for more than the output has room for, so the write below needs no count of
        // what was taken.
        const size_t ask = std::min<size_t>(static_cast<size_t>(free), kReadBytes);
        size_t n = std::fread(buffer_.get(), 1, ask, file_);
        // A short read alone may just be the end of the file; only the error flag tells a failure
        // apart.
        if (std::ferror(file_)) {
            OutputDebugStringA("AspuZovFileReaderThreadFunc File Read Error\n");
            FailStream(288, 180, 292);
            return;
        }
        if (limit_ >= 0) {
            // With 5000 bytes left to the limit and 8192 read, 5000 are passed on and the short
            // count ends the stream below. If a read stops exactly at the limit, the next round is
            // cut to 0 and ends it.
            n = static_cast<size_t>(std::clamp<int64_t>(limit_ - counted_, 0, static_cast<int64_t>(n)));
            counted_ += static_cast<int64_t>(n);
        }
        if (n > 0)
            Output()->Write(static_cast<uint32_t>(n), nullptr, buffer_.get());
        if (n < ask) {
            MarkOutputEnd();
            // The file goes back to the block's start before the finish is announced, so that a
            // new start finds the right position and the worker no longer touches the file
            // afterwards.
            std::fseek(file_, blockStart_, SEEK_SET);
            ended_.store(true);
            FinishStream();
            return;
        }
    }
}
