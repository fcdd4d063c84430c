// The graphic equaliser's band filters and its gain steps.
#pragma once

#include <array>

namespace codecs {

// Band-pass sections y = 2 * (alpha * (u[n] - u[n-2]) + gamma * y[n-1] - beta * y[n-2]), centred at
// 50, 100, 200, 400, 800, 1600, 3200, 6400, 12800 and 15000 Hz at 44100 Hz.
struct EqualizerBandCoefficients {
    double alpha;
    double beta;
    double gamma;
};

inline constexpr std::array<EqualizerBandCoefficients, 10> kEqualizerBands = {{
    {0.00126888030646, 0.497462239387, 0.997436929675},
    {0.00253135298897, 0.494937294022, 0.994836312729},
    {0.00503733320982, 0.48992533358, 0.989523463563},
    {0.00997519245837, 0.480049615083, 0.978458494629},
    {0.0195679438406, 0.460864112319, 0.954629287196},
    {0.0377198146485, 0.424560370703, 0.900641192168},
    {0.0705515285519, 0.358896942896, 0.771165030513},
    {0.126219045115, 0.247561909771, 0.457722952224},
    {0.216277687519, 0.0674446249615, -0.141978945263},
    {0.244465435569, 0.0110691288627, -0.274213311716},
}};

// Index i gives 10 ^ ((12 - i) / 20) to five decimals: +12 dB at 0, unity at 12, -12 dB at 24.
inline constexpr int kEqualizerUnityGainIndex = 12;
inline constexpr std::array<double, 25> kEqualizerGains = {
    3.98107, 3.54813, 3.16228, 2.81838, 2.51189, 2.23872, 1.99526, 1.77828, 1.58489,
    1.41254, 1.25893, 1.12202, 1.0,     0.89125, 0.79433, 0.70795, 0.63096, 0.56234,
    0.50119, 0.44668, 0.39811, 0.35481, 0.31623, 0.28184, 0.25119,
};

}  // namespace codecs
