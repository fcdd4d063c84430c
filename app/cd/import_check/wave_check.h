// The WAVE import check: a RIFF "WAVE" form with a 16-bit stereo PCM "fmt " chunk at 32, 44.1 or 48 kHz
// and a "data" chunk of under 6000 seconds.
#pragma once

#include "app/cd/import_check/convert_file_info.h"
#include "app/cd/import_check/import_result_codes.h"
#include "platform/mmio/mmio.h"

namespace cd_import {

// kRejected with *code saying why, or kAccepted with the audio facts in *info and *code untouched.
int CheckWaveFile(const char* path, int* code, ConvertFileInfo* info);

// The same check over an open RIFF reader (a file or a memory block); the reader stays open.
int CheckWaveReader(HMMIO mmio, int* code, ConvertFileInfo* info);

}  // namespace cd_import
