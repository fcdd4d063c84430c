// Analysis filter bank (sine-windowed MDCT for the four window sequences) and the bandwidth
// limitation by rate class that follows it.
#pragma once

namespace aacenc {

// x: 2048 history samples; spectrum: 1024 lines, or eight short spectra of 128 lines.
void AnalysisFilterBank(const float* x, int windowSequence, float* spectrum);

struct BandLimitResult {
    int maxSfb;
    int highBand;
};

// Limits the coded bandwidth in place; tableBands is the rate's band count for the block length.
BandLimitResult LimitBandwidth(float* spectrum, int windowSequence, int channels, int rateClass, int sampleRate,
                               int tableBands);

}  // namespace aacenc
