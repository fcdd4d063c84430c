/*
 * Joins overlapping CD audio reads whose start has drifted, and tunes read size and speed by the
 * drift seen. AlignJitterOverlap looks for the new read's first sector in a saved tail and shifts
 * by whole sectors; MatchJitterOverlap keeps the whole previous read and can shift by single
 * bytes. Both correct the buffer in place and save the result as the reference for the next read.
 * A failure adds kJitterFailure to the jitter count, the same threshold from which AdaptReadFrame
 * backs off.
 */
#include "stream/units/cd_rip_jitter.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps the sectors on both sides of the place where the next read should begin. With n = 26,
// overlap = 3 and capacity = 29 these are sectors 23 to 28, and the next read's first sector is
// expected at index 3. What the buffer cannot supply stays kUnreadFill.
void SaveTail(AlignState& s, const JitterRead& r)
{
    s.tailOverlap = r.overlap;
    s.tail.assign(size_t(2 * r.overlap) * kCdSectorBytes, kUnreadFill);
    const int from = r.n - r.overlap;
    const int count = std::min(2 * r.overlap, r.capacity - from);
    if (from >= 0 && count > 0)
        std::memcpy(s.tail.data(), r.buffer + size_t(from) * kCdSectorBytes, size_t(count) * kCdSectorBytes);
    s.haveTail = true;
}

}  // namespace

int AlignJitterOverlap(AlignState& s, const JitterRead& r)
{
    if (!s.haveTail || s.tailOverlap == 0) {
        SaveTail(s, r);
        return 1;
    }
    int match = -1;
    for (int i = 0; i < 2 * s.tailOverlap; ++i) {
        if (std::memcmp(s.tail.data() + size_t(i) * kCdSectorBytes, r.buffer, kCdSectorBytes) == 0) {
            match = i;
            break;
        }
    }
    // With a tailOverlap of 3, a match at 1 gives -2, so two sectors are dropped; a match at 5
    // gives 2, so two are put in front.
    const int shift = match - s.tailOverlap;   // < 0: the drive started early; > 0: late
    // A shift is corrected only while the sectors it needs are at hand: an early start must leave the
    // read's N frames inside the buffer, a late one takes its missing frames from the tail.
    const bool correctable = match >= 0 && (shift >= 0 || -shift <= r.capacity - r.n);
    if (!correctable) {
        *r.jitterCount += kJitterFailure;
        *r.arrived = 0;
        if (r.retryCount >= 7) {
            SaveTail(s, r);
            return 0;
        }
        // The old tail is kept, so the repeated read is compared with the same data.
        return 1;
    }
    if (shift < 0) {
        const size_t drop = size_t(-shift) * kCdSectorBytes;
        const size_t total = size_t(r.capacity) * kCdSectorBytes;
        *r.jitterCount += match;
        std::memmove(r.buffer, r.buffer + drop, total - drop);
        std::memset(r.buffer + total - drop, kUnreadFill, drop);
    } else if (shift > 0) {
        const size_t move = size_t(shift) * kCdSectorBytes;
        const size_t total = size_t(r.capacity) * kCdSectorBytes;
        *r.jitterCount += match;
        std::memmove(r.buffer + move, r.buffer, total - move);
        std::memcpy(r.buffer, s.tail.data() + size_t(s.tailOverlap) * kCdSectorBytes, move);
    }
    // Has to follow the shift, since the next read is matched against the corrected buffer.
    SaveTail(s, r);
    return r.retryCount < 7 ? 1 : 0;
}

int MatchJitterOverlap(MatchState& s, const JitterRead& r, int* n, bool calibrating)
{
    auto save = [&] {
        // Copies the full capacity, because the next call also searches the overlap behind the N
        // frames.
        s.previous.assign(r.buffer, r.buffer + size_t(r.capacity) * kCdSectorBytes);
        s.previousN = *n;
        s.previousOverlap = r.overlap;
        s.havePrevious = true;
        *r.arrived = *n;
    };
    if (!s.havePrevious) {
        save();
        return 1;
    }
    const size_t expected = size_t(s.previousN) * kCdSectorBytes;   // where the new read should begin in P
    const size_t previousValid = expected + size_t(s.previousOverlap) * kCdSectorBytes;
    if (previousValid >= expected + kCdSectorBytes &&
        std::memcmp(s.previous.data() + expected, r.buffer, kCdSectorBytes) == 0) {
        save();
        return 1;
    }
    // The new read's first 250 bytes, looked for at every byte offset of the previous read.
    constexpr size_t kPattern = 250;
    int hits = 0;
    size_t at = 0;
    for (size_t j = 0; j + kPattern <= previousValid; ++j) {
        if (std::memcmp(s.previous.data() + j, r.buffer, kPattern) == 0) {
            ++hits;
            at = j;
        }
    }
    const size_t total = size_t(r.capacity) * kCdSectorBytes;
    // Silence or a repeating pattern is found at many offsets and does not show the position, so
    // exactly one hit is required.
    if (hits == 1) {
        if (at < expected) {
            // Began early by d bytes: drop them; the read then holds fewer whole frames.
            const size_t d = expected - at;
            // With 26 frames, an overlap of 3 and d worth 4.5 sectors, 24.5 sectors remain: n
            // becomes 24 and the jitter count rises by 5. This precedes save, which records n.
            const size_t valid = size_t(*n + r.overlap) * kCdSectorBytes;
            if (d < valid && (valid - d) / kCdSectorBytes >= 1) {
                std::memmove(r.buffer, r.buffer + d, total - d);
                std::memset(r.buffer + total - d, 0xFE, d);
                *r.jitterCount += int(d / kCdSectorBytes) + 1;
                *n = std::min<int>(*n, int((valid - d) / kCdSectorBytes));
                save();
                return 1;
            }
        } else {
            // Began late by d bytes: the previous read's overlap holds them.
            const size_t d = at - expected;
            // When d is 0 the first 250 bytes fit but the whole sector did not; no shift can mend
            // that, so the read is repeated.
            if (d > 0 && expected + d <= previousValid && d < total) {
                std::memmove(r.buffer + d, r.buffer, total - d);
                std::memcpy(r.buffer, s.previous.data() + expected, d);
                *r.jitterCount += int(d / kCdSectorBytes) + 1;
                save();
                return 1;
            }
        }
    }
    // No usable hit: read again; after the retries accept the read as it came.
    if (r.retryCount < 7) {
        *r.arrived = 0;
        return 1;
    }
    if (calibrating)
        *r.jitterCount += kJitterFailure;
    save();
    return 1;
}

// Takes one tuning step per call and writes it into t through the references. Failures shrink the
// read or change the speed, while clean or slightly shifted reads may grow it until jitterMode is
// settled and the state returns to 0.
void AdaptReadFrame(RipTuning& t, int j)
{
    int& F = t.framesPerRead;
    int& R = t.speed;
    int& S = t.calibrationState;
    const int O = t.overlapSize;
    if (j >= kJitterFailure) {
        if (S == 1) {
            if (F >= 3 && F <= 4) {
                F -= 1;
            } else if (F <= 2) {
                // Even the smallest reads failed, so the fallback setting is tried; if that fails
                // in state 4, the configured size returns.
                F = t.fallbackFrames;
                t.jitterMode = 2;
                R = 8;
                S = 4;
            } else if (F <= 6) {
                // From F = 6 and R = 0, repeated failures try speeds 8, 2 and 1 before the read
                // shrinks to 5.
                if (R == 0)
                    R = 8;
                else if (R == 2)
                    R = 1;
                else if (R == 8)
                    R = 2;
                else
                    F -= 1;
            } else {
                F -= 1;
            }
        } else if (S == 4) {
            R = 0;
            F = t.configuredFrames;
            t.jitterMode = 0;
            S = 0;
        } else {
            F -= 1;
            S = 0;
        }
    } else if (j == 0) {
        if (R == 0 || S == 4) {
            t.jitterMode = 0;
            S = 0;
        } else {
            S = 2;
            // With O = 3 and defaultFrames = 26, growth ends at F = 22, where the sum reaches 27.
            if (O + F + 2 > t.defaultFrames) {
                t.jitterMode = 0;
                S = 0;
            } else {
                F += 1;
            }
        }
    } else if (S == 2) {
        // The last increase brought the jitter, so F goes back to the size that read cleanly.
        F -= 1;
        t.jitterMode = 0;
        S = 0;
    } else if (R == 0) {
        t.jitterMode = 1;
        S = 0;
    } else {
        S = 3;
        if (O + F + 2 > t.defaultFrames) {
            t.jitterMode = 1;
            S = 0;
        } else {
            F += 1;
        }
    }
    F = std::max(F, 1);
}
