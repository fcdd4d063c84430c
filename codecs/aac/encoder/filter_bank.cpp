/*
 * Windows 2048 samples with sine slopes and transforms them with one 2048-point MDCT or eight
 * 256-point ones. Start and stop blocks have a long slope on one side and a short slope between
 * flat parts on the other, so that they join the slopes of the blocks next to them.
 */
#include "codecs/aac/encoder/filter_bank.h"

#include <algorithm>

#include "codecs/aac/common/mdct.h"
#include "codecs/aac/common/windows.h"
#include "codecs/aac/encoder/encoder_types.h"

namespace aacenc {
namespace {

struct Transforms {
    codecs::aac::Mdct longMdct{2048};
    codecs::aac::Mdct shortMdct{256};
};

// One transform pair for the one encoder the process runs.
Transforms& Shared()
{
    static Transforms t;
    return t;
}

}  // namespace

void AnalysisFilterBank(const float* x, int windowSequence, float* spectrum)
{
    const float* wl = codecs::aac::LongWindow(codecs::aac::kSineWindow);   // rising half, 1024
    const float* ws = codecs::aac::ShortWindow(codecs::aac::kSineWindow);  // rising half, 128
    float z[2048];
    Transforms& t = Shared();
    if (windowSequence == kEightShort) {
        for (int j = 0; j < 8; ++j) {
            // Block j starts at 448 + 128j, so neighbours overlap by half; the last covers samples
            // 1344 to 1599.
            const float* in = x + 448 + 128 * j;
            for (int n = 0; n < 128; ++n) {
                z[n] = in[n] * ws[n];
                z[255 - n] = in[255 - n] * ws[n];
            }
            t.shortMdct.Forward(z, spectrum + 128 * j);
        }
        return;
    }
    if (windowSequence == kLongStop) {
        // The rise is zero up to sample 447, a short slope up to 575, then flat at one: the mirror
        // image of a start block's fall.
        std::fill(z, z + 448, 0.0f);
        for (int n = 0; n < 128; ++n)
            z[448 + n] = x[448 + n] * ws[n];
        std::copy(x + 576, x + 1024, z + 576);
    } else {
        for (int n = 0; n < 1024; ++n)
            z[n] = x[n] * wl[n];
    }
    if (windowSequence == kLongStart) {
        std::copy(x + 1024, x + 1472, z + 1024);
        for (int n = 0; n < 128; ++n)
            z[1472 + n] = x[1472 + n] * ws[127 - n];
        std::fill(z + 1600, z + 2048, 0.0f);
    } else {
        for (int n = 0; n < 1024; ++n)
            z[1024 + n] = x[1024 + n] * wl[1023 - n];
    }
    t.longMdct.Forward(z, spectrum);
}

}  // namespace aacenc
