/*
 * Turns the first four bytes of an MPEG audio frame into its length in bytes: sync is checked
 * first, then the bit fields are split out and reserved values refused, and only then are the rate
 * tables read.
 */
#include "core/util/mpeg_audio_header.h"

#include "core/util/mpeg_audio_tables.h"

namespace zov {
namespace {

// Just above the longest frame the tables can give: layer II at 384 kbit/s and 32000 Hz makes
// 144000 * 384 / 32000 = 1728, plus 1 for padding.
constexpr int32_t kMaxFrameLength = 1730;

enum Layer { kLayerReserved = 0, kLayerIII = 1, kLayerII = 2, kLayerI = 3 };

struct HeaderFields {
    bool mpeg1;  // ID bit
    int layer;   // layer field
    int bitRateIndex;
    int samplingIndex;
    int padding;
};

HeaderFields ReadHeaderFields(const uint8_t h[4])
{
    return HeaderFields{
        (h[1] & 0x08) != 0,
        (h[1] >> 1) & 0x03,
        h[2] >> 4,
        (h[2] >> 2) & 0x03,
        (h[2] >> 1) & 0x01,
    };
}

int32_t FrameLength(const HeaderFields& f, int32_t kbps, int32_t fs)
{
    switch (f.layer) {
    case kLayerIII: return (f.mpeg1 ? 144000 : 72000) * kbps / fs + f.padding;
    case kLayerII: return 144000 * kbps / fs + f.padding;
    default: return (12000 * kbps / fs + f.padding) * 4;
    }
}

}  // namespace

bool ParseMpegAudioHeader(int32_t* version, const uint8_t header[4], int32_t* length)
{
    *length = -1;
    if (header[0] != 0xFF || (header[1] & 0xF0) != 0xF0)
        return false;
    const HeaderFields f = ReadHeaderFields(header);
    // These must go before the lookups: layer 0 would select row 3 and sampling index 3 a fourth
    // entry, both past the end of the tables.
    if (f.layer == kLayerReserved || f.samplingIndex == 3)
        return false;

    const int layerRow = 3 - f.layer;  // layer I, II, III
    const int32_t kbps = f.mpeg1 ? mpeg_audio::kMpeg1BitRates[layerRow][f.bitRateIndex]
                                 : mpeg_audio::kLsfBitRates[layerRow][f.bitRateIndex];
    const int32_t fs = f.mpeg1 ? mpeg_audio::kMpeg1SamplingRates[f.samplingIndex]
                               : mpeg_audio::kLsfSamplingRates[f.samplingIndex];
    if (f.layer == kLayerIII && *version == 0)
        *version = f.mpeg1 ? 1 : 2;
    // A free-format or forbidden bit rate gives no frame length, padding or not.
    *length = kbps == 0 ? 0 : FrameLength(f, kbps, fs);
    return *length > 0 && *length < kMaxFrameLength;
}

}  // namespace zov
