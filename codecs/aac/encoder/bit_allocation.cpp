/*
 * Shares the mean frame bits between channels and lets a reservoir absorb the variation. After
 * StartBitAllocation and DeriveAllocationConstants, each frame calls ChannelBitBudget per channel,
 * then ReturnUnspentBits, then AccountAlignment once the frame is written. All of them move the
 * same fill value, so the order matters.
 */
#include "codecs/aac/encoder/bit_allocation.h"

#include <algorithm>

#include "codecs/aac/encoder/encoder_types.h"

namespace aacenc {

void StartBitAllocation(BitAllocation& a, float bitRate, int sampleRate, int channels, int crcOn)
{
    a = BitAllocation{};
    a.bitRate = bitRate;
    a.channels = channels;
    // For 128000 bit/s at 44100 Hz in stereo this gives 2972 bits, a maximum fill of 9316, and
    // 1484 bits per channel with 1 left over. The 3 bits taken off are the size of the end marker.
    a.meanFrameBits = static_cast<int>(bitRate * 1024.0f / static_cast<float>(sampleRate) + 0.5f);
    a.maxFill = 6144 * channels - a.meanFrameBits;
    a.channelBits = (a.meanFrameBits - 3) / channels;
    a.channelRemainder = (a.meanFrameBits - 3) % channels;
    const int header = crcOn ? 72 : 56;
    a.headerBits = header / channels;
    a.headerRemainder = header % channels;
}

void DeriveAllocationConstants(BitAllocation& a)
{
    const float c = a.bitRate / 64000.0f;
    const float ch = static_cast<float>(a.channels);
    // The same stream gets a target of 9188, with marks at 7350, 4594 and 1378.
    a.target = std::min(a.maxFill, static_cast<int>(c * static_cast<float>(a.maxFill) / ch) -
                                       static_cast<int>(a.bitRate / 1000.0f));
    a.r80 = static_cast<int>(0.8f * static_cast<float>(a.target));
    a.r50 = static_cast<int>(0.5f * static_cast<float>(a.target));
    a.r15 = static_cast<int>(0.15f * static_cast<float>(a.target));
    a.shortMany = std::min(static_cast<int>(650 * c / ch + 100), 650);
    a.shortFour = std::min(static_cast<int>(550 * c / ch + 100), 550);
    a.shortFew = std::min(static_cast<int>(400 * c / ch + 100), 400);
    a.longDrawLimit = static_cast<int>(140 * c / ch);
    a.baseReduction = static_cast<int>(-50 * c / ch);
    a.carryLimit = static_cast<int>(100 * c);
    a.derived = true;
}

static int ShortAllowance(const BitAllocation& a, int groupCount)
{
    if (groupCount > 4)
        return a.shortMany;
    if (groupCount == 4)
        return a.shortFour;
    return a.shortFew;
}

int ChannelBitBudget(BitAllocation& a, int windowSequence, int groupCount, float splitFactor, int headerBits,
                     int channel)
{
    const int n = a.channels;
    // Rises by one channel share per call up to the target, so the wanted fill grows gradually
    // after the start.
    a.accumulator = std::min(a.accumulator + a.channelBits, a.target);
    a.carried = std::min(a.carried, a.carryLimit);
    const int L = a.fill, A = a.accumulator;
    const bool isShort = windowSequence == kEightShort;
    int extra;
    if (L > A || a.regime == 1) {
        // The regime holds for the remaining channel of the frame and is cleared after the last
        // one, so a pair does not switch policy midway.
        a.regime = 1;
        if (isShort) {
            extra = ShortAllowance(a, groupCount);
        } else {
            extra = a.carried / n + (L > A ? L - A : 0);
            extra = std::min(extra, a.longDrawLimit);
        }
    } else if (isShort) {
        extra = L > a.r15 ? (L - a.r15) / (6 * n) + a.r15 / (2 * n) : L / (2 * n);
        extra = std::min(extra, ShortAllowance(a, groupCount));
    } else if (windowSequence == kLongStop) {
        extra = a.baseReduction;
    } else {
        const int D = (A - L) / n;
        if (D < a.longDrawLimit || a.regime == 2) {
            a.regime = 2;
            extra = a.carried / n + (D < a.longDrawLimit ? a.longDrawLimit - D : 0);
            extra = std::min(extra, a.longDrawLimit);
        } else if (L > a.r80) {
            // Below r80 the extra falls in straight pieces that meet at r50 and r15, so an emptier
            // reservoir refills faster. In the example stream it goes from -50 at r80 to -278
            // below r15.
            extra = a.carried / n + a.baseReduction;
        } else if (L < a.r15) {
            extra = (a.r15 - a.r50) / (10 * n) + (a.r50 - a.r80) / (20 * n) + a.baseReduction;
        } else if (L < a.r50) {
            extra = (a.r50 - a.r80) / (20 * n) + (L - a.r50) / (10 * n) + a.baseReduction;
        } else {
            extra = (L - a.r80) / (20 * n) + a.baseReduction;
        }
    }

    int budget;
    if (n == 2) {
        if (channel == 0) {
            // Moves t bits from channel 1 to channel 0; channel 1's call puts them back into the
            // fill, so the pair's total is unchanged. t shrinks if it would take the fill below 7.
            int t = static_cast<int>(static_cast<float>(a.channelBits) * splitFactor);
            if (a.fill - t - extra < 7)
                t = a.fill - extra - 7;
            a.split = t;
            budget = a.channelBits + t + extra;
            a.fill -= t + extra;
        } else {
            budget = a.channelBits - a.split + extra;
            a.fill += a.split - extra;
        }
    } else {
        budget = a.channelBits + extra;
        a.fill -= extra;
    }
    if (a.fill < 7) {
        budget -= 7 - a.fill;
        a.fill = 7;
    }
    budget -= headerBits + a.headerBits;
    if (channel == 0)
        budget -= a.headerRemainder;
    if (channel == n - 1)
        a.regime = 0;
    return budget;
}

int ReturnUnspentBits(BitAllocation& a, const int* unspent)
{
    int sum = 0;
    for (int ch = 0; ch < a.channels; ++ch)
        sum += unspent[ch];
    a.fill += sum + a.channelRemainder;
    // Bits left over here may raise the next frame's extra, within carryLimit.
    a.carried = a.channelRemainder + sum;
    int fillBits = 0;
    if (a.fill > a.maxFill) {
        fillBits = a.fill - a.maxFill;
        a.fill = a.maxFill;
    }
    return fillBits;
}

void AccountAlignment(BitAllocation& a, int fillLeft, int alignmentBits)
{
    // WriteFillElements starts with 6 bits more than asked. For 35 fill bits it writes 39 and
    // leaves 2, so 2 - 6 takes the surplus 4 from the reservoir, along with the alignment.
    a.fill += fillLeft - 6 - alignmentBits;
}

}  // namespace aacenc
