// Finds the sample rate and the "data" chunk of a RIFF WAVE file before an import starts.
#pragma once

#include "core/library/library_jobs.h"
#include "platform/mmio/mmio.h"

namespace zov {

// False when the file does not open, is no RIFF "WAVE" form, or lacks a whole 16-byte "fmt " chunk or a
// "data" chunk.
bool ProbeWaveFile(const char* path, WaveDataChunk* out);
// The same on an open RIFF reader positioned at its start.
bool ProbeWave(HMMIO file, WaveDataChunk* out);

// The WAVE converter reads 16-bit stereo PCM and is told nothing else of the format; it takes 32, 44.1
// and 48 kHz at every bit rate (other rates reach the encoder unconverted at some bit rates, and it
// refuses them once the job has started). 0 when the format converts, else the import check's code
// for the first field that does not (zov_result.h).
constexpr uint16_t kWavePcmTag = 1;
constexpr uint16_t kWaveChannels = 2;
constexpr uint16_t kWaveBits = 16;
HRESULT WaveFormatRefusal(const WaveDataChunk& data);

}  // namespace zov
