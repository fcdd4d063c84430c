// Reordering of short-block lines and the alias-reduction butterflies.
#pragma once

#include "codecs/mp3/layer3_tables.h"
#include "codecs/mp3/layer3_types.h"

namespace mp3 {

// Short bands from window-major (as transmitted) to line-major with the windows interleaved;
// mixed blocks keep their first 36 lines.
void Reorder(const GranuleChannelInfo& g, const ScaleFactorBands& bands, GranuleLines& xr);

// cs[i] and ca[i] from the standard's eight Ci.
struct AliasCoefficients {
    double cs[8];
    double ca[8];
    AliasCoefficients();
};

void ReduceAliasing(const GranuleChannelInfo& g, const AliasCoefficients& c, GranuleLines& xr);

}  // namespace mp3
