// AAC Low Complexity encoder: interleaved 16-bit PCM in, one ADTS frame per 1024 samples per
// channel out, at a constant mean bit rate. One process-wide stream; not reentrant.
#pragma once

#include <cstdint>

#include "asp_frame_list.h"

// Configures a new stream and resets every layer: 1 when configured, 0 when refused.
// flags bit 0: threshold path above the lowest rate class; bit 1: look-ahead delay.
int AacEncoderStart(int32_t flags, int32_t bitRate, int32_t sampleRate, int32_t channels);

// Frame-list entry: one PCM block of channels x 2048 bytes in, one ADTS frame out per entry.
// 0 done, 1 error (out->count frames are good), 2 list too small.
int AacEncodeFrames(AspFrameList* in, AspFrameList* out);

// Encodes one block of 1024 x channels samples into frame; always 1.
int AacEncodeFrame(const int16_t* pcm, uint32_t bytes, uint8_t* frame, uint32_t* frameLength);
