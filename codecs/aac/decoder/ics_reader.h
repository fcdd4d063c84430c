// Reading of the individual channel stream of a raw data block: window information, section
// data, scale factors, pulse and TNS data, spectral data, and the inverse quantisation into 1024
// scaled spectral coefficients.
#pragma once

#include "codecs/aac/decoder/channel_state.h"
#include "codecs/aac/decoder/decoding_tables.h"
#include "codecs/common/bit_reader.h"

namespace codecs::aac {

enum class IcsResult {
    kOk,
    kFailed,            // bad syntax or a value out of range
    kPulseInShortWindow,  // pulse data in an eight-short-window channel
};

// ics_info. Fails when max_sfb exceeds the band count of the window or a band table is missing.
bool ReadWindowInfo(BitReader& reader, int samplingIndex, WindowInfo* info);

// ms_mask_present and the ms_used flags into the left slot of a pair; fails on the reserved value 3.
bool ReadMsMask(BitReader& reader, ChannelSlot* left, int* msMaskPresent);

// One individual_channel_stream into slot->coef (cleared first). With a common window the slot's
// window information must already be set.
IcsResult ReadIndividualChannelStream(BitReader& reader, const DecodingTables& tables, int samplingIndex,
                                      bool commonWindow, ChannelSlot* slot);

}  // namespace codecs::aac
