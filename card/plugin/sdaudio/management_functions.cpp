/*
 * Checks the arguments of calls on a card's audio management information, passes them to the
 * operations on its CSdAudioInfo and turns their kSd codes into the kSda codes callers see.
 * Tracks, playlist entries, pictures and picture slots arrive as untyped pointers whose first byte
 * tells the kind. The Live helpers resolve such a pointer to a handle in use with a known owner,
 * and the functions rely on that before they touch the object behind it. A playlist and the
 * catalogue share one handle type, so list functions first establish that the list is live and
 * then branch on which it is.
 */
#include "card/plugin/sdaudio/management_functions.h"

#include <cstring>
#include <vector>

#include "big_endian.h"
#include "card/plugin/sdaudio/playlist_operations.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/track_text_store.h"

namespace sdaudio {

namespace {

// Values of the first byte of a handle. The byte is read through the untyped pointer before any
// cast, so the kind has to stay the first member of every handle type.
constexpr uint8_t kEntryKind = 0;
constexpr uint8_t kTrackKind = 1;
constexpr uint8_t kSlotKind = 2;

// The track handle in use behind a track or entry handle, or null.
SdTrackHandle* LiveTrack(void* handle)
{
    if (handle == nullptr)
        return nullptr;
    const uint8_t kind = *static_cast<const uint8_t*>(handle);
    // An entry is tested before it is followed, so that an entry no longer in use does not lead to
    // a track that is still there.
    if (kind == kEntryKind && !static_cast<SdEntryHandle*>(handle)->inUse)
        return nullptr;
    SdTrackHandle* track = TrackHandleOf(handle);
    // The order matters: the owner is needed for the TrackOf lookup. A handle that passes has a
    // non-null object, which is why TrackObject results are used unchecked below.
    if (track == nullptr || !track->inUse || track->owner == nullptr || TrackOf(track->owner, track) == nullptr)
        return nullptr;
    return track;
}

// Call this only with a handle that LiveTrack returned; the owner is dereferenced without a test.
SdTrack* TrackObject(SdTrackHandle* track) { return TrackOf(track->owner, track); }

// The catalogue handle or a playlist handle in use.
bool LiveList(const SdPlaylistHandle* list)
{
    if (list == nullptr || list->owner == nullptr || !list->inUse)
        return false;
    // The catalogue is recognised by its address inside the owner, as it is not one of the
    // playlists. For any other list that passes, PlaylistOf is known to be non-null, and later
    // code dereferences it on that ground.
    return list == &list->owner->catalogue || PlaylistOf(const_cast<SdPlaylistHandle*>(list)) != nullptr;
}

// Reads the owner, so LiveList has to come first; the conditions below are written in that order.
bool IsCatalogue(const SdPlaylistHandle* list) { return list == &list->owner->catalogue; }

// The picture handle in use behind a picture or slot handle, or null.
SdPictureHandle* LivePicture(void* handle)
{
    SdPictureHandle* picture = PictureHandleOf(handle);
    // The range test is what allows number - 1 to be used as an index into the owner's pictures.
    if (picture == nullptr || !picture->inUse || picture->owner == nullptr || picture->number < 1 ||
        picture->number > kMaxPictures)
        return nullptr;
    return picture;
}

// Folds every failure into kSdaInvalid. Functions that give a more telling code compare the result
// themselves instead of using this.
uint32_t Ok(int rc) { return rc == kSdOk ? 0 : kSdaInvalid; }

} // namespace

uint32_t SDA_SetTrackText(void* track, unsigned code1, unsigned code2, const uint8_t* record)
{
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr || record == nullptr)
        return kSdaInvalid;
    return Ok(SetTrackText(t->owner, t, code1, code2, record));
}

uint32_t SDA_GetTrackText(void* track, unsigned* code1, unsigned* code2, uint8_t* record)
{
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr || code1 == nullptr || code2 == nullptr || record == nullptr)
        return kSdaInvalid;
    // The text is read straight from the track's stored entry, where the two codes are big-endian:
    // the bytes 01 02 give 0x0102. The caller's `record` must hold kTextRecordSize bytes, and no
    // terminator is added.
    const uint8_t* entry = TrackObject(t)->entry;
    *code1 = be::Load16(entry + tkm::kTextCode1);
    *code2 = be::Load16(entry + tkm::kTextCode2);
    std::memcpy(record, entry + tkm::kText, kTextRecordSize);
    return 0;
}

uint32_t SDA_ListParts(void* track, uint32_t* count, uint16_t* numbers)
{
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr || count == nullptr || numbers == nullptr)
        return kSdaInvalid;
    // The numbers are gathered here first, so a failure leaves the caller's array and count alone.
    // No array size is passed in, so the caller must provide room for the longest list a track can
    // have.
    std::vector<uint16_t> parts;
    const int rc = TrackParts(t->owner, t, &parts);
    // A contradiction in the index keeps its own code, so that a caller can tell damaged
    // management data from a bad handle.
    if (rc == kSdIndexContradiction)
        return kSdaPartsDiffer;
    if (rc != kSdOk)
        return kSdaInvalid;
    std::memcpy(numbers, parts.data(), parts.size() * sizeof(uint16_t));
    *count = uint32_t(parts.size());
    return 0;
}

// All the outputs are required, even when only one is of interest. The frequency and channel count
// can come back untouched on success, so the caller should set them beforehand to recognise an
// unknown value.
uint32_t SDA_GetTrackInfo(void* track, uint32_t* timeMs, uint8_t* codingType, uint8_t* parameter, uint32_t* hz,
                          uint8_t* isrc, uint8_t* byte55, uint8_t* channels)
{
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr || timeMs == nullptr || codingType == nullptr || parameter == nullptr || hz == nullptr ||
        isrc == nullptr || byte55 == nullptr || channels == nullptr)
        return kSdaInvalid;
    TrackCodingInfo info;
    if (GetTrackCodingInfo(t->owner, t, &info) != kSdOk)
        return kSdaInvalid;
    *timeMs = info.timeMs;
    *codingType = info.codingType;
    *parameter = info.codingParameter;
    if (info.samplingFrequency != 0) // an unknown frequency code leaves it as it was
        *hz = info.samplingFrequency;
    // A fixed kIsrcSize bytes are copied, without a terminator.
    std::memcpy(isrc, info.isrc, kIsrcSize);
    *byte55 = info.byte55;
    if (info.channels != 0)
        *channels = info.channels;
    return 0;
}

uint32_t SDA_GetPictureCount(void* track, uint32_t* count)
{
    // The null tests come before the handle is resolved, so that a null handle, a null output and
    // a handle no longer in use give three different codes.
    if (track == nullptr)
        return kSdaNullHandle;
    if (count == nullptr)
        return kSdaNullOut;
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr)
        return kSdaInvalid;
    *count = TrackObject(t)->pictureCount;
    return 0;
}

uint32_t SDA_GetAttributes(void* track, unsigned* flag, unsigned* value)
{
    if (track == nullptr)
        return kSdaNullHandle;
    // A null output pointer gives the same code here as an out-of-range value does in
    // SDA_SetAttributes.
    if (flag == nullptr)
        return kSdaBadFlag;
    if (value == nullptr)
        return kSdaBadValue;
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr)
        return kSdaInvalid;
    return Ok(GetTrackAttributes(t->owner, t, flag, value));
}

uint32_t SDA_SetAttributes(void* track, unsigned flag, unsigned value)
{
    if (track == nullptr)
        return kSdaNullHandle;
    // Both values are unsigned, so one comparison bounds each: flag is 0 or 1, value 0 to 2.
    if (flag > 1)
        return kSdaBadFlag;
    if (value > 2)
        return kSdaBadValue;
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr)
        return kSdaInvalid;
    return Ok(SetTrackAttributes(t->owner, t, flag, value));
}

uint32_t SDA_GetPictureSlot(void* track, unsigned slot, void** out)
{
    if (track == nullptr)
        return kSdaNullHandle;
    // Slots count from 0, unlike entries, parts and pictures, which count from 1. A slot that no
    // track can have is a bad number.
    if (slot >= unsigned(kPictureSlots))
        return kSdaBadNumber;
    if (out == nullptr)
        return kSdaNullOut;
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr)
        return kSdaInvalid;
    SdTrack* object = TrackObject(t);
    // A possible slot that this track does not fill is merely invalid: with pictureCount 2, slots
    // 0 and 1 can be answered and slot 2 cannot. The answer points into the track object and is
    // not a copy.
    if (slot >= object->pictureCount || !object->slots[slot].inUse)
        return kSdaInvalid;
    *out = &object->slots[slot];
    return 0;
}

uint32_t SDA_SetTrackTime(void* track, uint32_t timeMs)
{
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr)
        return kSdaInvalid;
    return Ok(SetTrackTime(t->owner, t, timeMs));
}

uint32_t SDA_GetPartExtents(void* track, uint32_t* count, uint32_t* offsets, uint32_t* sizes)
{
    if (track == nullptr)
        return kSdaNullHandle;
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr || count == nullptr || offsets == nullptr || sizes == nullptr)
        return kSdaInvalid;
    // The part numbers serve only to give the count and are not handed out. Both output arrays
    // need room for one value per part.
    std::vector<uint16_t> numbers;
    std::vector<uint32_t> first, bytes;
    if (TrackPartExtents(t->owner, t, &numbers, &first, &bytes) != kSdOk)
        return kSdaInvalid;
    std::memcpy(offsets, first.data(), first.size() * sizeof(uint32_t));
    std::memcpy(sizes, bytes.data(), bytes.size() * sizeof(uint32_t));
    *count = uint32_t(numbers.size());
    return 0;
}

uint32_t SDA_PositionToOffset(void* track, uint32_t timeMs, unsigned* part, uint32_t* offset)
{
    if (track == nullptr)
        return kSdaNullHandle;
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr)
        return kSdaInvalid;
    return Ok(TrackPositionToOffset(t->owner, t, timeMs, part, offset));
}

uint32_t SDA_CheckCoding(void* track)
{
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr)
        return kSdaInvalid;
    const CSdAudioInfo* info = t->owner;
    // Compares the two management files as they lie in memory, at the track's index position, so
    // it sees their current bytes and not a copy kept in the handle.
    return CodingConsistent(info->plm.data(), info->tkm.data(), TrackObject(t)->indexPosition) ? 0 : kSdaPartsDiffer;
}

uint32_t SDA_CheckNewTrack(CSdAudioInfo* info, unsigned codingType, unsigned frameKind, unsigned parameter,
                           uint32_t hz, unsigned channels, uint32_t totalFrames, unsigned unitDurationMs,
                           unsigned parts)
{
    if (info == nullptr)
        return kSdaInvalid;
    const int rc = CheckNewTrack(info, codingType, frameKind, parameter, hz, channels, totalFrames, unitDurationMs,
                                 parts);
    // A full index is told apart from unsuitable parameters, because the caller can cure the first
    // by deleting tracks.
    return rc == kSdNoIndexRoom ? kSdaNoIndexRoom : Ok(rc);
}

uint32_t SDA_PlanTrack(CSdAudioInfo* info, unsigned codingType, unsigned frameKind, uint32_t hz, uint32_t durationMs,
                       unsigned unitDurationMs, unsigned* parts, unsigned* framesPerUnit, uint32_t* frames)
{
    if (info == nullptr || parts == nullptr || framesPerUnit == nullptr || frames == nullptr)
        return kSdaInvalid;
    const int rc = PlanTrack(info, codingType, frameKind, hz, durationMs, unitDurationMs, parts, framesPerUnit, frames);
    return rc == kSdNoIndexRoom ? kSdaNoIndexRoom : Ok(rc);
}

uint32_t SDA_AddTrack(SdPlaylistHandle* list, const NewTrackRequest& request, void** out)
{
    if (!LiveList(list) || out == nullptr)
        return kSdaInvalid;
    SdTrackHandle* track = nullptr;
    // Every reason for failure gives one code here; SDA_CheckNewTrack beforehand tells a lack of
    // index room from the rest.
    if (AddTrack(list->owner, request, &track) != kSdOk)
        return kSdaAddFailed;
    *out = track;
    // The track is created in the owner first and appended second. When the append is refused, its
    // code is returned but the track exists and `out` already holds it, so the caller can still
    // append it elsewhere or delete it.
    return IsCatalogue(list) ? 0 : SDA_AppendToPlaylist(list, track);
}

uint32_t SDA_DeleteTrack(CSdAudioInfo* info, void* track)
{
    SdTrackHandle* t = LiveTrack(track);
    // The owner must be the given object, or the deletion would be applied to another card's data.
    // An entry handle is accepted too, and then the track behind it is deleted, not just the
    // entry.
    if (info == nullptr || t == nullptr || t->owner != info)
        return kSdaInvalid;
    return Ok(DeleteTrack(info, t));
}

uint32_t SDA_DeleteParts(CSdAudioInfo* info, const uint16_t* numbers, unsigned count)
{
    if (info == nullptr || numbers == nullptr)
        return kSdaInvalid;
    return DeleteParts(info, numbers, count) == kSdOk ? 0 : kSdaPartsDiffer;
}

uint32_t SDA_TrackOfPart(CSdAudioInfo* info, unsigned number, void** out)
{
    if (info == nullptr)
        return kSdaNullHandle;
    if (out == nullptr)
        return kSdaNullOut;
    // Part numbers start at 1. A number outside the range is kept apart from one in range for
    // which no track is found, which gives kSdaInvalid.
    if (number < 1 || number > unsigned(kMaxParts))
        return kSdaBadNumber;
    SdTrackHandle* track = nullptr;
    if (TrackByFirstPart(info, number, &track) != kSdOk)
        return kSdaInvalid;
    *out = track;
    return 0;
}

uint32_t SDA_GetCatalogue(CSdAudioInfo* info, SdPlaylistHandle** out)
{
    if (info == nullptr || out == nullptr)
        return kSdaInvalid;
    *out = &info->catalogue;
    return 0;
}

uint32_t SDA_GetPlaylistCount(CSdAudioInfo* info, uint32_t* count)
{
    if (info == nullptr || count == nullptr)
        return kSdaInvalid;
    *count = info->playlistCount;
    return 0;
}

uint32_t SDA_GetPlaylist(CSdAudioInfo* info, unsigned number, SdPlaylistHandle** out)
{
    if (info == nullptr || out == nullptr)
        return kSdaInvalid;
    // No range test is made here: whatever number has no playlist comes back as null.
    SdPlaylistHandle* playlist = PlaylistHandleByNumber(info, number);
    if (playlist == nullptr)
        return kSdaNoPlaylist;
    *out = playlist;
    return 0;
}

uint32_t SDA_CreatePlaylist(CSdAudioInfo* info, SdPlaylistHandle** out)
{
    if (info == nullptr || out == nullptr)
        return kSdaInvalid;
    return CreatePlaylist(info, out) == kSdOk ? 0 : kSdaCreateRefused;
}

uint32_t SDA_MovePlaylist(CSdAudioInfo* info, unsigned target, SdPlaylistHandle* playlist)
{
    // The catalogue has a live handle too, but it is not one of the numbered playlists and can be
    // neither moved nor deleted.
    if (info == nullptr || !LiveList(playlist) || IsCatalogue(playlist) || playlist->owner != info)
        return kSdaInvalid;
    return MovePlaylist(info, playlist, target) == kSdOk ? 0 : kSdaMoveRefused;
}

uint32_t SDA_DeletePlaylist(CSdAudioInfo* info, SdPlaylistHandle* playlist)
{
    if (info == nullptr || !LiveList(playlist) || IsCatalogue(playlist) || playlist->owner != info)
        return kSdaInvalid;
    return Ok(DeletePlaylist(info, playlist));
}

uint32_t SDA_ObjectOfList(SdPlaylistHandle* list, CSdAudioInfo** out)
{
    if (!LiveList(list) || out == nullptr)
        return kSdaInvalid;
    *out = list->owner;
    return 0;
}

uint32_t SDA_GetEntryCount(SdPlaylistHandle* list, uint32_t* count)
{
    if (!LiveList(list) || count == nullptr)
        return kSdaInvalid;
    *count = IsCatalogue(list) ? list->owner->trackCount : PlaylistOf(list)->entryCount;
    return 0;
}

uint32_t SDA_GetEntry(SdPlaylistHandle* list, unsigned number, void** out)
{
    if (!LiveList(list) || out == nullptr)
        return kSdaInvalid;
    // The catalogue yields track handles and a playlist yields entry handles. Either can be passed
    // to the track functions, because LiveTrack resolves both.
    if (IsCatalogue(list)) {
        SdTrackHandle* track = nullptr;
        if (TrackByOrdinal(list->owner, number, &track) != kSdOk)
            return kSdaInvalid;
        *out = track;
        return 0;
    }
    SdPlaylist* playlist = PlaylistOf(list);
    // Entries count from 1, and 0 has to be refused before the subtraction, which would wrap
    // around. With entryCount 3, numbers 1 to 3 reach entries 0 to 2.
    if (number < 1 || number > playlist->entryCount || !playlist->entries[number - 1].inUse)
        return kSdaInvalid;
    *out = &playlist->entries[number - 1];
    return 0;
}

uint32_t SDA_AppendToPlaylist(SdPlaylistHandle* playlist, void* track)
{
    if (!LiveList(playlist) || track == nullptr)
        return kSdaInvalid;
    // Tracks enter the catalogue through SDA_AddTrack and not by being appended.
    if (IsCatalogue(playlist))
        return kSdaCatalogueAppend;
    // An entry of another playlist serves as well as a track handle here, as long as both lists
    // belong to the same object.
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr || t->owner != playlist->owner)
        return kSdaInvalid;
    return AppendToPlaylist(playlist, t) == kSdOk ? 0 : kSdaAppendRefused;
}

uint32_t SDA_RemoveFromPlaylist(SdPlaylistHandle* playlist, void* entry)
{
    if (!LiveList(playlist) || entry == nullptr)
        return kSdaInvalid;
    if (IsCatalogue(playlist))
        return kSdaCatalogueRemove;
    // A track handle would not tell which entry is meant, and the cast below is right only for
    // this kind.
    if (*static_cast<const uint8_t*>(entry) != kEntryKind)
        return kSdaInvalid;
    return RemoveFromPlaylist(playlist, static_cast<SdEntryHandle*>(entry)) == kSdOk ? 0 : kSdaRemoveRefused;
}

uint32_t SDA_CheckRoom(SdPlaylistHandle* list, unsigned count)
{
    if (!LiveList(list))
        return kSdaInvalid;
    // For the catalogue `count` is a number of parts: with 5 left, 5 passes and 6 is refused. The
    // unsigned subtraction relies on usedCount not exceeding kMaxParts.
    if (IsCatalogue(list))
        return unsigned(kMaxParts) - list->owner->usedCount < count ? kSdaNoIndexRoom : 0;
    // For a playlist the answer is whether one more entry fits; `count` matters only as zero or
    // not, and zero passes even when the list is full.
    return PlaylistOf(list)->entryCount >= kMaxPlaylistEntries && count != 0 ? kSdaAppendRefused : 0;
}

uint32_t SDA_MoveEntry(SdPlaylistHandle* list, void* entry, unsigned target)
{
    if (!LiveList(list) || entry == nullptr)
        return kSdaInvalid;
    const uint8_t kind = *static_cast<const uint8_t*>(entry);
    if (IsCatalogue(list)) {
        // The kind is tested although LiveTrack would also resolve an entry, so a playlist entry
        // cannot move its track in the catalogue by mistake.
        SdTrackHandle* t = kind == kTrackKind ? LiveTrack(entry) : nullptr;
        if (t == nullptr || t->owner != list->owner)
            return kSdaInvalid;
        return MoveTrack(list->owner, t, target) == kSdOk ? 0 : kSdaEntryMoveRefused;
    }
    if (kind != kEntryKind)
        return kSdaInvalid;
    return MovePlaylistEntry(list, static_cast<SdEntryHandle*>(entry), target) == kSdOk ? 0 : kSdaEntryMoveRefused;
}

uint32_t SDA_SetListName(SdPlaylistHandle* list, unsigned code1, unsigned code2, const uint8_t* name)
{
    if (!LiveList(list) || name == nullptr)
        return kSdaInvalid;
    // Tested here and in SDA_GetListName alike, so a list that cannot be named cannot be asked for
    // its name either.
    if (list->number > kMaxParts)
        return kSdaNoPlaylist;
    return Ok(SetListName(list, code1, code2, name));
}

uint32_t SDA_GetListName(SdPlaylistHandle* list, unsigned* code1, unsigned* code2, uint8_t* name)
{
    if (!LiveList(list) || code1 == nullptr || code2 == nullptr || name == nullptr)
        return kSdaInvalid;
    if (list->number > kMaxParts)
        return kSdaNoPlaylist;
    return Ok(GetListName(list, code1, code2, name));
}

uint32_t SDA_FreePictureNumbers(CSdAudioInfo* info, unsigned wanted, uint32_t* count, uint16_t* numbers)
{
    if (info == nullptr)
        return kSdaNullHandle;
    if (count == nullptr || numbers == nullptr)
        return kSdaNullOut;
    // The caller's array receives as many numbers as were gathered here and must have room for
    // them; any failure to gather them is reported as the picture limit.
    std::vector<uint16_t> free;
    if (FreePictureNumbers(info, wanted, &free) != kSdOk)
        return kSdaPictureLimit;
    std::memcpy(numbers, free.data(), free.size() * sizeof(uint16_t));
    *count = uint32_t(free.size());
    return 0;
}

uint32_t SDA_AddPicture(CSdAudioInfo* info, unsigned number, unsigned display1, unsigned display2, unsigned display3,
                        unsigned display4, uint32_t size, unsigned availability, void** out)
{
    if (info == nullptr)
        return kSdaNullHandle;
    if (out == nullptr)
        return kSdaNullOut;
    // The accepted fields are display1 from 0 to 2, display3 0 or 1, and the other two 0. The size
    // and availability are passed on without a test here.
    if (number < 1 || number > kMaxPictures || display1 > 2 || display2 != 0 || display3 > 1 || display4 != 0)
        return kSdaBadPictureFields;
    // With 999 pictures one more is let through; with 1000 it is refused before anything is
    // changed.
    if (PictureCount(info->pom.data()) >= 1000)
        return kSdaPictureLimit;
    SdPictureHandle* picture = nullptr;
    if (AddPicture(info, number, display1, display2, display3, display4, size, availability, &picture) != kSdOk)
        return kSdaInvalid;
    *out = picture;
    return 0;
}

uint32_t SDA_DeletePicture(CSdAudioInfo* info, void* picture)
{
    if (info == nullptr || picture == nullptr)
        return kSdaNullHandle;
    // LivePicture also resolves a slot handle, so a picture can be named through the slot of a
    // track that shows it.
    return Ok(DeletePicture(info, LivePicture(picture)));
}

uint32_t SDA_ReleasePictureUse(CSdAudioInfo* info, void* picture)
{
    if (info == nullptr || picture == nullptr)
        return kSdaNullHandle;
    return Ok(ReleasePictureUse(info, LivePicture(picture)));
}

uint32_t SDA_GetPicture(CSdAudioInfo* info, unsigned number, void** out)
{
    if (info == nullptr)
        return kSdaNullHandle;
    if (out == nullptr)
        return kSdaNullOut;
    if (number < 1 || number > kMaxPictures)
        return kSdaBadNumber;
    SdPictureHandle& handle = info->pictureHandles[number - 1];
    if (!handle.inUse) {
        // No operation is called on this path, so the detailed error is recorded here.
        SetSdAudioLastError(kSdHandleNotInUse);
        return kSdaInvalid;
    }
    *out = &handle;
    return 0;
}

uint32_t SDA_GetPictureInfo(void* picture, SdaPictureInfo* out)
{
    if (picture == nullptr)
        return kSdaNullHandle;
    if (out == nullptr)
        return kSdaNullOut;
    SdPictureHandle* p = LivePicture(picture);
    if (p == nullptr)
        return kSdaInvalid;
    const SdPicture& object = p->owner->pictures[p->number - 1];
    // The display fields come from the stored object, while size and availability are described
    // anew, so that these two reflect the state at the time of the call.
    SdPicture fresh;
    DescribePicture(p->owner, p->number, &fresh);
    *out = SdaPictureInfo{p->number, object.display1, object.display2, object.display3, object.display4, fresh.size,
                          fresh.availability};
    return 0;
}

uint32_t SDA_GetPictureUses(void* picture, uint32_t* count)
{
    if (picture == nullptr)
        return kSdaNullHandle;
    if (count == nullptr)
        return kSdaNullOut;
    SdPictureHandle* p = LivePicture(picture);
    if (p == nullptr)
        return kSdaInvalid;
    *count = PictureEntryUses(PictureEntry(p->owner->pom.data(), p->number));
    return 0;
}

uint32_t SDA_ObjectOfPicture(void* picture, CSdAudioInfo** out)
{
    SdPictureHandle* p = LivePicture(picture);
    if (p == nullptr || out == nullptr)
        return kSdaNullHandle;
    *out = p->owner;
    return 0;
}

uint32_t SDA_ObjectOfTrack(void* track, CSdAudioInfo** out)
{
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr || out == nullptr)
        return kSdaInvalid;
    *out = t->owner;
    return 0;
}

uint32_t SDA_TrackOfEntry(void* track, void** out)
{
    // A track handle gives itself back, so a caller can pass either kind and go on with the track.
    SdTrackHandle* t = LiveTrack(track);
    if (t == nullptr || out == nullptr)
        return kSdaInvalid;
    *out = t;
    return 0;
}

uint32_t SDA_AttachPicture(void* track, void* picture)
{
    if (track == nullptr)
        return kSdaNullHandle;
    if (picture == nullptr)
        return kSdaNullOut;
    SdTrackHandle* t = LiveTrack(track);
    SdPictureHandle* p = LivePicture(picture);
    // Track and picture must belong to the same object, as a picture number means something only
    // within its own card.
    if (t == nullptr || p == nullptr || p->owner != t->owner)
        return kSdaInvalid;
    // Two limits share one code: the number of pictures on the card and the slots of this track.
    if (PictureCount(t->owner->pom.data()) >= 1000 || TrackObject(t)->pictureCount >= kPictureSlots)
        return kSdaPictureLimit;
    return Ok(AttachPicture(t->owner, t, p));
}

uint32_t SDA_DetachPicture(void* track, void* slot)
{
    if (track == nullptr)
        return kSdaNullHandle;
    if (slot == nullptr)
        return kSdaNullOut;
    SdTrackHandle* t = LiveTrack(track);
    // The picture's own handle is refused: it does not say which slot of the track to clear, and
    // the cast below needs a slot handle.
    if (t == nullptr || *static_cast<const uint8_t*>(slot) != kSlotKind)
        return kSdaInvalid;
    if (PictureCount(t->owner->pom.data()) >= kMaxPictures)
        return kSdaPictureLimit;
    return Ok(DetachPicture(t->owner, t, static_cast<SdPictureSlotHandle*>(slot)));
}

} // namespace sdaudio
