// Per-channel bit budgets around a bit reservoir that keeps the mean bit rate constant.
#pragma once

namespace aacenc {

struct BitAllocation {
    // Stream constants, fixed at start.
    int meanFrameBits = 0;      // F
    int maxFill = 0;            // Rmax
    int channelBits = 0;        // Fc
    int channelRemainder = 0;   // Fr, credited to channel 0
    int headerBits = 0;         // Hc
    int headerRemainder = 0;    // Hr, charged to channel 0
    int channels = 1;
    float bitRate = 0;
    // Constants derived at the first frame.
    bool derived = false;
    int target = 0;  // R
    int r80 = 0, r50 = 0, r15 = 0;
    int shortMany = 0, shortFour = 0, shortFew = 0;
    int longDrawLimit = 0;
    int baseReduction = 0;
    int carryLimit = 0;
    // State.
    int accumulator = 0;  // A
    int fill = 0;         // L
    int regime = 0;
    int carried = 0;      // C
    int split = 0;        // t of channel 0
};

void StartBitAllocation(BitAllocation& a, float bitRate, int sampleRate, int channels, int crcOn);
void DeriveAllocationConstants(BitAllocation& a);

// Budget for one channel's scale factors, sections and spectrum (channel 0 first).
int ChannelBitBudget(BitAllocation& a, int windowSequence, int groupCount, float splitFactor, int channelHeaderBits,
                     int channel);

// End of frame: returns the fill bits to write and sets the fill to at most its maximum.
// unspent holds every channel's unspent bits.
int ReturnUnspentBits(BitAllocation& a, const int* unspent);

// Reservoir correction after the frame was written (fill slack m and alignment bits).
void AccountAlignment(BitAllocation& a, int fillLeft, int alignmentBits);

}  // namespace aacenc
