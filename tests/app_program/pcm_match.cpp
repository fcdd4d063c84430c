// Judges decoded audio against the audio it was encoded from: both raw 16-bit little-endian stereo at one
// rate. The coder's delay is found as the lag (0 to 8192 frames) of best correlation over one second of
// the reference; at that lag, with the best gain, the signal-to-error ratio must reach the encoder's usual
// 8 dB, and the decoded audio (its delay included, as the encoder writes as many frames as it was given)
// must last as long as the reference, give or take two coder frames.
// Usage: pcm_match <reference> <decoded>; prints what it found; exit code 0 when both hold.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr size_t kMaxLag = 8192;
constexpr size_t kWindow = 44100;
constexpr size_t kWindowStart = 22050;
constexpr double kLeastSnrDb = 8.0;
constexpr size_t kLengthSlack = 2048;

// Mono frames (left + right) of a raw stereo file; empty when it cannot be read.
std::vector<double> ReadFrames(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> frames(bytes.size() / 4);
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto sample = [&](size_t at) {
            return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
        };
        frames[i] = static_cast<double>(sample(4 * i)) + sample(4 * i + 2);
    }
    return frames;
}

size_t BestLag(const std::vector<double>& reference, const std::vector<double>& decoded)
{
    size_t best = 0;
    double bestScore = -2;
    for (size_t lag = 0; lag <= kMaxLag && kWindowStart + kWindow + lag <= decoded.size(); ++lag) {
        double cross = 0, energy = 0;
        for (size_t i = kWindowStart; i < kWindowStart + kWindow; ++i) {
            cross += reference[i] * decoded[i + lag];
            energy += decoded[i + lag] * decoded[i + lag];
        }
        const double score = energy > 0 ? cross / std::sqrt(energy) : -1;
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pcm_match <reference> <decoded>\n");
        return 2;
    }
    const std::vector<double> reference = ReadFrames(argv[1]);
    const std::vector<double> decoded = ReadFrames(argv[2]);
    if (reference.size() < kWindowStart + kWindow || decoded.size() < kWindowStart + kWindow) {
        std::printf("too short: reference %zu frames, decoded %zu frames\n", reference.size(), decoded.size());
        return 1;
    }
    const size_t lag = BestLag(reference, decoded);
    double cross = 0, energy = 0;
    for (size_t i = 0; i < reference.size() && i + lag < decoded.size(); ++i) {
        cross += reference[i] * decoded[i + lag];
        energy += reference[i] * reference[i];
    }
    const double gain = energy > 0 ? cross / energy : 0;
    double signal = 0, error = 0;
    for (size_t i = 0; i < reference.size() && i + lag < decoded.size(); ++i) {
        const double x = gain * reference[i];
        signal += x * x;
        error += (x - decoded[i + lag]) * (x - decoded[i + lag]);
    }
    const double snr = 10 * std::log10((signal + 1e-9) / (error + 1e-9));
    const long length = static_cast<long>(decoded.size());
    const bool lasts = std::labs(length - static_cast<long>(reference.size())) <= static_cast<long>(kLengthSlack);
    std::printf("lag %zu frames, gain %.3f, %.1f dB, %ld of %zu frames\n", lag, gain, snr, length, reference.size());
    return snr >= kLeastSnrDb && lasts ? 0 : 1;
}
