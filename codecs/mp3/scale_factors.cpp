/*
 * Unpacks scale factors from the bit stream, with field widths derived from scalefac_compress. The
 * MPEG-1 reader stores values directly and can leave groups from the previous granule in place.
 * The MPEG-2 reader first collects a flat list in transmission order, then resets the output and
 * distributes the list over long and short bands, along with the illegal intensity positions that
 * stereo processing compares against.
 */
#include "codecs/mp3/scale_factors.h"

#include "codecs/mp3/layer3_tables.h"

namespace mp3 {

void ReadScaleFactorsMpeg1(codecs::BitReader& br, const GranuleChannelInfo& g, const unsigned scfsi[4], int gr,
                           ScaleFactors* sf)
{
    const unsigned slen1 = kSlen[0][g.scalefac_compress & 15];
    const unsigned slen2 = kSlen[1][g.scalefac_compress & 15];
    if (g.ShortBlocks()) {
        int band = 0;
        // Eight long bands cover the lines below short band 3, where the short part takes over.
        if (g.mixed_block_flag) {
            for (; band < 8; ++band)
                sf->l[band] = static_cast<int>(br.Read(slen1));
            band = 3;
        }
        for (; band < 12; ++band) {
            const unsigned bits = band < 6 ? slen1 : slen2;
            for (int w = 0; w < 3; ++w)
                sf->s[w][band] = static_cast<int>(br.Read(bits));
        }
        // Band 12 has no transmitted factor; zero makes requantisation apply none, whatever the
        // structure held before.
        for (int w = 0; w < 3; ++w)
            sf->s[w][12] = 0;
        return;
    }
    // Long blocks: four band groups, each reusable from granule 0.
    static constexpr int kGroupStart[5] = {0, 6, 11, 16, 21};
    for (int group = 0; group < 4; ++group) {
        // A reused group takes no bits from the stream, so reading it anyway would misalign
        // everything after it.
        if (gr == 1 && scfsi[group])
            continue;
        const unsigned bits = group < 2 ? slen1 : slen2;
        for (int band = kGroupStart[group]; band < kGroupStart[group + 1]; ++band)
            sf->l[band] = static_cast<int>(br.Read(bits));
    }
    sf->l[21] = 0;
    sf->l[22] = 0;
}

void ReadScaleFactorsMpeg2(codecs::BitReader& br, GranuleChannelInfo* g, bool intensityRightChannel,
                           ScaleFactors* sf)
{
    unsigned slen[4] = {0, 0, 0, 0};
    int row = 0;
    // The ranges of this one number select the layout. For example 300 gives 300 >> 4 = 18, so
    // lengths 18 / 5 = 3 and 18 % 5 = 3, then 12 >> 2 = 3 and 300 & 3 = 0.
    const unsigned sc = g->scalefac_compress;
    g->preflag = 0;
    if (!intensityRightChannel) {
        if (sc < 400) {
            slen[0] = (sc >> 4) / 5;
            slen[1] = (sc >> 4) % 5;
            slen[2] = (sc & 15) >> 2;
            slen[3] = sc & 3;
            row = 0;
        } else if (sc < 500) {
            slen[0] = ((sc - 400) >> 2) / 5;
            slen[1] = ((sc - 400) >> 2) % 5;
            slen[2] = (sc - 400) & 3;
            row = 1;
        } else {
            slen[0] = (sc - 500) / 3;
            slen[1] = (sc - 500) % 3;
            row = 2;
            g->preflag = 1;
        }
    } else {
        // The lowest bit is dropped here because ProcessStereo uses it to choose the intensity
        // scale. For i = 100 the lengths are 2, 4 and 4.
        const unsigned i = sc >> 1;
        if (i < 180) {
            slen[0] = i / 36;
            slen[1] = (i % 36) / 6;
            slen[2] = (i % 36) % 6;
            row = 3;
        } else if (i < 244) {
            slen[0] = ((i - 180) & 63) >> 4;
            slen[1] = ((i - 180) & 15) >> 2;
            slen[2] = (i - 180) & 3;
            row = 4;
        } else {
            slen[0] = (i - 244) / 3;
            slen[1] = (i - 244) % 3;
            row = 5;
        }
    }
    // Table column: 0 for long, 1 for short and 2 for mixed blocks.
    const int kind = !g->ShortBlocks() ? 0 : (g->mixed_block_flag ? 2 : 1);

    // Values in transmission order with the illegal intensity position of each.
    int values[45] = {};
    int illegal[45] = {};
    int n = 0;
    for (int part = 0; part < 4; ++part) {
        const int count = kNrOfSfbBlock[row][kind][part];
        // The illegal position is the field's all-ones value, such as 7 for three bits.
        const int limit = (1 << slen[part]) - 1;
        for (int k = 0; k < count && n < 45; ++k, ++n) {
            values[n] = static_cast<int>(br.Read(slen[part]));
            illegal[n] = limit;
        }
    }

    *sf = ScaleFactors{};
    int v = 0;
    if (kind == 0) {
        for (int band = 0; band < 21; ++band, ++v) {
            sf->l[band] = values[v];
            sf->illegalL[band] = illegal[v];
        }
        return;
    }
    int firstShort = 0;
    if (kind == 2) {
        // Mixed blocks have six long bands here, against eight in MPEG-1, followed by nine short
        // bands of three windows: 33 values.
        for (int band = 0; band < 6; ++band, ++v) {
            sf->l[band] = values[v];
            sf->illegalL[band] = illegal[v];
        }
        firstShort = 3;
    }
    for (int band = firstShort; band < 12; ++band)
        for (int w = 0; w < 3; ++w, ++v) {
            sf->s[w][band] = values[v];
            sf->illegalS[w][band] = illegal[v];
        }
}

}  // namespace mp3
