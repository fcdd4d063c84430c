// A CD drive as the MCI cdaudio device sees it: the disc's tracks and the drive's own audio play
// (position, pause, stop). The simulated drive and a real drive over the Linux cdrom ioctls implement it.
#pragma once

#include <cstdint>
#include <vector>

namespace cdrom {

struct AudioTrack {
    int number = 0;
    uint32_t start = 0;   // LBA of the track's first sector
    uint32_t end = 0;     // LBA after its last sector
    bool data = false;
};

enum class PlayState { NoDisc, Stopped, Playing, Paused };

// How the MCI device of a drive reports track lengths, for drives whose driver answers oddly.
struct MciLengthQuirks {
    bool lengthsToEnd = false;       // a track's length runs to the end of the disc
    uint32_t lastTrackShortMs = 0;   // the last track is reported this much shorter
};

class AudioDrive {
public:
    virtual ~AudioDrive() = default;
    // False when there is no disc (or it cannot be read); `leadOut` is the LBA after the last track.
    virtual bool ReadTracks(std::vector<AudioTrack>* tracks, uint32_t* leadOut) = 0;
    // Plays sectors [from, to) through the drive's audio output.
    virtual bool Play(uint32_t from, uint32_t to) = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual bool Stop() = 0;
    virtual PlayState State() = 0;
    // The LBA the drive is at (playing, paused or where it stopped).
    virtual uint32_t Position() = 0;
    virtual MciLengthQuirks LengthQuirks() const { return {}; }
    // Whether a disc is in the drive now; by default, whether its table of contents reads.
    virtual bool MediumPresent()
    {
        std::vector<AudioTrack> tracks;
        uint32_t leadOut = 0;
        return ReadTracks(&tracks, &leadOut);
    }
    // True for a drive that tells of each change of its disc itself (NoteMediumChange); the others are
    // polled once a second while they are mapped.
    virtual bool ReportsMediumChanges() const { return false; }
};

}  // namespace cdrom
