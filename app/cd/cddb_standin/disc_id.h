// The CDDB1 disc id of a table of contents, and the control's TOC text: the frame address of each track's
// start and then of the lead-out (150 frames of lead-in included), in decimal, separated by blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/cd/cddb/cd_audio_device.h"

namespace cddb_standin {

constexpr uint32_t kFramesPerSecond = 75;  // CD frames (sectors) per second of audio
constexpr size_t kMaxTracks = 99;

// (sum of the digit sums of each start's seconds) mod 255 in the top byte, the playing seconds from the
// first track to the lead-out in the middle 16 bits, the track count in the low byte.
uint32_t CddbDiscId(const cddb::DiscToc& toc);

std::u16string TocText(const cddb::DiscToc& toc);
// Nothing for a text that is not 1 to 99 rising addresses followed by a larger lead-out.
std::optional<cddb::DiscToc> ParseTocText(std::u16string_view text);

}  // namespace cddb_standin
