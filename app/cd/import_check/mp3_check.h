// The MP3 import check: finds the first frame header behind a RIFF wrapper or an ID3v2 tag and accepts
// MPEG-1 (and, in the mode that allows it, MPEG-2) Layer III stereo audio at the accepted bit rates.
#pragma once

#include <cstdio>

#include "app/cd/import_check/convert_file_info.h"
#include "app/cd/import_check/import_result_codes.h"

namespace cd_import {

enum class Mp3Mode { kMpeg1Only, kMpeg1AndMpeg2 };

// kRejected with *code saying why, kAccepted with the audio facts in *info, or kMpegVersionRefused
// (the code stays kMp3General). `path` is a system path.
int CheckMp3File(const char* path, Mp3Mode mode, int* code, ConvertFileInfo* info);

// The same check over an open stream positioned anywhere; the stream stays open.
int CheckMp3Stream(FILE* file, Mp3Mode mode, int* code, ConvertFileInfo* info);

}  // namespace cd_import
