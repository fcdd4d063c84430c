/*
 * Spots sudden energy rises in a channel's look-ahead samples and turns them into block switching
 * decisions. DetectAttack compares segment energies, their spread and a prediction gain with
 * values kept from the previous frame in AttackDetector. Channel 0 goes first, because its mean
 * energy and rise wait in that state for the cross-check made during channel 1's call.
 * DecideWindowSequences then maps the flags to window sequences, and GroupShortWindows splits the
 * eight short spectra where neighbours differ most.
 */
#include "codecs/aac/encoder/attack_detector.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "codecs/aac/encoder/encoder_types.h"

namespace aacenc {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Hamming-windowed sinc with nine symmetric taps, scaled to sum to 1 so that a constant input
// passes unchanged.
void DesignLowPass(float* taps)
{
    float sum = 0;
    for (int n = -4; n <= 4; ++n) {
        float a = kPi * static_cast<float>(n) / 4.5f;
        float sinc = n == 0 ? 1.0f : std::sin(a) / a;
        float hamming = 0.54f - 0.46f * std::cos(2 * kPi * static_cast<float>(n + 4) / 8);
        taps[n + 4] = sinc * hamming;
        sum += taps[n + 4];
    }
    for (int k = 0; k < 9; ++k)
        taps[k] /= sum;
}

float Db(float v) { return 10.0f * std::log10(v); }

// Best match of z's first 160 samples with a stretch 40 to 160 samples later, as a gain in dB. It
// reads z up to index 319. A residue of 0.1 of the energy gives 10 dB, and 100 dB is the cap.
float PredictionGain(const float* z)
{
    float r0 = 0;
    for (int n = 0; n < 160; ++n)
        r0 += z[n] * z[n];
    if (r0 <= 1.0f)
        return 0;
    float bestC = 0, bestC2 = 0, bestE = 1;
    bool found = false;
    float firstC = 0, firstE = 0;
    auto tryLag = [&](int lag) {
        float c = 0, e = 0;
        for (int n = 0; n < 160; ++n) {
            c += z[n] * z[n + lag];
            e += z[n + lag] * z[n + lag];
        }
        if (lag == 40) {
            firstC = c;
            firstE = e;
        }
        // Compares c * c / e with the best so far by cross-multiplying, so a lag with zero energy
        // causes no division. Negative correlations are ignored.
        if (c > 0 && c * c * bestE > bestC2 * e) {
            bestC = c;
            bestC2 = c * c;
            bestE = e;
            found = true;
        }
    };
    for (int lag = 40; lag < 80; ++lag)
        tryLag(lag);
    for (int lag = 80; lag <= 160; lag += 2)
        tryLag(lag);
    if (!found) {
        bestC = firstC;
        bestE = firstE;
    }
    float x = bestE > 1.0f ? 1.0f - bestC * bestC / (bestE * r0) : 0.0f;
    return x > 1e-10f ? -Db(x) : 100.0f;
}

// Frames with an attack are left out, so the baseline they are judged against does not rise with
// them.
void UpdateSmoothedRatio(DetectorChannel& c, int attack)
{
    if (attack != kAttack)
        c.smoothedRatio = 0.75f * c.lastRatio + 0.25f * c.smoothedRatio;
}

}  // namespace

// Sets a mark only; the next DetectAttack call designs the filter and clears the state.
void ResetAttackDetector(AttackDetector& d)
{
    d.firstFrame = true;
}

static void InitialiseDetector(AttackDetector& d)
{
    DesignLowPass(d.taps);
    d.storedM = 0;
    d.pairRise = 0;
    d.analysedBlocks = 0;
    for (DetectorChannel& c : d.channel) {
        std::fill(std::begin(c.decimated), std::end(c.decimated), 0.0f);
        c.prevLastSegment = kQuietLevel;
        c.prevSpread = kQuietLevel;
        c.smoothedRatio = 0.1f;
        c.lastRatio = 0;
        c.predictionGains[0] = c.predictionGains[1] = 0;
        c.prevAttack = kNoAttack;
        c.rise = 0;
        c.threshold1 = 0;
    }
    d.firstFrame = false;
}

float DetectAttack(AttackDetector& d, const float* x, int ch, int channels, int rateClass, int sampleRate,
                   int* flags)
{
    if (d.firstFrame)
        InitialiseDetector(d);
    ++d.analysedBlocks;
    DetectorChannel& c = d.channel[ch];

    // Low-pass, decimate by 4 and form the high-pass residue.
    float y[1024];
    // The pointer starts four samples late so that the nine taps centre on x[576 + i]. The residue
    // below subtracts y[i] from that same sample, so the two offsets must change together.
    for (int i = 0; i < 1024; ++i) {
        const float* p = x + 580 + i;
        float s = 0;
        for (int k = 0; k < 9; ++k)
            s += d.taps[k] * p[-k];
        y[i] = s;
    }
    float z[384];
    std::copy(c.decimated, c.decimated + 128, z);
    for (int i = 0; i < 256; ++i)
        z[128 + i] = y[4 * i + 3];
    std::copy(z + 256, z + 384, c.decimated);
    const float hc = sampleRate == 32000 ? 0.994f : 0.99f;

    float e[8];
    float total = 0;
    for (int k = 0; k < 8; ++k) {
        float s = 0;
        for (int i = 128 * k; i < 128 * k + 128; ++i) {
            float r = x[576 + i] - hc * y[i];
            s += r * r;
        }
        total += s;
        e[k] = s / 128;
    }
    float E[9];
    // The last segment of the previous frame comes first, so a rise right at the frame border is
    // seen. It must be read before prevLastSegment is overwritten.
    E[0] = c.prevLastSegment;
    std::copy(e, e + 8, E + 1);
    c.prevLastSegment = e[7];

    float mean = 0;
    for (float v : E)
        mean += v;
    mean /= 9;
    float var = 0;
    for (float v : E)
        var += (mean - v) * (mean - v);
    const float spread = std::sqrt(var / 9);
    const float ratio = mean > 1.0f ? spread / mean : 0.1f;

    // Largest rise between neighbouring segments.
    float rise = e[0] - E[0], G = e[0], H = E[0];
    // G is the energy after the steepest step and H the lower of the two segments before it, so a
    // rise spread over two steps counts in full. Energies 1000, 3000, 9000 give G = 9000 and H =
    // 1000, about 9.5 dB.
    for (int k = 1; k < 8; ++k) {
        float dlt = e[k] - e[k - 1];
        if (dlt > rise) {
            rise = dlt;
            G = e[k];
            float twoBack = k == 1 ? E[0] : e[k - 2];
            H = e[k] - twoBack < dlt ? e[k - 1] : twoBack;
        }
    }
    H = std::max(H, kQuietLevel);
    const float B = std::max(0.0f, Db((G + 1) / H));

    const float P = PredictionGain(z);
    float r0 = 0;
    for (int n = 0; n < 160; ++n)
        r0 += z[n] * z[n];
    const float pAvg = 0.5f * (c.predictionGains[0] + c.predictionGains[1]);
    c.predictionGains[1] = c.predictionGains[0];
    c.predictionGains[0] = P;

    const float A = c.prevSpread > 1.0f ? Db((spread + 1) / c.prevSpread) : 0.0f;
    const float Q = total > 1.0f && r0 > 1.0f ? Db(4 * r0 / total) : 0.0f;
    const bool pair = channels == 2 && ch == 1;

    if (mean < kQuietLevel) {
        flags[ch] = kNoAttack;
        if (pair) {
            if (mean <= d.storedM)
                flags[1] = flags[0];
            else
                flags[0] = flags[1];
            // Channel 0's smoothed ratio is normally updated at the end of channel 1's call, which
            // this early return skips. If channel 0 was quiet too, it has already reset its ratio.
            if (d.storedM > kQuietLevel)
                UpdateSmoothedRatio(d.channel[0], flags[0]);
        }
        c.prevSpread = kQuietLevel;
        d.storedM = kQuietLevel;
        c.smoothedRatio = 0.1f;
        c.prevAttack = flags[ch];
        return P;
    }

    const float dV = ratio - c.smoothedRatio;
    // Strongly predictable signals get a lower limit: an average gain of 30 dB gives 0.9, and from
    // 70 dB on it stays at 0.5.
    const float lim = std::max(1.2f - 0.01f * pAvg, 0.5f);
    float t1, t2, margin;
    // Thresholds in dB grow with the prediction gain up to 20. In rate class 1, P = 11 gives t1 =
    // 8.5 and t2 = 10.5; with Q = 1 they drop to 7.7 and 9.5.
    if (rateClass == 1) {
        t1 = P <= 1 ? 7.5f : std::min(7.5f + 0.1f * (P - 1), 20.0f);
        t2 = P <= 1 ? 9.0f : std::min(9.0f + 0.15f * (P - 1), 20.0f);
        margin = 4.5f;
    } else {
        t1 = P <= 1 ? 6.0f : std::min(6.0f + 0.2f * (P - 1), 20.0f);
        t2 = P <= 1 ? 8.0f : std::min(8.0f + 0.25f * (P - 1), 20.0f);
        margin = 3.0f;
    }
    if (Q < 3) {
        t1 = std::max(t1 + 0.4f * (Q - 3), 5.0f);
        t2 = std::max(t2 + 0.5f * (Q - 3), 6.0f);
    }
    flags[ch] = (dV >= lim || A > t1 + margin || (A > t1 && B > t2)) ? kAttack : kNoAttack;
    c.rise = A;
    c.threshold1 = t1;

    if (pair) {
        DetectorChannel& c0 = d.channel[0];
        // When one channel is quiet, the louder one decides for both. In rate classes up to 0 an
        // attack spreads to a channel that nearly reached its own threshold or had an attack in
        // the last frame. In higher classes a lone, weak attack may be dropped first, and then
        // both flags are made equal.
        if (d.storedM <= kQuietLevel || mean <= kQuietLevel) {
            if (mean <= d.storedM)
                flags[1] = flags[0];
            else
                flags[0] = flags[1];
        } else if (rateClass <= 0) {
            if (flags[0] == kAttack && c.rise > c.threshold1 - 2)
                flags[1] = kAttack;
            if (flags[1] == kAttack && c0.rise > c0.threshold1 - 2)
                flags[0] = kAttack;
            if (c0.prevAttack == kAttack && flags[1] == kAttack)
                flags[0] = kAttack;
            if (c.prevAttack == kAttack && flags[0] == kAttack)
                flags[1] = kAttack;
        } else {
            if (c0.lastRatio < 1.0f && c.lastRatio < 1.0f) {
                if (flags[0] != kAttack && c.rise < c0.rise + 2)
                    flags[1] = kNoAttack;
                if (flags[1] != kAttack && c0.rise < c.rise + 2)
                    flags[0] = kNoAttack;
            }
            if (flags[0] == kAttack || flags[1] == kAttack)
                flags[0] = flags[1] = kAttack;
        }
    }
    d.pairRise = pair && d.channel[0].rise < A ? 1 : 0;
    c.lastRatio = ratio;
    if (pair) {
        for (int k = 0; k < 2; ++k) {
            UpdateSmoothedRatio(d.channel[k], flags[k]);
            d.channel[k].prevAttack = flags[k];
        }
    }
    c.prevSpread = std::max(spread, kQuietLevel);
    // Channel 1's call reads this as channel 0's mean.
    d.storedM = mean;
    return P;
}

// An attack outside a short run first yields a start window, and pendingShort guarantees a short
// block after it. Flags none, attack, none, none, none give only-long, start, short, stop,
// only-long. An attack in the frame that would be the stop gives another short block instead.
void DecideWindowSequences(WindowState* states, int channels, bool lowRateGroup, int* sequences)
{
    if (lowRateGroup && channels == 2 && states[0].attack != states[1].attack)
        states[0].attack = states[1].attack = kAttack;
    for (int ch = 0; ch < channels; ++ch) {
        WindowState& s = states[ch];
        int seq;
        if (s.attack == kAttack) {
            seq = s.pendingShort || s.inShort ? kEightShort : kLongStart;
            s.pendingShort = 1;
            s.inShort = 1;
        } else if (s.pendingShort) {
            seq = kEightShort;
            s.pendingShort = 0;
            s.inShort = 1;
        } else {
            seq = s.inShort ? kLongStop : kOnlyLong;
            s.inShort = 0;
        }
        sequences[ch] = seq;
    }
}

void GroupShortWindows(const float* spectrum, int maxSfb, const int* shortWidths, int rateClass,
                       int* groupCount, int* groupLengths)
{
    int coded = 0;
    for (int b = 0; b < maxSfb; ++b)
        coded += shortWidths[b];
    float energy[8];
    float diff[7];
    for (int k = 0; k < 8; ++k) {
        float s = 0;
        for (int i = 8; i < coded; ++i)
            s += spectrum[128 * k + i] * spectrum[128 * k + i];
        energy[k] = s > 1.0f ? Db(s) : 0.0f;
    }
    for (int k = 0; k < 7; ++k) {
        float s = 0;
        for (int i = 8; i < coded; ++i) {
            float t = std::fabs(spectrum[128 * k + i]) - std::fabs(spectrum[128 * (k + 1) + i]);
            s += t * t;
        }
        diff[k] = s > 1.0f ? Db(s) : 0.0f;
        // Change relative to the quieter neighbour. The floor of -99 stays above the search's
        // initial -100, so an unused border can be picked, while a used one, set to -101, cannot.
        diff[k] = std::max(diff[k] - std::min(energy[k], energy[k + 1]), -99.0f);
    }
    int bounds[4];
    int nb = 0;
    const int wanted = rateClass >= 1 ? 2 : 3;
    for (int n = 0; n < wanted; ++n) {
        float best = -100;
        int at = 0;
        for (int k = 0; k < 7; ++k) {
            if (diff[k] > best) {
                best = diff[k];
                at = k;
            }
        }
        // The third border is optional and needs a change above 3 dB.
        if (n == 2 && best <= 3.0f)
            break;
        bounds[nb++] = at + 1;
        diff[at] = -101;
    }
    std::sort(bounds, bounds + nb);
    bounds[nb++] = 8;
    int count = 0, start = 0;
    for (int i = 0; i < nb; ++i) {
        int len = bounds[i] - start;
        start = bounds[i];
        // Halves long groups until none exceeds three windows: borders 1 and 2 give lengths 1, 1,
        // 6, which become 1, 1, 3, 3.
        while (len > 3) {
            groupLengths[count++] = len / 2;
            len -= len / 2;
        }
        if (len > 0)
            groupLengths[count++] = len;
    }
    *groupCount = count;
}

}  // namespace aacenc
