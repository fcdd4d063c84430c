// Records shared by the stages of the layer III decoder: the frame header, the side information
// and the scale factors of one granule and channel.
#pragma once

#include <array>
#include <cstdint>

namespace mp3 {

constexpr int kLinesPerGranule = 576;
constexpr int kSubbands = 32;
constexpr int kLinesPerSubband = 18;
constexpr int kMaxChannels = 2;

using GranuleLines = std::array<double, kLinesPerGranule>;
using QuantisedLines = std::array<int, kLinesPerGranule>;

enum ChannelMode { kStereo = 0, kJointStereo = 1, kDualChannel = 2, kSingleChannel = 3 };

struct FrameHeader {
    bool mpeg1 = true;      // ID bit: MPEG-1, else MPEG-2 lower sampling frequencies
    int layer = 3;          // 1..3, 4 for the reserved code
    bool crc = false;       // a 16-bit CRC word follows the header
    int bitrateIndex = 0;
    int frequencyIndex = 0;
    int padding = 0;
    int mode = kStereo;
    int modeExtension = 0;
    int channels = 2;

    int Granules() const { return mpeg1 ? 2 : 1; }
    int SideInfoBytes() const { return mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17); }
    bool MidSide() const { return mode == kJointStereo && (modeExtension & 2); }
    bool Intensity() const { return mode == kJointStereo && (modeExtension & 1); }
};

struct GranuleChannelInfo {
    unsigned part2_3_length = 0;
    unsigned big_values = 0;
    unsigned global_gain = 0;
    unsigned scalefac_compress = 0;
    unsigned window_switching_flag = 0;
    unsigned block_type = 0;
    unsigned mixed_block_flag = 0;
    unsigned table_select[3] = {0, 0, 0};
    unsigned subblock_gain[3] = {0, 0, 0};
    unsigned region0_count = 0;
    unsigned region1_count = 0;
    unsigned preflag = 0;
    unsigned scalefac_scale = 0;
    unsigned count1table_select = 0;

    bool ShortBlocks() const { return window_switching_flag && block_type == 2; }
    bool MixedBlocks() const { return ShortBlocks() && mixed_block_flag; }
};

struct SideInfo {
    unsigned main_data_begin = 0;
    unsigned scfsi[kMaxChannels][4] = {};
    GranuleChannelInfo gr[2][kMaxChannels];
};

// Scale factors of one granule and channel. For MPEG-2 the illegal intensity positions (the
// largest value each band's slen could code) are kept beside them.
struct ScaleFactors {
    int l[23] = {};
    int s[3][13] = {};
    int illegalL[23] = {};
    int illegalS[3][13] = {};
};

}  // namespace mp3
