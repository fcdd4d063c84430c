// Coefficient sets of the surround filter cascade. Each section computes
// y[n] = p * u[n] + q * u[n-1] + r * y[n-1]; sections 3 and 4 share one triple.
// Set 0 silences the cascade (surround off), set 1 bypasses sections 3 and 4, set 3 the low-pass.
#pragma once

#include <array>

namespace codecs {

struct SurroundSection {
    double p;
    double q;
    double r;
};

struct SurroundCoefficientSet {
    SurroundSection first;
    SurroundSection second;
    SurroundSection middle;  // sections 3 and 4
    SurroundSection last;
};

inline constexpr std::array<SurroundCoefficientSet, 4> kSurroundCoefficientSets = {{
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {{-0.9872437, 1, 0.9872437}, {-0.546875, 1, 0.546875}, {1, 0, 0}, {0.4273681, 0.4273681, 0.14526}},
    {{-0.9872437, 1, 0.9872437}, {-0.546875, 1, 0.546875}, {-0.9445801, 1, 0.9445801},
     {0.4273681, 0.4273681, 0.14526}},
    {{-0.9872437, 1, 0.9872437}, {-0.546875, 1, 0.546875}, {-0.9445801, 1, 0.9445801}, {1, 0, 0}},
}};

}  // namespace codecs
