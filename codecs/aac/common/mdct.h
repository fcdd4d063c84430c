// The standard's MDCT and IMDCT for a window of N samples (2048 or 256), computed through a
// DCT-IV of N/2 points that runs on an N/4-point complex FFT with pre- and post-rotation.
// An instance holds its own work buffer: one per user, not shared between threads.
#pragma once

#include <vector>

namespace codecs::aac {

class Mdct {
public:
    // n: window length, a power of two of at least 16.
    explicit Mdct(int n);

    int WindowLength() const { return n_; }

    // Forward transform of n windowed samples into n/2 coefficients:
    // X[k] = 2 * sum_n x[n] cos(2 pi / N (n + n0)(k + 1/2)), n0 = (N/2 + 1) / 2.
    void Forward(const float* samples, float* spectrum);

    // Inverse transform of n/2 coefficients into n samples, including the standard's 2/N:
    // x[n] = 2/N * sum_k X[k] cos(2 pi / N (n + n0)(k + 1/2)).
    void Inverse(const float* spectrum, float* samples);

    // Unnormalised DCT-IV of n/2 values in place: y[i] = sum_k x[k] cos(pi / M (i + 1/2)(k + 1/2)),
    // each result multiplied by scale.
    void DctIv(float* data, float scale);

private:
    void Fft(float* re, float* im) const;

    int n_;
    int m_;                     // coefficients: n/2
    int q_;                     // complex FFT points: n/4
    std::vector<float> rotCos_, rotSin_;    // pre-rotation exp(-i pi (4j+1) / (4M)), j < q
    std::vector<float> postCos_, postSin_;  // post-rotation exp(-i pi j / M), j < q
    std::vector<float> twCos_, twSin_;      // FFT twiddles exp(-2 pi i j / q), j < q/2
    std::vector<int> bitReverse_;
    std::vector<float> re_, im_, work_;
};

}  // namespace codecs::aac
