// Audio CD addresses: 75 sectors (frames) a second, 2352 bytes a sector (588 stereo 16-bit samples at
// 44100 Hz), and the 150-sector offset between a logical block address and its minute:second:frame form.
#pragma once

#include <cstdint>

namespace cd {

constexpr uint32_t kSectorBytes = 2352;
constexpr uint32_t kFramesPerSecond = 75;
constexpr uint32_t kSamplesPerSector = 588;
constexpr uint32_t kMsfOffset = 150;   // LBA 0 is 00:02:00

struct Msf {
    uint8_t m = 0;
    uint8_t s = 0;
    uint8_t f = 0;
};

// An absolute frame count (not an LBA) split into minutes, seconds and frames.
constexpr Msf FramesToMsf(uint32_t frames)
{
    return Msf{uint8_t(frames / (60 * kFramesPerSecond)), uint8_t(frames / kFramesPerSecond % 60),
               uint8_t(frames % kFramesPerSecond)};
}
constexpr uint32_t MsfToFrames(uint32_t m, uint32_t s, uint32_t f)
{
    return (m * 60 + s) * kFramesPerSecond + f;
}
constexpr Msf LbaToMsf(uint32_t lba) { return FramesToMsf(lba + kMsfOffset); }
// The LBA of an MSF address; addresses before 00:02:00 give negative values.
constexpr int64_t MsfToLba(uint32_t m, uint32_t s, uint32_t f)
{
    return int64_t(MsfToFrames(m, s, f)) - kMsfOffset;
}

}  // namespace cd
