// Discs for the simulated CD drive, made by tests: a raw image of deterministic noise (every sample
// differs, so an overlap matches at one place only), a cue sheet and optional CD-TEXT packs.
#pragma once

#include "platform/cdrom/sim_cd_drive.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct SimTrackSpec {
    uint32_t sectors = 750;
    bool data = false;
    bool preEmphasis = false;
    int session = 1;
    uint32_t gapBefore = 0;   // sectors of silence before the track (a session gap)
};

// The sample bytes the generator puts at absolute byte `offset` of the image (audio tracks).
void FillNoise(uint64_t offset, uint8_t* out, size_t size);

// Fills `size` bytes of audio sectors at absolute byte `offset` of the image.
using SimAudioFill = std::function<void(uint64_t offset, uint8_t* out, size_t size)>;

// Writes disc.bin and disc.cue (and disc.cdt when `cdText` is not empty) into `folder` and answers
// drive settings pointing at them. Audio sectors hold `audio`'s bytes (noise by default).
cdrom::SimCdSettings WriteSimDisc(const std::filesystem::path& folder, const std::vector<SimTrackSpec>& tracks,
                                  const std::vector<uint8_t>& cdText = {}, const SimAudioFill& audio = FillNoise);

// CD-TEXT packs of one block: `titles` and `performers` hold the disc's text first, then each track's.
struct CdTextBlock {
    int block = 0;
    bool doubleByte = false;
    std::vector<std::string> titles;
    std::vector<std::string> performers;   // may be empty: no performer packs
};
std::vector<uint8_t> BuildCdTextPacks(const std::vector<CdTextBlock>& blocks);

}  // namespace test_support
