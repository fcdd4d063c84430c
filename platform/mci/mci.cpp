/*
 * Carries out MCI commands for CD audio on a cdrom::AudioDrive. MCI_OPEN registers a device under
 * a new id, and the other commands find the device by that id and act on its drive. Positions are
 * held as LBAs and converted to or from the device's time format only at the edges, against a
 * track list read afresh for each command that needs one. The lock guards the table of open
 * devices, not the fields of a device or the calls to its drive.
 */
#include "platform/mci/mci.h"

#include "platform/cdrom/cd_drives.h"
#include "cd_address.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>

namespace {

struct Device {
    std::shared_ptr<cdrom::AudioDrive> drive;
    std::string alias;
    // MSF applies until MCI_SET chooses another format.
    DWORD timeFormat = MCI_FORMAT_MSF;
    // A seek while not playing moves the head without playing; play without a start begins there.
    bool seeked = false;
    // Meaningful only while `seeked` is true.
    uint32_t seekLba = 0;
};

struct Devices {
    std::mutex lock;
    std::map<MCIDEVICEID, std::shared_ptr<Device>> open;
    // Ids count up from 1, and a closed id is not handed out again unless the counter wraps.
    MCIDEVICEID next = 1;
};

// Never destroyed, so commands sent during process exit still find the table.
Devices& OpenDevices()
{
    static Devices* devices = new Devices;
    return *devices;
}

struct Disc {
    std::vector<cdrom::AudioTrack> tracks;
    uint32_t leadOut = 0;
};

// Fails on an empty track list as well, which is why code given a Disc may use `tracks.front()`
// without a check.
bool ReadDisc(Device& d, Disc* disc)
{
    return d.drive->ReadTracks(&disc->tracks, &disc->leadOut) && !disc->tracks.empty();
}

DWORD PackMsf(uint32_t frames)
{
    cd::Msf m = cd::FramesToMsf(frames);
    return MCI_MAKE_MSF(m.m, m.s, m.f);
}

// The product is formed in 64 bits so that it cannot overflow, and the result rounds down: at 75
// frames a second, 100 frames give 1333 ms.
DWORD FramesToMs(uint32_t frames) { return DWORD(uint64_t(frames) * 1000 / cd::kFramesPerSecond); }

// A length in the device's time format (milliseconds, or MSF for the MSF and TMSF formats).
DWORD LengthValue(const Device& d, uint32_t frames)
{
    // Lengths are plain durations, so kMsfOffset is not added as it is for positions.
    return d.timeFormat == MCI_FORMAT_MILLISECONDS ? FramesToMs(frames) : PackMsf(frames);
}

// With tracks in ascending order this picks the last one that starts at or before `lba`. For
// starts 0 and 1000, LBA 999 is in the first and 1000 in the second; a place before the first
// track counts as the first.
const cdrom::AudioTrack* TrackOf(const Disc& disc, uint32_t lba)
{
    const cdrom::AudioTrack* found = &disc.tracks.front();
    for (const auto& t : disc.tracks) {
        if (t.start <= lba)
            found = &t;
    }
    return found;
}

// A position in the device's time format.
DWORD PositionValue(const Device& d, const Disc& disc, uint32_t lba)
{
    switch (d.timeFormat) {
    case MCI_FORMAT_MILLISECONDS:
        // Absolute disc time runs ahead of the LBA by kMsfOffset, since LBA 0 lies at 00:02:00 on
        // a CD.
        return FramesToMs(lba + cd::kMsfOffset);
    case MCI_FORMAT_TMSF: {
        const cdrom::AudioTrack* t = TrackOf(disc, lba);
        // TMSF time is relative to the track's start. The min keeps the unsigned subtraction from
        // wrapping when `lba` lies before the first track.
        cd::Msf m = cd::FramesToMsf(lba - std::min(lba, t->start));
        return MCI_MAKE_TMSF(BYTE(t->number), m.m, m.s, m.f);
    }
    default:
        return PackMsf(lba + cd::kMsfOffset);
    }
}

// A position given in the device's time format as an LBA; false when it lies outside the disc.
bool ToLba(const Device& d, const Disc& disc, DWORD value, uint32_t* lba)
{
    // Signed and 64 bits wide, so a time smaller than kMsfOffset goes negative instead of wrapping
    // and is then raised to the first track below.
    int64_t at = 0;
    switch (d.timeFormat) {
    case MCI_FORMAT_MILLISECONDS:
        // With 75 frames a second and an offset of 150, 3000 ms is frame 225 and so LBA 75.
        at = int64_t(value) * cd::kFramesPerSecond / 1000 - cd::kMsfOffset;
        break;
    case MCI_FORMAT_TMSF: {
        int number = MCI_TMSF_TRACK(value);
        auto it = std::find_if(disc.tracks.begin(), disc.tracks.end(), [&](const auto& t) { return t.number == number; });
        if (it == disc.tracks.end())
            return false;
        // The time is not held to the track's length: one past its end runs on into what follows,
        // and only the end of the disc limits it.
        at = int64_t(it->start) +
             cd::MsfToFrames(MCI_TMSF_MINUTE(value), MCI_TMSF_SECOND(value), MCI_TMSF_FRAME(value));
        break;
    }
    default:
        at = cd::MsfToLba(MCI_MSF_MINUTE(value), MCI_MSF_SECOND(value), MCI_MSF_FRAME(value));
        break;
    }
    at = std::max<int64_t>(at, disc.tracks.front().start);
    // The lead-out itself is accepted, because it is the natural end position for play and a valid
    // target for seek.
    if (at > int64_t(disc.leadOut))
        return false;
    *lba = uint32_t(at);
    return true;
}

// `index` is a place in `disc.tracks`, not a track number. The drive's quirks can measure each
// track to the lead-out instead of to its own end, and can shorten the last track.
uint32_t TrackFrames(const Device& d, const Disc& disc, size_t index)
{
    const cdrom::AudioTrack& t = disc.tracks[index];
    const cdrom::MciLengthQuirks quirks = d.drive->LengthQuirks();
    uint32_t frames = (quirks.lengthsToEnd ? disc.leadOut : t.end) - t.start;
    if (index + 1 == disc.tracks.size()) {
        // A quirk of 1000 ms removes 75 frames at 75 frames a second; the min stops a very short
        // track at zero.
        uint32_t cut = quirks.lastTrackShortMs * cd::kFramesPerSecond / 1000;
        frames -= std::min(frames, cut);
    }
    return frames;
}

MCIERROR Open(DWORD flags, MCI_OPEN_PARMSA* p)
{
    if (!p)
        return MCIERR_MISSING_PARAMETER;
    // A device type must be CD audio, given by id or by name. Without a type, an element flag is
    // enough.
    if (flags & MCI_OPEN_TYPE) {
        if (flags & MCI_OPEN_TYPE_ID) {
            // Only the low word holds the type id, so the upper bits are masked off.
            if ((uintptr_t(p->lpstrDeviceType) & 0xFFFF) != MCI_DEVTYPE_CD_AUDIO)
                return MCIERR_INVALID_DEVICE_NAME;
        } else if (!p->lpstrDeviceType || strcasecmp(p->lpstrDeviceType, "cdaudio") != 0) {
            return MCIERR_INVALID_DEVICE_NAME;
        }
    } else if (!(flags & MCI_OPEN_ELEMENT)) {
        return MCIERR_MISSING_PARAMETER;
    }
    char letter = 0;
    // Only the first character counts, so "d:" selects drive D. A missing or empty element falls
    // through to the first CD drive.
    if ((flags & MCI_OPEN_ELEMENT) && p->lpstrElementName && p->lpstrElementName[0])
        letter = char(std::toupper(static_cast<unsigned char>(p->lpstrElementName[0])));
    if (!letter) {
        auto letters = cdrom::CdDriveLetters();
        if (letters.empty())
            return MCIERR_INVALID_DEVICE_NAME;
        letter = letters.front();
    }
    auto drive = cdrom::AudioDriveForLetter(letter);
    if (!drive)
        return MCIERR_INVALID_DEVICE_NAME;
    auto device = std::make_shared<Device>();
    device->drive = std::move(drive);
    if ((flags & MCI_OPEN_ALIAS) && p->lpstrAlias)
        device->alias = p->lpstrAlias;
    Devices& table = OpenDevices();
    // The alias check and the insertion happen under one lock, so two simultaneous opens cannot
    // both take the same alias.
    std::lock_guard guard(table.lock);
    // Devices without an alias skip the comparison; otherwise a second one would count as a
    // duplicate.
    if (!device->alias.empty()) {
        for (const auto& [id, other] : table.open) {
            if (strcasecmp(other->alias.c_str(), device->alias.c_str()) == 0)
                return MCIERR_DUPLICATE_ALIAS;
        }
    }
    MCIDEVICEID id = table.next++;
    table.open[id] = device;
    p->wDeviceID = id;
    return 0;
}

MCIERROR Status(Device& d, DWORD flags, MCI_STATUS_PARMS* p)
{
    if (!p || !(flags & MCI_STATUS_ITEM))
        return MCIERR_MISSING_PARAMETER;
    // Mode, presence, readiness and time format are answered before the track list is read, so
    // they work without a disc.
    cdrom::PlayState state = d.drive->State();
    if (p->dwItem == MCI_STATUS_MODE) {
        // An empty drive reports MCI_MODE_OPEN; a state that is not empty, playing or paused
        // reports as stopped.
        p->dwReturn = state == cdrom::PlayState::NoDisc    ? MCI_MODE_OPEN
                      : state == cdrom::PlayState::Playing ? MCI_MODE_PLAY
                      : state == cdrom::PlayState::Paused  ? MCI_MODE_PAUSE
                                                           : MCI_MODE_STOP;
        return 0;
    }
    if (p->dwItem == MCI_STATUS_MEDIA_PRESENT || p->dwItem == MCI_STATUS_READY) {
        p->dwReturn = state != cdrom::PlayState::NoDisc;
        return 0;
    }
    if (p->dwItem == MCI_STATUS_TIME_FORMAT) {
        p->dwReturn = d.timeFormat;
        return 0;
    }
    Disc disc;
    if (!ReadDisc(d, &disc))
        return MCIERR_DEVICE_NOT_READY;
    // Looks for the track's number rather than its place in the list, as the first track need not
    // be number 1.
    auto trackIndex = [&](size_t* index) {
        for (size_t i = 0; i < disc.tracks.size(); ++i) {
            if (DWORD(disc.tracks[i].number) == p->dwTrack) {
                *index = i;
                return true;
            }
        }
        return false;
    };
    size_t index = 0;
    // Applies to the items below even when they do not use the track, so an unknown number with
    // MCI_TRACK fails for them too.
    if ((flags & MCI_TRACK) && !trackIndex(&index))
        return MCIERR_OUTOFRANGE;
    switch (p->dwItem) {
    case MCI_STATUS_NUMBER_OF_TRACKS:
        p->dwReturn = disc.tracks.size();
        return 0;
    case MCI_STATUS_LENGTH:
        // The whole-disc length runs from the first track's start to the lead-out, without the
        // per-track quirks.
        p->dwReturn = (flags & MCI_TRACK) ? LengthValue(d, TrackFrames(d, disc, index))
                                          : LengthValue(d, disc.leadOut - disc.tracks.front().start);
        return 0;
    case MCI_STATUS_POSITION: {
        uint32_t lba;
        if (flags & MCI_TRACK)
            lba = disc.tracks[index].start;
        else if (flags & MCI_STATUS_START)
            lba = disc.tracks.front().start;
        else
            lba = d.seeked ? d.seekLba : d.drive->Position();
        p->dwReturn = PositionValue(d, disc, lba);
        return 0;
    }
    case MCI_STATUS_CURRENT_TRACK:
        // After a seek the sought place stands in for the drive's own position, as in the position
        // query above.
        p->dwReturn = DWORD(TrackOf(disc, d.seeked ? d.seekLba : d.drive->Position())->number);
        return 0;
    case MCI_CDA_STATUS_TYPE_TRACK:
        if (!(flags & MCI_TRACK))
            return MCIERR_MISSING_PARAMETER;
        p->dwReturn = disc.tracks[index].data ? MCI_CDA_TRACK_OTHER : MCI_CDA_TRACK_AUDIO;
        return 0;
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

MCIERROR Play(Device& d, DWORD flags, MCI_PLAY_PARMS* p)
{
    Disc disc;
    if (!ReadDisc(d, &disc))
        return MCIERR_DEVICE_NOT_READY;
    // Without MCI_FROM, play starts at the sought place or, failing that, where the drive now is.
    uint32_t from = d.seeked ? d.seekLba : d.drive->Position();
    // The loop below lowers this end past each trailing data track. On a disc with data tracks
    // only, it ends at the first track's start.
    uint32_t to = disc.leadOut;
    // Play to the end of the last audio track when the disc ends with data.
    for (auto it = disc.tracks.rbegin(); it != disc.tracks.rend() && it->data; ++it)
        to = std::min(to, it->start);
    if ((flags & (MCI_FROM | MCI_TO)) && !p)
        return MCIERR_MISSING_PARAMETER;
    if ((flags & MCI_FROM) && !ToLba(d, disc, p->dwFrom, &from))
        return MCIERR_OUTOFRANGE;
    // An explicit MCI_TO replaces the end worked out above, including the limit before trailing
    // data.
    if ((flags & MCI_TO) && !ToLba(d, disc, p->dwTo, &to))
        return MCIERR_OUTOFRANGE;
    // Equal positions are allowed and reach the drive as an empty range.
    if (from > to)
        return MCIERR_OUTOFRANGE;
    if (!d.drive->Play(from, to))
        return MCIERR_HARDWARE;
    // Cleared only once the drive has accepted the play, so a failed attempt keeps the sought
    // place.
    d.seeked = false;
    return 0;
}

MCIERROR Seek(Device& d, DWORD flags, MCI_SEEK_PARMS* p)
{
    Disc disc;
    if (!ReadDisc(d, &disc))
        return MCIERR_DEVICE_NOT_READY;
    // The start flag takes precedence over the end flag, and both over MCI_TO, so `p` may be null
    // for the first two.
    uint32_t lba = 0;
    if (flags & MCI_SEEK_TO_START)
        lba = disc.tracks.front().start;
    else if (flags & MCI_SEEK_TO_END)
        lba = disc.leadOut;
    else if (!(flags & MCI_TO) || !p)
        return MCIERR_MISSING_PARAMETER;
    else if (!ToLba(d, disc, p->dwTo, &lba))
        return MCIERR_OUTOFRANGE;
    // A seek ends play; the head waits at the new place.
    d.drive->Stop();
    // From here play and the position queries use `seekLba`, until a successful play or an
    // MCI_STOP clears the flag.
    d.seeked = true;
    d.seekLba = lba;
    return 0;
}

}  // namespace

MCIERROR mciSendCommandA(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR parameters)
{
    // Handled before the lookup because no id exists yet.
    if (message == MCI_OPEN)
        return Open(DWORD(flags), reinterpret_cast<MCI_OPEN_PARMSA*>(parameters));
    Devices& table = OpenDevices();
    // This copy keeps the device alive after the lock is released, even if another thread closes
    // the id while the command runs.
    std::shared_ptr<Device> device;
    {
        std::lock_guard guard(table.lock);
        auto it = table.open.find(id);
        if (it == table.open.end())
            return MCIERR_INVALID_DEVICE_ID;
        device = it->second;
        if (message == MCI_CLOSE) {
            // Closing removes the row, which also frees the alias; no stop command is sent to the
            // drive here.
            table.open.erase(it);
            return 0;
        }
    }
    Device& d = *device;
    switch (message) {
    case MCI_SET: {
        auto* p = reinterpret_cast<MCI_SET_PARMS*>(parameters);
        // Without a time format, a call with no flags beyond MCI_WAIT and MCI_NOTIFY succeeds and
        // changes nothing; other settings are refused.
        if (!(flags & MCI_SET_TIME_FORMAT))
            return flags & ~(MCI_WAIT | MCI_NOTIFY) ? MCIERR_UNSUPPORTED_FUNCTION : 0;
        if (!p)
            return MCIERR_MISSING_PARAMETER;
        if (p->dwTimeFormat != MCI_FORMAT_MILLISECONDS && p->dwTimeFormat != MCI_FORMAT_MSF &&
            p->dwTimeFormat != MCI_FORMAT_TMSF)
            return MCIERR_BAD_TIME_FORMAT;
        // Affects how later commands read and report positions; a stored seek place is an LBA and
        // stays valid.
        d.timeFormat = p->dwTimeFormat;
        return 0;
    }
    case MCI_STATUS:
        return Status(d, DWORD(flags), reinterpret_cast<MCI_STATUS_PARMS*>(parameters));
    case MCI_PLAY:
        return Play(d, DWORD(flags), reinterpret_cast<MCI_PLAY_PARMS*>(parameters));
    case MCI_SEEK:
        return Seek(d, DWORD(flags), reinterpret_cast<MCI_SEEK_PARMS*>(parameters));
    case MCI_STOP:
        // The sought place is dropped even when the drive then fails to stop. Pause and resume
        // leave it alone.
        d.seeked = false;
        return d.drive->Stop() ? 0 : MCIERR_HARDWARE;
    case MCI_PAUSE:
        return d.drive->Pause() ? 0 : MCIERR_HARDWARE;
    case MCI_RESUME:
        return d.drive->Resume() ? 0 : MCIERR_HARDWARE;
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}
