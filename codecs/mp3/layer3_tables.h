// Fixed tables of MPEG audio layer III (ISO/IEC 11172-3 and 13818-3): bit rates, sampling
// frequencies, scale-factor band boundaries, scale-factor lengths, the MPEG-2 partition table and
// the preemphasis table.
#pragma once

#include <cstdint>

namespace mp3 {

// Bit rate in kbit/s of layer III by MPEG-1 (true) or MPEG-2, and bit-rate index 0..15 (0 = free
// format, 15 = forbidden: both 0 here).
int Layer3BitrateKbps(bool mpeg1, int index);

// Sampling frequency in Hz by MPEG-1 or MPEG-2 and frequency index 0..2 (3 is reserved: 0).
int SamplingFrequencyHz(bool mpeg1, int index);

// Scale-factor band boundaries of one sampling frequency: long bands 0..21 (23 boundaries ending at
// 576) and short bands 0..12 (14 boundaries ending at 192, lines per window).
struct ScaleFactorBands {
    uint16_t longBounds[23];
    uint16_t shortBounds[14];
};

// Index 0..2 = 44100, 48000, 32000 Hz (MPEG-1); 3..5 = 22050, 24000, 16000 Hz (MPEG-2).
const ScaleFactorBands& BandsFor(bool mpeg1, int frequencyIndex);

// MPEG-1 slen1 and slen2 by scalefac_compress.
extern const uint8_t kSlen[2][16];

// MPEG-2 nr_of_sfb_block: [partition row 0..5][block kind: 0 long, 1 short, 2 mixed][partition].
extern const uint8_t kNrOfSfbBlock[6][3][4];

// pretab, the preemphasis added to long scale factors when preflag is set.
extern const uint8_t kPretab[22];

}  // namespace mp3
