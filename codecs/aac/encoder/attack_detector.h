// Attack detection on the look-ahead part of a channel's history, the window-sequence state
// machine that turns attacks into start/short/stop windows, and the grouping of short windows.
#pragma once

namespace aacenc {

constexpr float kQuietLevel = 107.3f;

struct DetectorChannel {
    float decimated[128];
    float prevLastSegment;
    float prevSpread;
    float smoothedRatio;
    float lastRatio;
    float predictionGains[2];
    int prevAttack;
    float rise;
    float threshold1;
};

struct AttackDetector {
    bool firstFrame = true;
    float taps[9];
    float storedM;
    int pairRise;
    int analysedBlocks;
    DetectorChannel channel[2];
};

struct WindowState {
    int attack = 1;
    int pendingShort = 0;
    int inShort = 0;
};

void ResetAttackDetector(AttackDetector& d);

// Analyses one channel (channel 0 before channel 1). `view` is the history from position 1024.
// attackFlags holds both channels' flags; the stereo cross-check may change channel 0's.
// Returns the channel's prediction gain in dB.
float DetectAttack(AttackDetector& d, const float* view, int channel, int channels, int rateClass,
                   int sampleRate, int* attackFlags);

// Turns the frame's attack flags into every channel's window sequence.
void DecideWindowSequences(WindowState* states, int channels, bool lowRateGroup, int* windowSequences);

// Groups the eight short spectra (128 lines each); shortWidths are the short band widths.
void GroupShortWindows(const float* spectrum, int maxSfb, const int* shortWidths, int rateClass,
                       int* groupCount, int* groupLengths);

}  // namespace aacenc
