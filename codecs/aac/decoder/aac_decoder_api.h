// C entry points of the AAC decoder over its one process-wide instance. Not reentrant: one unit
// at a time, on that unit's thread.
#pragma once

#include <cstdint>

#include "asp_frame_list.h"

extern "C" {

// Start-up call of the AAC codec; keeps no state and answers 1.
int AacLibInit();

// Prepares the decoder for one stream: 48000, 44100, 32000, 24000, 22050 or 16000 Hz. 1 on
// success, 0 for another rate (nothing changed) or when memory ran out.
int AacDecoderInit(uint32_t sampleRate, uint32_t bitsPerSample, uint32_t channels);

// Releases the stream state; answers 1.
int AacDecoderEnd();

// Decodes in->count whole frames into the output entries of the same index: 0 done, 1 an entry
// was unfit or a frame failed (out->count frames decoded before it), 2 a list is too small.
int AacDecodeFrames(const AspFrameList* in, AspFrameList* out);

// Decodes one frame into pcm, which must hold 4096 bytes; 1 decoded, 0 failed.
int AacDecodeFrame(const uint8_t* frame, uint32_t length, uint8_t* pcm, uint32_t* pcmLength);

}  // extern "C"
