// The layout of a disc as a drive sees it: tracks with their control bits, start addresses and
// sessions, and the lead-out. The simulated drive answers its tables of contents from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cdrom {

// Control nibble bits of a track.
constexpr uint8_t kControlPreEmphasis = 0x01;
constexpr uint8_t kControlCopyPermitted = 0x02;
constexpr uint8_t kControlData = 0x04;

struct TrackLayout {
    int number = 0;        // 1..99
    uint8_t control = 0;   // kControl* bits
    uint32_t start = 0;    // LBA of index 1
    int session = 1;
};

// Sessions after the first begin this many sectors after the previous session's lead-out starts
// (lead-out, lead-in and the first track's pre-gap).
constexpr uint32_t kSessionGap = 11400;

struct DiscLayout {
    std::vector<TrackLayout> tracks;   // in track order, each session's tracks together
    uint32_t leadOut = 0;              // LBA where the last session's lead-out starts

    int SessionCount() const { return tracks.empty() ? 0 : tracks.back().session; }
    // Where the lead-out of `session` starts: the disc's lead-out for the last session, else
    // kSessionGap sectors before the next session's first track (but after this session's last track).
    uint32_t SessionLeadOut(int session) const;
    // The track that holds `lba`, or null.
    const TrackLayout* TrackAt(uint32_t lba) const;
    // The LBA where `track` ends (exclusive): the next track's start, or its session's lead-out.
    uint32_t TrackEnd(size_t index) const;
};

// Reads a cue sheet of one raw image file ("FILE", "TRACK nn AUDIO|MODE1/2352|MODE2/2352", "INDEX 01",
// "FLAGS", "REM SESSION nn"). `imageSectors` is the image's length in sectors, which gives the lead-out.
// Answers false with a reason when the sheet is unusable.
bool ParseCueSheet(const std::string& text, uint32_t imageSectors, DiscLayout* layout, std::string* imageFile,
                   std::string* error);

}  // namespace cdrom
