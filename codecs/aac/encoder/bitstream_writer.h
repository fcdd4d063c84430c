// ADTS frame writer: header, single channel or channel pair element, fill elements, END and byte
// alignment; also the counting of each channel's element and ICS header bits for its budget.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/aac/encoder/encoder_types.h"

namespace codecs {
class BitWriter;
}

namespace aacenc {

struct BitAllocation;

int IcsInfoBits(const EncoderChannel& ch);

// Element and ICS header bits charged to one channel; for the first channel of a pair it also
// stores the second channel's share and copies commonWindow into it.
int ChannelHeaderBits(EncoderChannel* channels, int index);

// Writes one frame of the configured channels; returns its length in bytes (0 when the buffer
// was too small) and updates the reservoir fill.
size_t WriteFrame(uint8_t* buffer, size_t capacity, int fillBits, EncoderChannel* channels, int channelCount,
                  const EncoderConfig& config, BitAllocation& allocation);

// Pieces of the frame, exposed for tests.
void WriteScaleFactorGrouping(codecs::BitWriter& w, const EncoderChannel& ch);
void WriteSectionData(codecs::BitWriter& w, const EncoderChannel& ch);
// Writes fill elements for f fill bits; returns m, the part of the 6-bit slack not written.
int WriteFillElements(codecs::BitWriter& w, int fillBits);

}  // namespace aacenc
