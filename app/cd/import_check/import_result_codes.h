// Result codes of the import checks.
#pragma once

#include <cstdint>

namespace cd_import {

enum ImportResultCode : int {
    kWaveAscendFailed = 0,  // leaving the "fmt " chunk failed
    kMp3General = 101,      // too short, unreadable wrapper or tag, no sync, bad header, not layer III, bit rate
    kMp3SamplingRate = 102,
    kMp3Mono = 103,
    kMp3TooLong = 104,
    kMp3CannotOpen = 105,
    kWaveNotPcm = 200,
    kWaveNotStereo = 201,
    kWaveNot16Bit = 202,
    kWaveSamplingRate = 203,
    kWaveNoChunks = 204,
    kWaveTooLong = 205,
    kWaveCannotOpen = 206,
};

// Check answers.
constexpr int kRejected = 0;
constexpr int kAccepted = 1;
constexpr int kMpegVersionRefused = 2;  // MP3 check only

// Playing times from this many seconds on are refused.
constexpr uint32_t kMaxPlayingSeconds = 6000;

}  // namespace cd_import
