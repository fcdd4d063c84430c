#include "card/plugin/sdaudio/sd_audio_info.h"

#include <atomic>
#include <cstring>
#include <new>

#include "big_endian.h"
#include "huge_page_memory.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/sd_audio_save.h"

namespace sdaudio {

namespace {

std::atomic<int> g_lastError{0};

void BuildPaths(CSdAudioInfo* info, unsigned drive)
{
    const char letter = char('@' + drive);
    info->directory = std::string(1, letter) + ":\\SD_AUDIO";
    info->plmPath = info->directory + "\\SD_AUDIO.PLM";
    info->tkmPath = info->directory + "\\SD_AUDIO.TKM";
    info->pomPath = info->directory + "\\POB000.POM";
    info->plbPath = info->directory + "\\SD_AUDIO.plb";
    info->tkbPath = info->directory + "\\SD_AUDIO.tkb";
    info->pobPath = info->directory + "\\POB000.pob";
}

// A card whose SD_AUDIO.PLM is missing while its backup stands was left by a save that did not end
// (the card was pulled, or the old files could not be put back). The backups are the catalogue, so
// they are put back rather than an empty catalogue written over the card.
void RecoverInterruptedSave(CSdAudioInfo* info)
{
    CardFiles& files = *info->files;
    if (files.Exists(info->plmPath) || !files.Exists(info->plbPath))
        return;
    const std::string* pairs[3][2] = {
        {&info->plmPath, &info->plbPath}, {&info->tkmPath, &info->tkbPath}, {&info->pomPath, &info->pobPath}};
    for (auto& pair : pairs) {
        const std::string& current = *pair[0];
        const std::string& backup = *pair[1];
        // A file without a backup was not part of the save that stopped (or its backup was already
        // removed): it stays, since nothing could take its place.
        if (!files.Exists(backup))
            continue;
        if (files.Exists(current)) {
            files.SetAttributes(current, kAttrNormal);
            files.Remove(current);
        }
        files.Rename(backup, current);
    }
}

void ClearPlaylist(SdPlaylist& playlist)
{
    playlist.entryCount = 0;
    playlist.entries.fill(SdEntryHandle{});
    be::Store16(playlist.record + plrec::kEntryCount, 0);
    std::memset(playlist.record + plrec::kEntries, 0, 2 * kMaxPlaylistEntries);
}

void AppendPlaylistEntry(SdPlaylist& playlist, SdTrackHandle* track, uint16_t number)
{
    const unsigned j = playlist.entryCount;
    SdEntryHandle& entry = playlist.entries[j];
    entry.inUse = 1;
    entry.position = uint16_t(j);
    entry.track = track;
    be::Store16(playlist.record + plrec::kEntries + 2 * j, number);
    playlist.entryCount = uint8_t(j + 1);
    be::Store16(playlist.record + plrec::kEntryCount, uint16_t(j + 1));
}

SdTrackHandle* FirstFreeTrackHandle(CSdAudioInfo* info)
{
    for (SdTrackHandle& h : info->trackHandles) {
        if (!h.inUse)
            return &h;
    }
    return nullptr;
}

// SD_AUDIO.PLM: missing 115, unreadable 110 or 120, invalid 290.
int ReadPlaylistManager(CSdAudioInfo* info)
{
    size_t got = 0;
    int rc = info->files->ReadFile(info->plmPath, info->plm.data(), kPlmImageSize, &got);
    if (rc != kSdOk)
        return rc == kSdNoFile || rc == kSdReadFailed ? rc : kSdOpenFailed;
    // Bytes past the end of a short file read as zero.
    std::memset(info->plm.data() + got, 0, kPlmImageSize - got);
    if ((rc = CheckPlaylistManager(info->plm.data(), got)) != kSdOk)
        return rc;
    info->playlistCount = be::Load16(info->plm.data() + plm::kPlaylistCount);
    info->trackCount = be::Load16(info->plm.data() + plm::kTrackCount);
    info->usedCount = be::Load16(info->plm.data() + plm::kUsedCount);
    for (unsigned n = 1; n <= info->playlistCount; ++n)
        info->playlistHandles[n - 1].inUse = 1;
    return kSdOk;
}

// SD_AUDIO.TKM: needed only when the index lists parts (110 otherwise); unreadable 120, invalid 290.
int ReadTrackManager(CSdAudioInfo* info)
{
    size_t got = 0;
    const int rc = info->files->ReadFile(info->tkmPath, info->tkm.data(), kTkmImageSize, &got);
    if (rc == kSdReadFailed)
        return rc;
    if (rc != kSdOk) {
        // Without a track manager only a catalogue without parts loads; its pictures and playlists are
        // still read so that the next save keeps them.
        g_lastError = kSdOpenFailed;
        return info->usedCount == 0 ? kSdOk : kSdOpenFailed;
    }
    return CheckTrackManager(info->plm.data(), info->tkm.data(), got);
}

// POB000.POM: missing means no pictures (115 is only recorded); unreadable 110 or 120, invalid 290.
// Every listed picture gets its handle and use count.
int ReadPictureManager(CSdAudioInfo* info)
{
    size_t got = 0;
    int rc = info->files->ReadFile(info->pomPath, info->pom.data(), kPomImageSize, &got);
    if (rc == kSdNoFile) {
        g_lastError = kSdNoFile;
        InitNewPictureManager(info->pom.data());
        return kSdOk;
    }
    if (rc != kSdOk)
        return rc;
    if ((rc = CheckPictureManager(info->pom.data(), got)) != kSdOk)
        return rc;
    for (unsigned n = 1; n <= kMaxPictures; ++n) {
        const uint16_t entry = PictureEntry(info->pom.data(), n);
        if (!PictureEntryInUse(entry))
            continue;
        info->pictureHandles[n - 1].inUse = 1;
        info->pictures[n - 1].uses = uint16_t(PictureEntryUses(entry));
    }
    info->pictureCount = uint16_t(PictureCount(info->pom.data()));
    return kSdOk;
}

// Load in the order of the format: the playlist manager, the track manager, the picture manager, then
// the objects. Returns kSdOk or the code of the first failure, which is left in the error variable.
int LoadImages(CSdAudioInfo* info, unsigned drive)
{
    ResetSdAudioInfo(info);
    BuildPaths(info, drive);
    RecoverInterruptedSave(info);
    int rc = ReadPlaylistManager(info);
    if (rc == kSdOk)
        rc = ReadTrackManager(info);
    if (rc == kSdOk)
        rc = ReadPictureManager(info);
    if (rc == kSdOk)
        rc = BuildTracks(info);
    if (rc == kSdOk)
        rc = BuildPlaylists(info);
    return rc == kSdOk ? kSdOk : Fail(rc);
}

} // namespace

int SdAudioLastError() { return g_lastError; }
void SetSdAudioLastError(int code) { g_lastError = code; }

void ResetSdAudioInfo(CSdAudioInfo* info)
{
    InitNewPlaylistManager(info->plm.data());
    InitNewTrackManager(info->tkm.data());
    InitNewPictureManager(info->pom.data());
    info->usable = false;
    info->directory.clear();
    info->plmPath.clear();
    info->tkmPath.clear();
    info->pomPath.clear();
    info->plbPath.clear();
    info->tkbPath.clear();
    info->pobPath.clear();
    info->playlistCount = info->trackCount = info->usedCount = info->pictureCount = 0;
    info->catalogue = SdPlaylistHandle{1, 0, info};
    for (int n = 1; n <= kMaxPlaylists; ++n) {
        info->playlistHandles[n - 1] = SdPlaylistHandle{0, uint16_t(n), info};
        SdPlaylist& p = info->playlists[n - 1];
        p = SdPlaylist{};
        p.record = PlaylistRecord(info->plm.data(), n);
        p.number = uint16_t(n);
    }
    for (SdTrack& t : info->tracks)
        t = SdTrack{};
    for (SdTrackHandle& h : info->trackHandles)
        h = SdTrackHandle{1, 0, 0, info};
    for (unsigned n = 1; n <= kMaxPictures; ++n) {
        info->pictures[n - 1] = SdPicture{};
        info->pictureHandles[n - 1] = SdPictureHandle{3, 0, uint16_t(n), info};
    }
}

int BuildTracks(CSdAudioInfo* info)
{
    for (SdTrack& t : info->tracks)
        t = SdTrack{};
    for (SdTrackHandle& h : info->trackHandles)
        h.inUse = 0;
    for (SdPicture& p : info->pictures)
        p.inUse = 0;
    unsigned ordinal = 0;
    for (int pos = 0; pos < int(info->usedCount) && pos < kMaxParts; ++pos) {
        const uint16_t indexEntry = IndexEntry(info->plm.data(), pos);
        const unsigned kind = IndexKind(indexEntry);
        const unsigned number = IndexNumber(indexEntry);
        if (!IsUsedKind(kind))
            continue;
        if (number < 1 || number > unsigned(kMaxParts))
            return kSdInvalidFile;
        uint8_t* entry = TrackEntry(info->tkm.data(), number);
        if (std::memcmp(entry + tkm::kId, "A4", 2) != 0 || std::memcmp(entry + tkm::kMapId, "A5", 2) != 0)
            return kSdInvalidFile;
        if (!IsTrackStartKind(kind))
            continue;
        if (ordinal >= info->trackCount)
            break;
        SdTrack& track = info->tracks[ordinal];
        track.entry = entry;
        track.indexPosition = uint16_t(pos);
        track.firstNumber = uint16_t(number);
        track.owner = info;
        for (int slot = 1; slot <= kPictureSlots; ++slot) {
            PictureReference ref;
            if (!DecodePictureReference(PictureReferenceWord(entry, slot), &ref))
                continue;
            SdPictureHandle& handle = info->pictureHandles[ref.number - 1];
            if (!handle.inUse)
                return kSdInvalidFile;
            SdPicture& picture = info->pictures[ref.number - 1];
            if (!picture.inUse) {
                DescribePicture(info, ref.number, &picture);
                picture.inUse = 1;
                picture.number = ref.number;
                picture.display1 = ref.display1;
                picture.display2 = ref.display2;
                picture.display3 = ref.display3;
                picture.display4 = ref.display4;
            }
            const unsigned k = track.pictureCount++;
            track.pictures[k] = &picture;
            track.slots[k] = SdPictureSlotHandle{2, 1, uint8_t(k + 1), &handle};
        }
        SdTrackHandle* handle = FirstFreeTrackHandle(info);
        if (handle == nullptr)
            return kSdIndexContradiction;
        handle->inUse = 1;
        handle->ordinal = uint16_t(ordinal);
        track.handle = handle;
        ++ordinal;
    }
    return kSdOk;
}

int BuildPlaylists(CSdAudioInfo* info)
{
    for (unsigned n = 1; n <= info->playlistCount; ++n) {
        SdPlaylist& playlist = info->playlists[n - 1];
        unsigned count = be::Load16(playlist.record + plrec::kEntryCount);
        if (count > unsigned(kMaxPlaylistEntries))
            count = kMaxPlaylistEntries;
        uint16_t numbers[kMaxPlaylistEntries];
        for (unsigned j = 0; j < count; ++j)
            numbers[j] = be::Load16(playlist.record + plrec::kEntries + 2 * j);
        ClearPlaylist(playlist);
        for (unsigned j = 0; j < count; ++j) {
            SdTrack* track = nullptr;
            for (unsigned t = 0; t < info->trackCount; ++t) {
                if (info->tracks[t].entry != nullptr && info->tracks[t].firstNumber == numbers[j]) {
                    track = &info->tracks[t];
                    break;
                }
            }
            if (track == nullptr)
                continue;
            if (track->handle == nullptr)
                return kSdIndexContradiction;
            AppendPlaylistEntry(playlist, track->handle, numbers[j]);
        }
    }
    return kSdOk;
}

int SdAudioInfoLoad(CSdAudioInfo* info, unsigned drive)
{
    if (info == nullptr || info->files == nullptr)
        return kSdInfoNullObject;
    const int rc = LoadImages(info, drive);
    if (rc == kSdOk) {
        info->usable = true;
        return kSdInfoOk;
    }
    if (rc == kSdNoFile) {
        // A card without a catalogue: the new, empty set of files is written at once. The load stopped
        // at the missing playlist manager, so the object is still as the reset left it.
        info->usable = true;
        SaveSdAudioFiles(info);
        return kSdInfoOk;
    }
    return rc == kSdReadFailed || rc == kSdInvalidFile ? kSdInfoDamaged : kSdInfoNullObject;
}

int SdAudioInfoSave(CSdAudioInfo* info, unsigned drive)
{
    if (info == nullptr || info->files == nullptr)
        return kSdInfoNullObject;
    // An object whose load failed holds no catalogue of the card; writing it would replace the card's.
    if (!info->usable)
        return kSdInfoSaveFailed;
    if (SaveSdAudioFiles(info) == kSdOk)
        return kSdInfoOk;
    const int saveError = SdAudioLastError();
    // A card left without a playlist manager holds no catalogue to protect: the object stays usable
    // (as a new card) so that a later save can write one.
    const int reload = LoadImages(info, drive);
    if (reload == kSdOk || reload == kSdNoFile)
        info->usable = true;
    g_lastError = saveError;
    return kSdInfoSaveFailed;
}

void* CSdAudioInfo::operator new(size_t size, const std::nothrow_t&) noexcept
{
    return huge_pages::Map(size);
}

void CSdAudioInfo::operator delete(void* block, size_t size) noexcept
{
    huge_pages::Unmap(block, size);
}

int SdAudioInfoCreate(unsigned drive, const SdSavedTimes& times, CSdAudioInfo** out, CardFiles* files)
{
    if (out == nullptr)
        return kSdInfoNullObject;
    *out = nullptr;
    CSdAudioInfo* info = new (std::nothrow) CSdAudioInfo;
    if (info == nullptr) {
        g_lastError = kSdOutOfMemory;
        return kSdInfoOutOfMemory;
    }
    info->files = files != nullptr ? files : SystemCardFiles();
    info->times = times;
    if (info->files == nullptr) {
        // The load resets the object before anything else; without one the reset is done here.
        ResetSdAudioInfo(info);
        *out = info;
        return kSdInfoDamaged;
    }
    const int rc = SdAudioInfoLoad(info, drive);
    *out = info;
    // A load that stopped part-way (an unreadable track manager, a contradicting index) leaves no usable
    // catalogue either, so it is reported as a damaged card too.
    return rc == kSdInfoOk ? kSdInfoOk : kSdInfoDamaged;
}

void SdAudioInfoFree(CSdAudioInfo* info) { delete info; }

} // namespace sdaudio
