/*
 * Edits playlists, their entries and names, and the pictures of tracks, in the card images held in
 * memory, and keeps the objects and handles built over them in step. Changes to whole playlists
 * shift 512-byte records so that the numbers stay without gaps, renumber the handles and end in
 * RetiePlaylists. Changes to entries patch the record and the entry array side by side. Picture
 * changes touch the picture manager, the picture objects and, when a track is involved, the
 * references in the parts of that track.
 */
#include "card/plugin/sdaudio/playlist_operations.h"

#include <cstring>

#include "big_endian.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/text_records.h"
#include "card/plugin/sdaudio/track_operations.h"

namespace sdaudio {

namespace {

void StorePlaylistCount(CSdAudioInfo* info)
{
    be::Store16(info->plm.data() + plm::kPlaylistCount, info->playlistCount);
}

// Ties every playlist object to its record again, writes the numbers into the records and rebuilds the
// entry lists from them.
int RetiePlaylists(CSdAudioInfo* info)
{
    // The loop covers the unused objects too, so their record pointers are set, but numbers are
    // written only up to playlistCount and cleared records stay zero. BuildPlaylists comes last
    // because the records must be in their final places.
    for (int n = 1; n <= kMaxPlaylists; ++n) {
        SdPlaylist& p = info->playlists[n - 1];
        p.record = PlaylistRecord(info->plm.data(), n);
        p.number = uint16_t(n);
        if (n <= info->playlistCount)
            be::Store16(p.record + plrec::kNumber, uint16_t(n));
    }
    const int rc = BuildPlaylists(info);
    return rc == kSdOk ? kSdOk : Fail(rc);
}

// Entry handles live inside the playlist's own array, so the address shows whether one belongs to
// it. The position test then lets callers use position as an index below entryCount.
bool Owns(CSdAudioInfo* info, const SdPlaylist& playlist, const SdEntryHandle* entry)
{
    return entry != nullptr && entry >= playlist.entries.data() && entry < playlist.entries.data() + kMaxPlaylistEntries &&
           entry->inUse && entry->position < playlist.entryCount && info != nullptr;
}

// A handle that TrackOf does not resolve counts as 0, so its entry can still be removed.
uint32_t TimeOf(SdTrackHandle* track)
{
    SdTrack* t = TrackOf(track->owner, track);
    return t != nullptr ? TrackTime(*t) : 0;
}

SdTrack* TrackOfHandle(SdTrackHandle* track)
{
    return track != nullptr ? TrackOf(track->owner, track) : nullptr;
}

} // namespace

SdPlaylistHandle* PlaylistHandleByNumber(CSdAudioInfo* info, unsigned number)
{
    if (info == nullptr || number < 1 || number > info->playlistCount)
        return nullptr;
    for (SdPlaylistHandle& h : info->playlistHandles) {
        if (h.inUse && h.number == number)
            return &h;
    }
    return nullptr;
}

// number is a 1-based index into the owner's playlists and changes with deletes and moves, so a
// handle is resolved again at each use; one beyond the current count yields null.
SdPlaylist* PlaylistOf(SdPlaylistHandle* handle)
{
    if (handle == nullptr || !handle->inUse || handle->owner == nullptr || handle->number < 1 ||
        handle->number > handle->owner->playlistCount)
        return nullptr;
    return &handle->owner->playlists[handle->number - 1];
}

int CreatePlaylist(CSdAudioInfo* info, SdPlaylistHandle** out)
{
    if (info == nullptr)
        return Fail(kSdHandleNotInUse);
    if (info->playlistCount >= kMaxPlaylists)
        return Fail(kSdPlaylistRange);
    // A free handle is found before the image is touched, so running out of handles leaves the
    // card unchanged.
    SdPlaylistHandle* handle = nullptr;
    for (SdPlaylistHandle& h : info->playlistHandles) {
        if (!h.inUse) {
            handle = &h;
            break;
        }
    }
    if (handle == nullptr)
        return Fail(kSdPlaylistRange);
    const unsigned n = info->playlistCount + 1u;
    uint8_t* record = PlaylistRecord(info->plm.data(), int(n));
    std::memset(record, 0, kPlaylistRecordSize);
    std::memcpy(record + plrec::kId, "A3", 2);
    be::Store16(record + plrec::kNumber, uint16_t(n));
    be::Store16(record + plrec::kCreated, 1);
    // The count is raised first because RetiePlaylists writes numbers only for records within it.
    info->playlistCount = uint16_t(n);
    StorePlaylistCount(info);
    if (int rc = RetiePlaylists(info))
        return rc;
    handle->inUse = 1;
    handle->number = uint16_t(n);
    handle->owner = info;
    if (out != nullptr)
        *out = handle;
    return kSdOk;
}

// Closes the gap by moving the later records down. Deleting 2 of 4 copies 3 to 2 and 4 to 3,
// clears record 4, and handles 3 and 4 become 2 and 3, still meaning the same playlists.
int DeletePlaylist(CSdAudioInfo* info, SdPlaylistHandle* playlist)
{
    if (info == nullptr || PlaylistOf(playlist) == nullptr || playlist->owner != info)
        return Fail(kSdPlaylistRange);
    const unsigned n = playlist->number;
    const unsigned count = info->playlistCount;
    for (unsigned k = n; k < count; ++k)
        std::memcpy(PlaylistRecord(info->plm.data(), int(k)), PlaylistRecord(info->plm.data(), int(k + 1)),
                    kPlaylistRecordSize);
    std::memset(PlaylistRecord(info->plm.data(), int(count)), 0, kPlaylistRecordSize);
    info->playlistCount = uint16_t(count - 1);
    StorePlaylistCount(info);
    playlist->inUse = 0;
    for (SdPlaylistHandle& h : info->playlistHandles) {
        if (h.inUse && h.number > n)
            --h.number;
    }
    return RetiePlaylists(info);
}

// target is the 1-based final number. Moving 2 to 4 turns 3 and 4 into 2 and 3; moving 4 to 2
// turns 2 and 3 into 3 and 4. Records and handles follow the same rule, so a handle stays with its
// playlist.
int MovePlaylist(CSdAudioInfo* info, SdPlaylistHandle* playlist, unsigned target)
{
    if (info == nullptr || PlaylistOf(playlist) == nullptr || playlist->owner != info || target < 1 ||
        target > info->playlistCount)
        return Fail(kSdPlaylistRange);
    const unsigned from = playlist->number;
    if (from == target)
        return kSdOk;
    // The first copy below overwrites the moved record, hence the spare copy.
    uint8_t saved[kPlaylistRecordSize];
    std::memcpy(saved, PlaylistRecord(info->plm.data(), int(from)), kPlaylistRecordSize);
    if (from < target) {
        // Ascending order reads a record before it is overwritten; the other direction has to run
        // downwards for the same reason.
        for (unsigned k = from; k < target; ++k)
            std::memcpy(PlaylistRecord(info->plm.data(), int(k)), PlaylistRecord(info->plm.data(), int(k + 1)),
                        kPlaylistRecordSize);
    } else {
        for (unsigned k = from; k > target; --k)
            std::memcpy(PlaylistRecord(info->plm.data(), int(k)), PlaylistRecord(info->plm.data(), int(k - 1)),
                        kPlaylistRecordSize);
    }
    std::memcpy(PlaylistRecord(info->plm.data(), int(target)), saved, kPlaylistRecordSize);
    for (SdPlaylistHandle& h : info->playlistHandles) {
        if (!h.inUse || &h == playlist)
            continue;
        if (from < target && h.number > from && h.number <= target)
            --h.number;
        else if (from > target && h.number >= target && h.number < from)
            ++h.number;
    }
    playlist->number = uint16_t(target);
    return RetiePlaylists(info);
}

int AppendToPlaylist(SdPlaylistHandle* handle, SdTrackHandle* trackHandle)
{
    SdPlaylist* playlist = PlaylistOf(handle);
    SdTrack* track = TrackOfHandle(trackHandle);
    if (playlist == nullptr || track == nullptr || trackHandle->owner != handle->owner)
        return Fail(kSdHandleNotInUse);
    if (playlist->entryCount >= kMaxPlaylistEntries)
        return Fail(kSdEntryRefused);
    const unsigned j = playlist->entryCount;
    SdEntryHandle& entry = playlist->entries[j];
    // Kind 0 marks a playlist entry for TrackHandleOf; position is 0-based and equals the array
    // index.
    entry = SdEntryHandle{0, 1, uint16_t(j), trackHandle};
    playlist->entryCount = uint8_t(j + 1);
    be::Store16(playlist->record + plrec::kEntryCount, uint16_t(j + 1));
    be::Store32(playlist->record + plrec::kTotalTime,
                be::Load32(playlist->record + plrec::kTotalTime) + TrackTime(*track));
    be::Store16(playlist->record + plrec::kEntries + 2 * j, be::Load16(track->entry + tkm::kNumber));
    return kSdOk;
}

int RemoveFromPlaylist(SdPlaylistHandle* handle, SdEntryHandle* entry)
{
    SdPlaylist* playlist = PlaylistOf(handle);
    if (playlist == nullptr || !Owns(handle->owner, *playlist, entry))
        return Fail(kSdNotInPlaylist);
    // These are read first because entry points into the array shifted below. Afterwards the
    // caller's pointer addresses the entry that moved up, or a cleared one if the last was
    // removed.
    const unsigned j = entry->position;
    const unsigned count = playlist->entryCount;
    const uint32_t time = TimeOf(entry->track);
    uint8_t* list = playlist->record + plrec::kEntries;
    // Removing index 1 of 4 moves 2 * (4 - 1 - 1) = 4 bytes, the two numbers behind it; the freed
    // last slot is then zeroed.
    std::memmove(list + 2 * j, list + 2 * (j + 1), 2 * (count - j - 1));
    be::Store16(list + 2 * (count - 1), 0);
    for (unsigned k = j; k + 1 < count; ++k) {
        playlist->entries[k] = playlist->entries[k + 1];
        playlist->entries[k].position = uint16_t(k);
    }
    playlist->entries[count - 1] = SdEntryHandle{};
    playlist->entryCount = uint8_t(count - 1);
    be::Store16(playlist->record + plrec::kEntryCount, uint16_t(count - 1));
    const uint32_t total = be::Load32(playlist->record + plrec::kTotalTime);
    // Stops at 0, as the stored total may be smaller than the track's time and the unsigned
    // difference would wrap.
    be::Store32(playlist->record + plrec::kTotalTime, total > time ? total - time : 0);
    return kSdOk;
}

// target is 1-based while position is 0-based. The total time needs no change, since the tracks in
// the list stay the same.
int MovePlaylistEntry(SdPlaylistHandle* handle, SdEntryHandle* entry, unsigned target)
{
    SdPlaylist* playlist = PlaylistOf(handle);
    if (playlist == nullptr || !Owns(handle->owner, *playlist, entry))
        return Fail(kSdNotInPlaylist);
    const unsigned count = playlist->entryCount;
    const unsigned from = entry->position;
    SdTrack* track = TrackOfHandle(entry->track);
    uint8_t* list = playlist->record + plrec::kEntries;
    // The number in the record must match the entry's track; otherwise record and entry array
    // already disagree, and the move is refused.
    if (target < 1 || target > count || track == nullptr ||
        be::Load16(list + 2 * from) != be::Load16(track->entry + tkm::kNumber))
        return Fail(kSdEntryRefused);
    const unsigned to = target - 1;
    const uint16_t number = be::Load16(list + 2 * from);
    const SdEntryHandle moved = *entry;
    if (from < to) {
        // From index 1 to target 4, to is 3: the numbers at 2 and 3 drop to 1 and 2, and index 3
        // takes the moved one.
        std::memmove(list + 2 * from, list + 2 * (from + 1), 2 * (to - from));
        for (unsigned k = from; k < to; ++k)
            playlist->entries[k] = playlist->entries[k + 1];
    } else if (from > to) {
        std::memmove(list + 2 * (to + 1), list + 2 * to, 2 * (from - to));
        for (unsigned k = from; k > to; --k)
            playlist->entries[k] = playlist->entries[k - 1];
    }
    be::Store16(list + 2 * to, number);
    playlist->entries[to] = moved;
    for (unsigned k = 0; k < count; ++k)
        playlist->entries[k].position = uint16_t(k);
    return kSdOk;
}

// Number 0 selects the catalogue itself, whose name is in the header; other numbers go through
// PlaylistOf. Both places hold code, code and name in a row (52, 54, 56 and 16, 18, 20), so one
// base serves them. name must supply kNameFieldSize bytes, which are copied whole.
int SetListName(SdPlaylistHandle* list, unsigned code1, unsigned code2, const uint8_t* name)
{
    if (list == nullptr || name == nullptr || list->owner == nullptr)
        return Fail(kSdHandleNotInUse);
    uint8_t* base = nullptr;
    if (list->number == 0) {
        base = list->owner->plm.data() + plm::kNameCode1;
    } else {
        SdPlaylist* playlist = PlaylistOf(list);
        if (playlist == nullptr)
            return Fail(kSdHandleNotInUse);
        base = playlist->record + plrec::kNameCode1;
    }
    be::Store16(base, uint16_t(code1));
    be::Store16(base + 2, uint16_t(code2));
    std::memcpy(base + 4, name, kNameFieldSize);
    return kSdOk;
}

int GetListName(SdPlaylistHandle* list, unsigned* code1, unsigned* code2, uint8_t* name)
{
    if (list == nullptr || name == nullptr || code1 == nullptr || code2 == nullptr || list->owner == nullptr)
        return Fail(kSdHandleNotInUse);
    const uint8_t* base = nullptr;
    if (list->number == 0) {
        base = list->owner->plm.data() + plm::kNameCode1;
    } else {
        SdPlaylist* playlist = PlaylistOf(list);
        if (playlist == nullptr)
            return Fail(kSdHandleNotInUse);
        base = playlist->record + plrec::kNameCode1;
    }
    *code1 = be::Load16(base);
    *code2 = be::Load16(base + 2);
    std::memcpy(name, base + 4, kNameFieldSize);
    return kSdOk;
}

// Offers the lowest free numbers without reserving them: a number stays free until AddPicture
// takes it. When too few are free the call fails, yet the ones found stay in numbers.
int FreePictureNumbers(CSdAudioInfo* info, unsigned wanted, std::vector<uint16_t>* numbers)
{
    if (info == nullptr || numbers == nullptr)
        return Fail(kSdHandleNotInUse);
    numbers->clear();
    if (PictureCount(info->pom.data()) > 998)
        return Fail(kSdTooManyPictures);
    for (unsigned n = 1; n <= kMaxPictures && numbers->size() < wanted; ++n) {
        if ((PictureEntry(info->pom.data(), n) & 0xC000) == 0)
            numbers->push_back(uint16_t(n));
    }
    return numbers->size() == wanted ? kSdOk : Fail(kSdTooManyPictures);
}

// Entry, object and handle share the index number - 1, and the number must be free in the three of
// them. The picture starts with no uses; AttachPicture adds the first.
int AddPicture(CSdAudioInfo* info, unsigned number, unsigned display1, unsigned display2, unsigned display3,
               unsigned display4, uint32_t size, unsigned availability, SdPictureHandle** out)
{
    if (info == nullptr)
        return Fail(kSdHandleNotInUse);
    if (PictureCount(info->pom.data()) >= kMaxPictures || number < 1 || number > kMaxPictures)
        return Fail(kSdPictureRefused);
    SdPictureHandle& handle = info->pictureHandles[number - 1];
    SdPicture& picture = info->pictures[number - 1];
    // A number listed in the picture manager is taken even when no track shows it yet.
    if (handle.inUse || picture.inUse || PictureEntryInUse(PictureEntry(info->pom.data(), number)))
        return Fail(kSdPictureRefused);
    picture = SdPicture{};
    picture.inUse = 1;
    picture.number = uint16_t(number);
    picture.display1 = uint16_t(display1);
    picture.display2 = uint8_t(display2);
    picture.display3 = uint8_t(display3);
    picture.display4 = uint16_t(display4);
    picture.size = size;
    picture.availability = uint8_t(availability);
    AddPictureEntry(info->pom.data(), number);
    info->pictureCount = uint16_t(PictureCount(info->pom.data()));
    handle = SdPictureHandle{3, 1, uint16_t(number), info};
    if (out != nullptr)
        *out = &handle;
    return kSdOk;
}

int DeletePicture(CSdAudioInfo* info, SdPictureHandle* handle)
{
    if (info == nullptr || handle == nullptr || !handle->inUse || handle->number < 1 || handle->number > kMaxPictures ||
        PictureCount(info->pom.data()) == 0)
        return Fail(kSdPictureSlot);
    const unsigned n = handle->number;
    handle->inUse = 0;
    DeletePictureEntry(info->pom.data(), n);
    info->pictureCount = uint16_t(PictureCount(info->pom.data()));
    info->pictures[n - 1] = SdPicture{};
    return kSdOk;
}

// Unlike DetachPictureUse, the last release keeps the number: 0x4001 becomes 0x4000, still in use,
// and the picture count stays.
int ReleasePictureUse(CSdAudioInfo* info, SdPictureHandle* handle)
{
    if (info == nullptr || handle == nullptr || !handle->inUse || handle->number < 1 || handle->number > kMaxPictures)
        return Fail(kSdPictureSlot);
    const uint16_t entry = PictureEntry(info->pom.data(), handle->number);
    if (entry == 0 || PictureEntryUses(entry) == 0)
        return Fail(kSdPictureSlot);
    const unsigned uses = PictureEntryUses(entry) - 1;
    SetPictureEntry(info->pom.data(), handle->number, uint16_t(0x4000 | uses));
    info->pictures[handle->number - 1].uses = uint16_t(uses);
    return kSdOk;
}

int AttachPicture(CSdAudioInfo* info, SdTrackHandle* trackHandle, SdPictureHandle* picture)
{
    SdTrack* track = TrackOf(info, trackHandle);
    if (track == nullptr || picture == nullptr || !picture->inUse || picture->number < 1 ||
        picture->number > kMaxPictures)
        return Fail(kSdPictureSlot);
    const unsigned n = picture->number;
    const uint16_t entry = PictureEntry(info->pom.data(), n);
    // Allows at most 1099 uses after this one, since CheckPictureManager refuses an entry with
    // 1100.
    if (PictureEntryUses(entry) >= kMaxPictureUses - 1)
        return Fail(kSdPictureSlot);
    if (track->pictureCount >= kPictureSlots)
        return Fail(kSdTooManyPictures);
    // Collected before anything is written, so a failure here leaves track and card unchanged.
    std::vector<uint16_t> parts;
    if (TrackParts(info, trackHandle, &parts) != kSdOk)
        return Fail(kSdPictureSlot);
    bool alreadyShown = false;
    // Looked up before the new slot is filled, which would otherwise match itself. A picture shown
    // in two slots of a track counts as one use.
    for (unsigned k = 0; k < track->pictureCount; ++k)
        alreadyShown = alreadyShown || track->pictures[k] == &info->pictures[n - 1];
    SdPicture& object = info->pictures[n - 1];
    PictureReference ref;
    ref.number = uint16_t(n);
    ref.display1 = uint8_t(object.display1);
    ref.display2 = object.display2;
    ref.display3 = object.display3;
    const unsigned k = track->pictureCount;
    // A track can span several parts, and the reference goes to the same slot k in the entry of
    // each one, so they agree.
    for (uint16_t p : parts)
        be::Store32(TrackEntry(info->tkm.data(), p) + tkm::kPictureRefs + 4 * k, EncodePictureReference(ref));
    track->pictures[k] = &object;
    track->slots[k] = SdPictureSlotHandle{2, 1, uint8_t(k + 1), picture};
    ++track->pictureCount;
    if (!alreadyShown) {
        object.uses = uint16_t(AttachPictureUse(info->pom.data(), n));
        object.inUse = 1;
    }
    return kSdOk;
}

int DetachPicture(CSdAudioInfo* info, SdTrackHandle* trackHandle, SdPictureSlotHandle* slot)
{
    SdTrack* track = TrackOf(info, trackHandle);
    if (track == nullptr || slot == nullptr || slot->kind != 2 || slot < track->slots.data() ||
        slot >= track->slots.data() + kPictureSlots || !slot->inUse || track->pictureCount == 0 ||
        slot->picture == nullptr)
        return Fail(kSdPictureSlot);
    const unsigned k = unsigned(slot - track->slots.data());
    if (k >= track->pictureCount)
        return Fail(kSdPictureSlot);
    std::vector<uint16_t> parts;
    if (TrackParts(info, trackHandle, &parts) != kSdOk)
        return Fail(kSdPictureSlot);
    // Saved now because the shift below overwrites the element that slot points to.
    const unsigned n = slot->picture->number;
    const unsigned count = track->pictureCount;
    // Closes the gap: removing slot 1 of 3 brings 2 and 3 to 1 and 2, with their numbers
    // rewritten.
    for (unsigned s = k; s + 1 < count; ++s) {
        track->pictures[s] = track->pictures[s + 1];
        track->slots[s] = track->slots[s + 1];
        track->slots[s].slot = uint8_t(s + 1);
    }
    track->pictures[count - 1] = nullptr;
    track->slots[count - 1] = SdPictureSlotHandle{};
    track->pictureCount = uint8_t(count - 1);
    for (uint16_t p : parts) {
        uint8_t* refs = TrackEntry(info->tkm.data(), p) + tkm::kPictureRefs;
        std::memmove(refs + 4 * k, refs + 4 * (k + 1), 4 * (kPictureSlots - k - 1));
        be::Store32(refs + 4 * (kPictureSlots - 1), 0);
    }
    // A picture left in another slot of the track keeps its single use, the counterpart of
    // alreadyShown in AttachPicture.
    bool stillShown = false;
    for (unsigned s = 0; s < track->pictureCount; ++s)
        stillShown = stillShown || track->pictures[s] == &info->pictures[n - 1];
    if (stillShown)
        return kSdOk;
    if (!PictureEntryInUse(PictureEntry(info->pom.data(), n)))
        return Fail(kSdPictureSlot);
    SdPicture& object = info->pictures[n - 1];
    object.uses = uint16_t(DetachPictureUse(info->pom.data(), n));
    info->pictureCount = uint16_t(PictureCount(info->pom.data()));
    // DetachPictureUse has freed the number by now; clearing object and handle lets AddPicture
    // take it again.
    if (object.uses == 0) {
        object = SdPicture{};
        info->pictureHandles[n - 1].inUse = 0;
    }
    return kSdOk;
}

// Expects a pointer to one of the handle structures, whose first byte is the kind: 3 is the
// picture handle itself, 2 a slot that leads to one. Other kinds give null.
SdPictureHandle* PictureHandleOf(void* pictureOrSlot)
{
    if (pictureOrSlot == nullptr)
        return nullptr;
    const uint8_t kind = *static_cast<const uint8_t*>(pictureOrSlot);
    if (kind == 3)
        return static_cast<SdPictureHandle*>(pictureOrSlot);
    if (kind == 2)
        return static_cast<SdPictureSlotHandle*>(pictureOrSlot)->picture;
    return nullptr;
}

// Same dispatch for tracks: kind 1 is the track handle, kind 0 a playlist entry that refers to
// one.
SdTrackHandle* TrackHandleOf(void* trackOrEntry)
{
    if (trackOrEntry == nullptr)
        return nullptr;
    const uint8_t kind = *static_cast<const uint8_t*>(trackOrEntry);
    if (kind == 1)
        return static_cast<SdTrackHandle*>(trackOrEntry);
    if (kind == 0)
        return static_cast<SdEntryHandle*>(trackOrEntry)->track;
    return nullptr;
}

} // namespace sdaudio
