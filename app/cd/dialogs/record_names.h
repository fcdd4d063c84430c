// The recording dialog's rules that need no window: the default playlist name and reading offered for
// a disc, the bytes a recorded track is expected to take, and the rip options handed to the controller.
#pragma once

#include <cstdint>
#include <string>

#include "job_records.h"

namespace record {

constexpr int kMaxNameChars = 30;
constexpr int kMaxReadingChars = 60;
// Bytes every recorded file takes beside its audio.
constexpr int64_t kFileOverhead = 3000;

// The bit rate of a choice of the bit-rate list (0, 1, 2); 96000 for any other.
int BitRateOfChoice(int choice);
// The expected size of a recorded track: its audio at the chosen bit rate plus the file's overhead.
int64_t ExpectedBytes(int choice, int lengthMs);

// Candidate `k` (1, 2, ...) of the default playlist name from a disc title, or from its romanized title
// when the title is empty: the base, then the base followed by "－" and the full-width number k - 2,
// held to 30 characters by cutting the base (whole characters only), characters a file name cannot
// hold made blanks. Code page 932 throughout.
std::string DefaultNameCandidate(const std::string& title, const std::string& romanized, int k);
// The reading that goes with candidate `k`: the romanized title, with "-n" for k of 2 or more, held to
// 60 characters; empty without a romanized title.
std::string DefaultNameReading(const std::string& romanized, int k);

// The first bytes of a code page 932 text, at most `bytes`, never splitting a double-byte character.
std::string CutToBytes(const std::string& text, size_t bytes);

// The CD settings a rip reads from the profile.
struct CdReadSettings {
    int readFrame = 20;
    int interval = 0;
    int jitterCheck = 0;
    int recordSpeed = 0;
    int ripAuto = 0;
};
CdReadSettings ReadCdSettings();
// The 13 rip options: the bit rate, the read frames, the pause, 1, the jitter check, the speed, the
// automatic setting, six zeros.
CdRipSettings MakeRipSettings(int choice, const CdReadSettings& settings);

}  // namespace record
