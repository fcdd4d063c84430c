// C entry points of the MP3 decoder over its one process-wide instance. Not reentrant: one unit at
// a time, on that unit's thread, one stream between a start and its end.
#pragma once

#include <cstdint>

#include "asp_frame_list.h"

extern "C" {

// Resets the block size and the converter, sets two output channels and opens the decoder: 1, or
// 0 when its memory cannot be had.
int Mp3DecIfOpen();
void Mp3DecIfClose();

// Starts a stream; the PCM block of the list entry is channels x 2304 bytes for MPEG-1 (version 1)
// layer III and channels x 1152 otherwise. Below 0 on failure (decoder not open), else 1.
int Mp3DecIfStart(int version, int layer, int channels);
// As Mp3DecIfStart, the block size taken from the first frame the list entry sees.
int Mp3DecIfStartAuto(int channels);
// As Mp3DecIfStart with a sample-rate converter from inputRate to outputRate; -1 for a rate pair
// the converter does not offer.
int Mp3DecIfStartResampled(int version, int layer, int channels, int inputRate, int outputRate);
int Mp3DecIfEnd();

// Decodes the whole layer III frames of data[0..length) into pcm (pcmCapacity bytes) as 16-bit
// interleaved samples; *pcmLength receives the bytes written. 0 done, -1 refused (not whole valid
// frames, or the PCM would not fit), with *pcmLength 0.
int Mp3DecIfDecode(const uint8_t* data, int length, int16_t* pcm, int pcmCapacity, int* pcmLength);

// 1 with the version (1 or 2) and layer (1 to 4) when the two bytes carry the 12-bit sync word.
int Mp3DecIfParseHeader(const uint8_t* frame, int* version, int* layer);

// The list entry: frames of each input entry into PCM blocks of the output list. 0 done, 1 an
// entry was unfit or did not fit, 2 a list is too small; after 1 or 2 the output list's capacity
// and count are 0.
int Mp3DecIfDecodeList(const AspFrameList* in, AspFrameList* out);

}  // extern "C"
