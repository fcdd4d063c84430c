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

}  // namespace zov
