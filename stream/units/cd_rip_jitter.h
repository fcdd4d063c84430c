// The digital CD ripper's drive tuning: the jitter checks that join overlapping reads (sector alignment
// and sample matching) and the calibration step that tunes frames per read, speed and jitter mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t kCdSectorBytes = 2352;
// What a sector buffer holds before a read fills it.
constexpr uint8_t kUnreadFill = 0xFE;
constexpr int kJitterFailure = 9999;   // added to the jitter count for a read that could not be joined

// Sector alignment (jitter mode 1). The previous read left its tail: the sectors from N - overlap to
// N + overlap, where the new read's first sector is expected at index `tailOverlap`.
struct AlignState {
    std::vector<uint8_t> tail;
    int tailOverlap = 0;
    bool haveTail = false;
};

struct JitterRead {
    uint8_t* buffer;        // the read buffer, `capacity` sectors
    int capacity;           // sectors the buffer holds (frames per read + overlap size)
    int n;                  // frames of this read
    int overlap;            // overlap frames of this read
    int* arrived;           // frames that arrived; set to 0 to have the read repeated
    int* jitterCount;
    int retryCount;
};

// Answers 0 when the read cannot be joined and the retries are spent, else 1.
int AlignJitterOverlap(AlignState& state, const JitterRead& read);

// Sample matching (jitter mode 2): the previous read's whole buffer and its frame count.
struct MatchState {
    std::vector<uint8_t> previous;
    int previousN = 0;
    int previousOverlap = 0;
    bool havePrevious = false;
};

// May lower `*n` when a correction leaves fewer whole frames; answers 1.
int MatchJitterOverlap(MatchState& state, const JitterRead& read, int* n, bool calibrating);

// The calibration step after a pass of up to 10 reads.
struct RipTuning {
    int framesPerRead = 20;     // F
    int speed = 0;              // R
    int jitterMode = 1;
    int calibrationState = 1;   // S: 0 settled, 1 first pass, 2 growing clean, 3 growing with jitter, 4 fallback
    int overlapSize = 8;        // O
    int defaultFrames = 20;
    int fallbackFrames = 45;
    int configuredFrames = 20;  // the unit's frames-per-read parameter, for the fallback's end
};
void AdaptReadFrame(RipTuning& t, int jitterCount);
