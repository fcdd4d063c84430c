// Layer III side information: parsing and the validity test.
#pragma once

#include <cstdint>

#include "codecs/mp3/diagnostics.h"
#include "codecs/mp3/layer3_types.h"

namespace mp3 {

// Parses the header's side information bytes (header.SideInfoBytes() of them). mainDataBytes is the
// frame's own main data. False when the side information is unusable: a split block of type 0,
// a table_select of 4 or 14, or more part2_3 bits than the reservoir and the frame hold.
bool ReadSideInfo(const uint8_t* bytes, const FrameHeader& header, int mainDataBytes, SideInfo* si,
                  const Diagnostics& log);

}  // namespace mp3
