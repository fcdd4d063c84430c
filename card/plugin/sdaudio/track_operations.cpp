/*
 * Adds, deletes, moves and queries tracks in the in-memory images held by CSdAudioInfo. A change
 * has to keep the kinds and links of the track manager entries, the index of the playlist manager,
 * and the counts and times in agreement. AddTrack appends its track record directly, while
 * DeleteParts and MoveTrack edit the images and have the tracks rebuilt. Both call
 * CapturePartHandles before editing and pass the result to RebuildKeepingHandles, so callers'
 * handles stay with their tracks. Queries by handle resolve it through TrackOf, then read the
 * first entry or walk the parts.
 */
#include "card/plugin/sdaudio/track_operations.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "big_endian.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"

namespace sdaudio {

namespace {

bool ValidNumber(unsigned n) { return n >= 1 && n <= unsigned(kMaxParts); }

uint8_t* Entry(CSdAudioInfo* info, unsigned number) { return TrackEntry(info->tkm.data(), number); }

// Replaces only the low three bits, so the other bits of the kind word survive. `kind` is not
// masked and must fit into those bits.
void SetEntryKind(uint8_t* entry, unsigned kind)
{
    const uint16_t word = be::Load16(entry + tkm::kKind);
    be::Store16(entry + tkm::kKind, uint16_t((word & ~7u) | kind));
}

// The upper six bits of the word are kept; a link of 0 means no successor.
void SetEntryNext(uint8_t* entry, unsigned next)
{
    const uint16_t word = be::Load16(entry + tkm::kNext);
    be::Store16(entry + tkm::kNext, uint16_t((word & ~0x3FFu) | (next & 0x3FF)));
}

// The half-open range selects the section of the index to search: 0 to the used count for used
// parts, the used count to kMaxParts for free ones.
int IndexPositionOf(const CSdAudioInfo* info, unsigned number, int from, int to)
{
    for (int pos = from; pos < to; ++pos) {
        if (IndexNumber(IndexEntry(info->plm.data(), pos)) == number)
            return pos;
    }
    return -1;
}

// The counts live both in `info` and in the image. OrderIndexChains reads the image, so a change
// of the fields has to be followed by this call.
void StoreCounts(CSdAudioInfo* info)
{
    be::Store16(info->plm.data() + plm::kTrackCount, info->trackCount);
    be::Store16(info->plm.data() + plm::kUsedCount, info->usedCount);
}

uint32_t TotalTime(const CSdAudioInfo* info) { return be::Load32(info->plm.data() + plm::kTotalTime); }
void SetTotalTime(CSdAudioInfo* info, uint32_t t) { be::Store32(info->plm.data() + plm::kTotalTime, t); }

// Stored times can disagree with each other, and a plain unsigned subtraction would then wrap to a
// huge value; 500 minus 700 gives 0 instead.
uint32_t SubtractFloor(uint32_t a, uint64_t b) { return b >= a ? 0 : uint32_t(a - b); }

// The used index entries in their order, followed by every free entry sorted by number.
void CompactIndex(CSdAudioInfo* info)
{
    // Keeping the used entries in order preserves the adjacency of a track's parts, which
    // ListTrackParts needs. An index of 1 used, 4 free, 3 used, 2 free becomes 1, 3, 2, 4, so
    // NextFreePartNumbers hands out the lowest free number first.
    std::vector<uint16_t> used, free;
    for (int pos = 0; pos < kMaxParts; ++pos) {
        const uint16_t e = IndexEntry(info->plm.data(), pos);
        (IsUsedKind(IndexKind(e)) ? used : free).push_back(e);
    }
    std::stable_sort(free.begin(), free.end(),
                     [](uint16_t a, uint16_t b) { return IndexNumber(a) < IndexNumber(b); });
    int pos = 0;
    for (uint16_t e : used)
        SetIndexEntry(info->plm.data(), pos++, e);
    for (uint16_t e : free)
        SetIndexEntry(info->plm.data(), pos++, e);
}

} // namespace

uint32_t TrackTime(const SdTrack& track) { return track.entry ? be::Load32(track.entry + tkm::kTime) : 0; }

SdTrack* TrackOf(CSdAudioInfo* info, const SdTrackHandle* track)
{
    // The last condition follows the link back from the track slot, so a handle whose ordinal now
    // belongs to another track is refused. The ordinal is compared with the track count first,
    // which keeps that lookup in range.
    if (info == nullptr || track == nullptr || !track->inUse || track->owner != info || track->ordinal >= info->trackCount ||
        info->tracks[track->ordinal].handle != track) {
        // The error is recorded here, so callers may return kSdHandleNotInUse without calling
        // Fail.
        SetSdAudioLastError(kSdHandleNotInUse);
        return nullptr;
    }
    return &info->tracks[track->ordinal];
}

PartHandles CapturePartHandles(const CSdAudioInfo* info)
{
    // Keyed by part number, because a number stays with its part while ordinals and index
    // positions shift. All parts of a track are entered, so its handle can still be found when
    // only some of them survive.
    PartHandles handles{};
    for (unsigned t = 0; t < info->trackCount && t < unsigned(kMaxTracks); ++t) {
        const SdTrack& track = info->tracks[t];
        if (track.entry == nullptr || track.handle == nullptr)
            continue;
        uint16_t list[kMaxParts];
        const int parts = ListTrackParts(info->plm.data(), track.indexPosition, list, kMaxParts);
        // A broken chain gives -1, the loop does not run, and that track's parts get no handle.
        for (int i = 0; i < parts; ++i)
            handles[list[i]] = track.handle;
    }
    return handles;
}

int RebuildKeepingHandles(CSdAudioInfo* info, const PartHandles& handleOfPart)
{
    // Marks handles already given back in this rebuild, so that no handle serves two tracks.
    std::array<bool, kMaxTracks> kept{};
    int rc = BuildTracks(info);
    if (rc != kSdOk)
        return Fail(rc);
    // BuildTracks hands out handles in order; put every track back under its own handle.
    for (SdTrackHandle& h : info->trackHandles)
        h.inUse = 0;
    // Tracks without an old handle wait for a second pass. Serving them at once could give away a
    // handle that a later track still has to get back.
    std::vector<SdTrack*> needHandle;
    for (unsigned t = 0; t < info->trackCount; ++t) {
        SdTrack& track = info->tracks[t];
        if (track.entry == nullptr)
            return Fail(kSdIndexContradiction);
        SdTrackHandle* h = nullptr;
        uint16_t numbers[kMaxParts];
        const int parts = ListTrackParts(info->plm.data(), track.indexPosition, numbers, kMaxParts);
        // The first part with a known handle decides. After a track's first part was deleted, its
        // next part still leads to the same handle.
        for (int i = 0; i < parts && h == nullptr; ++i) {
            SdTrackHandle* candidate = handleOfPart[numbers[i]];
            if (candidate != nullptr && !kept[size_t(candidate - info->trackHandles.data())])
                h = candidate;
        }
        if (h == nullptr) {
            needHandle.push_back(&track);
            continue;
        }
        kept[size_t(h - info->trackHandles.data())] = true;
        h->inUse = 1;
        h->ordinal = uint16_t(t);
        track.handle = h;
    }
    for (SdTrack* track : needHandle) {
        SdTrackHandle* h = nullptr;
        // Handles of deleted tracks are free again at this point and can be taken.
        for (SdTrackHandle& candidate : info->trackHandles) {
            if (!candidate.inUse && !kept[size_t(&candidate - info->trackHandles.data())]) {
                h = &candidate;
                break;
            }
        }
        if (h == nullptr)
            return Fail(kSdIndexContradiction);
        kept[size_t(h - info->trackHandles.data())] = true;
        h->inUse = 1;
        h->ordinal = uint16_t(track - info->tracks.data());
        track->handle = h;
    }
    rc = BuildPlaylists(info);
    return rc == kSdOk ? kSdOk : Fail(rc);
}

int CheckNewTrack(CSdAudioInfo* info, unsigned codingType, unsigned frameKind, unsigned parameter, uint32_t hz,
                  unsigned channels, uint32_t totalFrames, unsigned unitDurationMs, unsigned parts)
{
    if (info == nullptr)
        return Fail(kSdHandleNotInUse);
    if (codingType > kCodingMpeg)
        return Fail(kSdBadCodingType);
    if (channels != 1 && channels != 2)
        return Fail(kSdBadChannels);
    // The upper bound depends on the frame kind; 255 is accepted outside the range.
    const unsigned maxParameter = frameKind == 1 ? 96 : frameKind == 2 ? 80 : 72;
    if (parameter != 255 && (parameter < 16 || parameter > maxParameter))
        return Fail(kSdBadParameter);
    if (SamplingFrequencyCode(hz) < 0)
        return Fail(kSdBadFrequency);
    // Coding type and frequency are already known to be valid, so zero frames per unit means a
    // unit too short for one frame, such as 20 ms at 43 frames per second.
    if (totalFrames == 0 || unitDurationMs == 0 || FramesPerUnit(unitDurationMs, FramesPerSecond(codingType, hz)) == 0)
        return Fail(kSdBadFrames);
    // At most 999 index entries can be in use: with 997 used, 2 new parts are accepted and 3 are
    // refused.
    if (unsigned(info->usedCount) + parts >= 1000)
        return Fail(kSdNoIndexRoom);
    return kSdOk;
}

int PlanTrack(CSdAudioInfo* info, unsigned codingType, unsigned frameKind, uint32_t hz, uint32_t durationMs,
              unsigned unitDurationMs, unsigned* parts, unsigned* framesPerUnit, uint32_t* frames)
{
    if (info == nullptr || parts == nullptr || framesPerUnit == nullptr || frames == nullptr)
        return Fail(kSdHandleNotInUse);
    if (codingType > kCodingMpeg)
        return Fail(kSdBadCodingType);
    if (SamplingFrequencyCode(hz) < 0)
        return Fail(kSdBadFrequency);
    if (durationMs == 0 || unitDurationMs == 0)
        return Fail(kSdBadFrames);
    const unsigned h = FramesPerUnit(unitDurationMs, FramesPerSecond(codingType, hz));
    if (h == 0)
        return Fail(kSdBadFrames);
    // MPEG frames of a kind other than MPEG-1 or MPEG-2 have no frame length to plan with.
    const bool knownKind = codingType == kCodingAac || frameKind == 1 || frameKind == 2;
    const uint64_t l = knownKind ? uint64_t(hz) * durationMs / (uint64_t(SamplesPerFrame(frameKind)) * 1000) : 0;
    // For AAC at 44,100 Hz, 696,598 ms give 29,999 frames. With 86 frames per unit a full part
    // holds 21,672, so the division yields 1 and the plan is 2 parts. The outputs are written only
    // after the index is known to have room.
    const uint64_t n = l / (uint64_t(h) * kMaxUnitsPerPart) + 1;
    if (info->usedCount + n >= 1000)
        return Fail(kSdNoIndexRoom);
    *parts = unsigned(n);
    *framesPerUnit = h;
    *frames = uint32_t(l);
    return kSdOk;
}

// Reads the numbers behind the used entries without reserving them: the index does not change, so
// a second call before AddTrack returns the same numbers. An entry there that is not free means
// that used count and index disagree. On failure `numbers` can hold a partial list.
int NextFreePartNumbers(const CSdAudioInfo* info, unsigned parts, std::vector<uint16_t>* numbers)
{
    if (info == nullptr || numbers == nullptr)
        return Fail(kSdHandleNotInUse);
    numbers->clear();
    for (int pos = info->usedCount; pos < kMaxParts && numbers->size() < parts; ++pos) {
        const uint16_t e = IndexEntry(info->plm.data(), pos);
        if (!IsFreeKind(IndexKind(e)) || !ValidNumber(IndexNumber(e)))
            return Fail(kSdIndexContradiction);
        numbers->push_back(uint16_t(IndexNumber(e)));
    }
    return numbers->size() == parts ? kSdOk : Fail(kSdNoIndexRoom);
}

int AddTrack(CSdAudioInfo* info, const NewTrackRequest& r, SdTrackHandle** out)
{
    const unsigned n = unsigned(r.parts.size());
    if (int rc = CheckNewTrack(info, r.codingType, r.frameKind, r.codingParameter, r.samplingFrequency, r.channels,
                               r.totalFrames, r.unitDurationMs, n))
        return rc;
    if (n == 0 || info->trackCount >= kMaxTracks)
        return Fail(kSdNoIndexRoom);
    const unsigned f = FramesPerUnit(r.unitDurationMs, FramesPerSecond(r.codingType, r.samplingFrequency));
    std::vector<PartLayout> layout(n);
    // The layout is computed from the frame count and must come to exactly as many parts as the
    // request supplies.
    if (LayoutParts(r.totalFrames, f, SamplesPerFrame(r.frameKind), r.samplingFrequency, layout.data(), n) != n)
        return Fail(kSdBadFrames);
    for (unsigned u = 0; u < n; ++u) {
        const NewTrackPart& part = r.parts[u];
        // A part must bring one size per unit; 30,000 frames at 86 per unit take 252 sizes for the
        // first part and 97 for the second.
        if (part.unitSizes.size() != layout[u].units || !ValidNumber(part.number))
            return Fail(kSdBadFrames);
        for (unsigned v = 0; v < u; ++v) {
            if (r.parts[v].number == part.number)
                return Fail(kSdIndexContradiction);
        }
    }
    // Every number must be a free index entry; the free entries are brought behind the used ones in
    // request order before anything else changes.
    const int used = info->usedCount;
    for (unsigned u = 0; u < n; ++u) {
        // The search starts behind the parts already placed, so a swap touches neither a used
        // entry nor an earlier part of this request. With 5 entries used and numbers 9 and 7
        // requested, position 5 receives 9 and position 6 receives 7.
        const int pos = IndexPositionOf(info, r.parts[u].number, used + int(u), kMaxParts);
        if (pos < 0 || !IsFreeKind(IndexKind(IndexEntry(info->plm.data(), pos))))
            return Fail(kSdIndexContradiction);
        const uint16_t a = IndexEntry(info->plm.data(), used + int(u));
        SetIndexEntry(info->plm.data(), used + int(u), IndexEntry(info->plm.data(), pos));
        SetIndexEntry(info->plm.data(), pos, a);
    }
    const int frequencyCode = SamplingFrequencyCode(r.samplingFrequency);
    // The frequency code fills the upper four bits and 2 stands for two channels: 44,100 Hz stereo
    // becomes 0x12, which GetTrackCodingInfo takes apart again.
    const uint8_t format = uint8_t((frequencyCode << 4) | (r.channels != 1 ? 2 : 0));
    for (unsigned u = 0; u < n; ++u) {
        const NewTrackPart& part = r.parts[u];
        const unsigned kind = n == 1 ? kOnlyPart : u == 0 ? kFirstPart : u + 1 == n ? kLastPart : kMiddlePart;
        uint8_t* e = Entry(info, part.number);
        std::memcpy(e + tkm::kId, "A4", 2);
        be::Store16(e + tkm::kNumber, part.number);
        std::memset(e + tkm::kPictureRefs, 0, 4 * kPictureSlots + 4);
        be::Store16(e + tkm::kKind, uint16_t(kind));
        // The last part keeps a link of 0; an earlier part has its link filled in by the following
        // round, once its successor is written.
        be::Store16(e + tkm::kNext, 0);
        if (u > 0)
            SetEntryNext(Entry(info, r.parts[u - 1].number), part.number);
        // `used` is the count from before this track and stays fixed, while info->usedCount grows
        // inside the loop.
        SetIndexEntry(info->plm.data(), used + int(u), MakeIndexEntry(part.number, kind));
        be::Store32(e + tkm::kValue8, 1024);
        be::Store32(e + tkm::kTime, layout[u].timeMs);
        e[tkm::kCoding] = 0;
        e[tkm::kCodingType] = r.codingType;
        e[tkm::kCodingParameter] = r.codingParameter;
        e[tkm::kCodingFormat] = format;
        be::Store32(e + tkm::kValue40, 512);
        std::memcpy(e + tkm::kIsrc, r.isrc, kIsrcSize);
        be::Store16(e + tkm::kValue54, 1);
        uint64_t sum = 0;
        // The whole map area is cleared before the new sizes go in, because an entry freed by
        // DeleteParts still holds its former map.
        std::memset(e + tkm::kMapId, 0, kTkmEntrySize - tkm::kMapId);
        std::memcpy(e + tkm::kMapId, "A5", 2);
        for (size_t k = 0; k < part.unitSizes.size(); ++k) {
            be::Store16(e + tkm::kTimeMap + 2 * k, part.unitSizes[k]);
            sum += part.unitSizes[k];
        }
        be::Store32(e + tkm::kFirstUnitOffset, part.firstUnitOffset);
        be::Store32(e + tkm::kUnitBytes, uint32_t(sum));
        be::Store32(e + tkm::kUnitCount, layout[u].units);
        be::Store16(e + tkm::kFirstUnitFrames, layout[u].firstUnitFrames);
        be::Store16(e + tkm::kLastUnitFrames, layout[u].lastUnitFrames);
        be::Store16(e + tkm::kFramesPerUnit, uint16_t(f));
        be::Store16(e + tkm::kUnitDuration, r.unitDurationMs);
        be::Store32(e + tkm::kMapUnitCount, layout[u].units);
        ++info->usedCount;
    }
    ++info->trackCount;
    StoreCounts(info);
    // layout[0] carries the time of the whole track; adding the other parts as well would count
    // them twice.
    SetTotalTime(info, TotalTime(info) + layout[0].timeMs);

    // The new track goes behind the existing ones, whose ordinals and index positions do not
    // change, so no rebuild is needed.
    const unsigned ordinal = info->trackCount - 1u;
    SdTrack& track = info->tracks[ordinal];
    track = SdTrack{};
    track.entry = Entry(info, r.parts[0].number);
    track.indexPosition = uint16_t(used);
    track.firstNumber = r.parts[0].number;
    track.owner = info;
    SdTrackHandle* handle = nullptr;
    for (SdTrackHandle& h : info->trackHandles) {
        if (!h.inUse) {
            handle = &h;
            break;
        }
    }
    if (handle == nullptr)
        return Fail(kSdIndexContradiction);
    handle->inUse = 1;
    handle->ordinal = uint16_t(ordinal);
    handle->owner = info;
    track.handle = handle;
    if (out != nullptr)
        *out = handle;
    return kSdOk;
}

// Takes the parts from the index, first part first, where DeleteTrack follows the links of the
// entries instead.
int TrackParts(CSdAudioInfo* info, const SdTrackHandle* handle, std::vector<uint16_t>* numbers)
{
    SdTrack* track = TrackOf(info, handle);
    if (track == nullptr || numbers == nullptr)
        return Fail(kSdHandleNotInUse);
    uint16_t list[kMaxParts];
    const int parts = ListTrackParts(info->plm.data(), track->indexPosition, list, kMaxParts);
    if (parts <= 0)
        return Fail(kSdIndexContradiction);
    numbers->assign(list, list + parts);
    return kSdOk;
}

int DeleteTrack(CSdAudioInfo* info, SdTrackHandle* handle)
{
    SdTrack* track = TrackOf(info, handle);
    if (track == nullptr)
        return kSdHandleNotInUse;
    if (!IsTrackStartKind(IndexKind(IndexEntry(info->plm.data(), track->indexPosition))))
        return Fail(kSdIndexContradiction);
    // The parts are collected by following the chain in the track manager.
    std::vector<uint16_t> parts;
    unsigned number = track->firstNumber;
    for (;;) {
        // The size test ends a chain that loops back on itself.
        if (!ValidNumber(number) || parts.size() >= unsigned(kMaxParts))
            return Fail(kSdIndexContradiction);
        parts.push_back(uint16_t(number));
        const uint8_t* e = Entry(info, number);
        const unsigned kind = EntryKind(e);
        if (kind == kOnlyPart || kind == kLastPart)
            break;
        if (kind > kLastPart)
            return Fail(kSdIndexContradiction);
        number = EntryNext(e);
    }
    return DeleteParts(info, parts.data(), unsigned(parts.size()));
}

// The listed parts are expected to belong to one track, the one that holds numbers[0], because the
// time bookkeeping follows that track. The order of work matters: check the list, note handles and
// own times, drop pictures and playlist entries, unlink the parts, then compact the index and
// rebuild.
int DeleteParts(CSdAudioInfo* info, const uint16_t* numbers, unsigned count)
{
    if (info == nullptr || numbers == nullptr || count == 0)
        return Fail(kSdHandleNotInUse);
    const int used = info->usedCount;
    // The track that holds the first listed part, its first part F and F's own time.
    SdTrack* owner = nullptr;
    std::vector<uint16_t> chain;
    for (unsigned t = 0; t < info->trackCount && owner == nullptr; ++t) {
        uint16_t list[kMaxParts];
        const int parts = ListTrackParts(info->plm.data(), info->tracks[t].indexPosition, list, kMaxParts);
        for (int i = 0; i < parts; ++i) {
            if (list[i] == numbers[0]) {
                owner = &info->tracks[t];
                chain.assign(list, list + parts);
                break;
            }
        }
    }
    if (owner == nullptr)
        return Fail(kSdNotInPlaylist);
    // The complete list is checked before the first change. Counting each number among the earlier
    // ones catches duplicates, which would otherwise lower the used count twice.
    for (unsigned i = 0; i < count; ++i) {
        if (!ValidNumber(numbers[i]) || IndexPositionOf(info, numbers[i], 0, used) < 0 ||
            std::count(numbers, numbers + i, numbers[i]) != 0)
            return Fail(kSdNotInPlaylist);
    }
    // The first part stores the time of the whole track, so its own share is what the later parts
    // leave over: 696,598 minus 193,375 is 503,223 ms.
    uint64_t laterTimes = 0;
    for (size_t i = 1; i < chain.size(); ++i)
        laterTimes += be::Load32(Entry(info, chain[i]) + tkm::kTime);
    const uint32_t firstOwnTime = SubtractFloor(be::Load32(owner->entry + tkm::kTime), laterTimes);
    const PartHandles handles = CapturePartHandles(info);
    // A track that goes away entirely leaves the picture manager as it is: the host releases the
    // track's picture uses itself (the track extras' picture delete, called before the track is
    // deleted), so a shared picture is never released twice. Pictures the host already released from
    // their last use leave memory here.
    const bool wholeTrack = std::all_of(chain.begin(), chain.end(), [&](uint16_t p) {
        return std::find(numbers, numbers + count, p) != numbers + count;
    });
    if (wholeTrack) {
        for (unsigned k = 0; k < owner->pictureCount; ++k) {
            SdPicture* picture = owner->pictures[k];
            // The same picture can sit in several slots; only its first occurrence is handled.
            if (std::find(owner->pictures.begin(), owner->pictures.begin() + k, picture) != owner->pictures.begin() + k)
                continue;
            const unsigned n = unsigned(picture - info->pictures.data()) + 1;
            if (!PictureEntryInUse(PictureEntry(info->pom.data(), n))) {
                *picture = SdPicture{};
                info->pictureHandles[n - 1].inUse = 0;
            }
        }
    }

    // Playlists lose the entries of a track that goes away entirely (or whose first part is listed).
    for (unsigned n = 1; n <= info->playlistCount; ++n) {
        uint8_t* record = info->playlists[n - 1].record;
        // The clamp bounds the moves below to kMaxPlaylistEntries even when the stored count is
        // larger.
        unsigned entries = std::min<unsigned>(be::Load16(record + plrec::kEntryCount), kMaxPlaylistEntries);
        for (unsigned j = 0; j < entries;) {
            const uint16_t first = be::Load16(record + plrec::kEntries + 2 * j);
            if (std::find(numbers, numbers + count, first) == numbers + count || !ValidNumber(first)) {
                ++j;
                continue;
            }
            // This has to happen before the unlinking, while the first entry still holds the full
            // track time.
            be::Store32(record + plrec::kTotalTime,
                        SubtractFloor(be::Load32(record + plrec::kTotalTime), be::Load32(Entry(info, first) + tkm::kTime)));
            // `j` stays put after a removal because the next entry has moved into its place:
            // removing 4 from 4, 7, 4 leaves 7 and a count of 1.
            std::memmove(record + plrec::kEntries + 2 * j, record + plrec::kEntries + 2 * (j + 1), 2 * (entries - j - 1));
            be::Store16(record + plrec::kEntries + 2 * (entries - 1), 0);
            --entries;
            be::Store16(record + plrec::kEntryCount, uint16_t(entries));
        }
    }

    // Unlink each listed part from its chain. The track's time, held by its first part, falls by the
    // time of every part removed; a new first part takes over the remaining time.
    uint32_t trackTime = be::Load32(owner->entry + tkm::kTime);
    uint64_t removedTime = 0;
    // Own times are noted before any unlinking, since a part that becomes the first has its stored
    // time overwritten with the track's remaining time.
    std::vector<uint32_t> partTimes(count);
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* e = Entry(info, numbers[i]);
        const unsigned kind = EntryKind(e);
        partTimes[i] = kind == kOnlyPart || kind == kFirstPart ? firstOwnTime : be::Load32(e + tkm::kTime);
    }
    for (unsigned i = 0; i < count; ++i) {
        const unsigned p = numbers[i];
        uint8_t* e = Entry(info, p);
        const unsigned kind = EntryKind(e);
        const unsigned next = EntryNext(e);
        const uint32_t ownTime = partTimes[i];
        // Positions stay fixed during the loop: a removed entry is only marked in place, and
        // CompactIndex closes the gaps at the end.
        const int pos = IndexPositionOf(info, p, 0, used);
        if (pos < 0)
            return Fail(kSdIndexContradiction);
        // The part before P in its chain, for middle and last parts.
        auto predecessor = [&]() -> int {
            // Entries have no backward link, so the predecessor is found by looking for the used
            // part whose link names P.
            for (int q = 0; q < used; ++q) {
                const unsigned qn = IndexNumber(IndexEntry(info->plm.data(), q));
                const unsigned qk = IndexKind(IndexEntry(info->plm.data(), q));
                if (IsUsedKind(qk) && qk != kOnlyPart && qk != kLastPart && EntryNext(Entry(info, qn)) == p)
                    return int(qn);
            }
            return -1;
        };
        switch (kind) {
        case kOnlyPart:
            // The track disappears with its only part. Deleting 1, 2, 3 in that order makes 2 the
            // first part, then 3 the only part, and the third round lowers the track count here.
            --info->trackCount;
            break;
        case kFirstPart: {
            if (!ValidNumber(next))
                return Fail(kSdIndexContradiction);
            uint8_t* ne = Entry(info, next);
            const unsigned nk = EntryKind(ne);
            // The successor takes over the start: a middle part becomes the first, a last part the
            // only one. Any other kind means a broken chain.
            const unsigned newKind = nk == kMiddlePart ? unsigned(kFirstPart) : nk == kLastPart ? unsigned(kOnlyPart) : 99u;
            if (newKind == 99)
                return Fail(kSdIndexContradiction);
            SetEntryKind(ne, newKind);
            const int npos = IndexPositionOf(info, next, 0, used);
            if (npos < 0)
                return Fail(kSdIndexContradiction);
            // The kind is stored in the entry and in the index, and both must change together.
            SetIndexEntry(info->plm.data(), npos, MakeIndexEntry(next, newKind));
            // The new first part carries the track's time.
            trackTime = SubtractFloor(trackTime, ownTime);
            be::Store32(ne + tkm::kTime, trackTime);
            break;
        }
        case kMiddlePart:
        case kLastPart: {
            const int q = predecessor();
            if (q < 0)
                return Fail(kSdIndexContradiction);
            uint8_t* qe = Entry(info, unsigned(q));
            // A removed middle part is bridged by linking its predecessor to its successor. A
            // removed last part makes the predecessor the end of the chain, or the only part when
            // it was the first.
            if (kind == kMiddlePart) {
                SetEntryNext(qe, next);
            } else {
                SetEntryNext(qe, 0);
                const unsigned qk = EntryKind(qe) == kFirstPart ? kOnlyPart : kLastPart;
                SetEntryKind(qe, qk);
                const int qpos = IndexPositionOf(info, unsigned(q), 0, used);
                SetIndexEntry(info->plm.data(), qpos, MakeIndexEntry(unsigned(q), qk));
            }
            trackTime = SubtractFloor(trackTime, ownTime);
            // The first part of the chain that held P now holds the shorter time.
            for (int f = 0; f < used; ++f) {
                const uint16_t fe = IndexEntry(info->plm.data(), f);
                if (!IsTrackStartKind(IndexKind(fe)))
                    continue;
                unsigned walk = IndexNumber(fe);
                // Follows the links until it meets the predecessor. The step limit keeps a
                // circular chain from holding up the loop.
                for (int guard = 0; guard < kMaxParts && ValidNumber(walk); ++guard) {
                    if (walk == unsigned(q)) {
                        be::Store32(Entry(info, IndexNumber(fe)) + tkm::kTime, trackTime);
                        break;
                    }
                    const unsigned wk = EntryKind(Entry(info, walk));
                    if (wk != kFirstPart && wk != kMiddlePart)
                        break;
                    walk = EntryNext(Entry(info, walk));
                }
            }
            break;
        }
        default:
            return Fail(kSdIndexContradiction);
        }
        SetEntryKind(e, kDeletedPart);
        SetIndexEntry(info->plm.data(), pos, uint16_t(0x8000 | p));
        removedTime += ownTime;
    }
    // Counts, total time and the compacted index must be final before the rebuild, which takes the
    // tracks from the images. For a complete track the removed time adds up to the time of the
    // whole track.
    info->usedCount = uint16_t(used - int(count));
    StoreCounts(info);
    SetTotalTime(info, SubtractFloor(TotalTime(info), removedTime));
    CompactIndex(info);
    return RebuildKeepingHandles(info, handles);
}

int MoveTrack(CSdAudioInfo* info, SdTrackHandle* handle, unsigned target)
{
    SdTrack* track = TrackOf(info, handle);
    if (track == nullptr)
        return kSdHandleNotInUse;
    if (target < 1 || target > info->trackCount)
        return Fail(kSdEntryRefused);
    uint16_t list[kMaxParts];
    // The list itself is not used further; the call makes sure that the track's chain is complete
    // before anything moves.
    if (ListTrackParts(info->plm.data(), track->indexPosition, list, kMaxParts) <= 0)
        return Fail(kSdIndexContradiction);
    const PartHandles handles = CapturePartHandles(info);
    const int from = track->indexPosition;
    // Only the track's start entry moves, to the start position of the target track, and
    // OrderIndexChains then pulls the later parts behind it. With 1, 2 as one track followed by 5
    // and 6, moving it to place 2 gives 2, 5, 1, 6 and finally 5, 1, 2, 6.
    const int to = info->tracks[target - 1].indexPosition;
    if (from != to) {
        uint8_t* plmImage = info->plm.data();
        const uint16_t moved = IndexEntry(plmImage, from);
        // The direction of the shift matters: each entry is read before it is overwritten.
        if (from < to) {
            for (int pos = from; pos < to; ++pos)
                SetIndexEntry(plmImage, pos, IndexEntry(plmImage, pos + 1));
        } else {
            for (int pos = from; pos > to; --pos)
                SetIndexEntry(plmImage, pos, IndexEntry(plmImage, pos - 1));
        }
        SetIndexEntry(plmImage, to, moved);
        if (int rc = OrderIndexChains(plmImage, info->tkm.data()); rc != kSdOk)
            return Fail(kSdIndexContradiction);
    }
    return RebuildKeepingHandles(info, handles);
}

int TrackByOrdinal(CSdAudioInfo* info, unsigned ordinal, SdTrackHandle** out)
{
    // Ordinals count from 1 here, while the track array and the ordinal inside a handle count from
    // 0.
    if (info == nullptr || out == nullptr || ordinal < 1 || ordinal > info->trackCount ||
        info->tracks[ordinal - 1].handle == nullptr || !info->tracks[ordinal - 1].handle->inUse)
        return Fail(kSdHandleNotInUse);
    *out = info->tracks[ordinal - 1].handle;
    return kSdOk;
}

int TrackByFirstPart(CSdAudioInfo* info, unsigned number, SdTrackHandle** out)
{
    if (info == nullptr || out == nullptr)
        return Fail(kSdHandleNotInUse);
    for (unsigned t = 0; t < info->trackCount; ++t) {
        // Only first parts match; the number of a middle or last part is not found.
        if (info->tracks[t].firstNumber == number && info->tracks[t].handle != nullptr) {
            *out = info->tracks[t].handle;
            return kSdOk;
        }
    }
    return Fail(kSdHandleNotInUse);
}

int GetTrackCodingInfo(CSdAudioInfo* info, const SdTrackHandle* handle, TrackCodingInfo* out)
{
    SdTrack* track = TrackOf(info, handle);
    if (track == nullptr || out == nullptr)
        return Fail(kSdHandleNotInUse);
    // The first part's entry answers for the whole track; CodingConsistent tells whether the other
    // parts agree with it.
    const uint8_t* e = track->entry;
    out->timeMs = be::Load32(e + tkm::kTime);
    out->codingType = e[tkm::kCodingType] & 7;
    out->codingParameter = e[tkm::kCodingParameter];
    out->samplingFrequency = SamplingFrequencyOfCode(e[tkm::kCodingFormat] >> 4);
    // The lowest bit is left out of the channel field. A field other than 0 or 2 reports 0
    // channels, just as an unknown frequency code reports 0 Hz.
    const unsigned channelBits = e[tkm::kCodingFormat] & 0x0E;
    out->channels = channelBits == 0 ? 1 : channelBits == 2 ? 2 : 0;
    std::memcpy(out->isrc, e + tkm::kIsrc, kIsrcSize);
    out->byte55 = e[tkm::kValue54 + 1];
    return kSdOk;
}

int SetTrackAttributes(CSdAudioInfo* info, const SdTrackHandle* handle, unsigned flag, unsigned value)
{
    if (flag > 1)
        return Fail(kSdBadAttributeFlag);
    if (value > 2)
        return Fail(kSdBadAttributeValue);
    std::vector<uint16_t> parts;
    if (TrackParts(info, handle, &parts) != kSdOk)
        return Fail(kSdBadAttributeValue);
    // The shift binds tighter than the or, so flag 1 with value 2 stores 6. The complete word is
    // replaced in each part of the track, though GetTrackAttributes reads only the first.
    for (uint16_t p : parts)
        be::Store16(Entry(info, p) + tkm::kAttributes, uint16_t(value | flag << 2));
    return kSdOk;
}

int GetTrackAttributes(CSdAudioInfo* info, const SdTrackHandle* handle, unsigned* flag, unsigned* value)
{
    SdTrack* track = TrackOf(info, handle);
    if (track == nullptr || flag == nullptr || value == nullptr)
        return Fail(kSdHandleNotInUse);
    const uint8_t low = track->entry[tkm::kAttributes + 1];
    *value = low & 3;
    *flag = (low >> 2) & 3;
    return kSdOk;
}

int SetTrackTime(CSdAudioInfo* info, const SdTrackHandle* handle, uint32_t timeMs)
{
    SdTrack* track = TrackOf(info, handle);
    if (track == nullptr)
        return kSdHandleNotInUse;
    // Only the first entry's time changes. The total time and the playlists' times keep their
    // values, while PositionToOffset takes the new time as its limit.
    be::Store32(track->entry + tkm::kTime, timeMs);
    return kSdOk;
}

int TrackPartExtents(CSdAudioInfo* info, const SdTrackHandle* handle, std::vector<uint16_t>* numbers,
                     std::vector<uint32_t>* offsets, std::vector<uint32_t>* sizes)
{
    if (numbers == nullptr || offsets == nullptr || sizes == nullptr)
        return Fail(kSdHandleNotInUse);
    if (int rc = TrackParts(info, handle, numbers))
        return rc;
    offsets->clear();
    sizes->clear();
    // The three lists run in parallel: the same index describes one part in each of them.
    for (uint16_t p : *numbers) {
        offsets->push_back(be::Load32(Entry(info, p) + tkm::kFirstUnitOffset));
        sizes->push_back(be::Load32(Entry(info, p) + tkm::kUnitBytes));
    }
    return kSdOk;
}

int TrackPositionToOffset(CSdAudioInfo* info, const SdTrackHandle* handle, uint32_t timeMs, unsigned* part,
                          uint32_t* offset)
{
    SdTrack* track = TrackOf(info, handle);
    if (track == nullptr || part == nullptr || offset == nullptr)
        return Fail(kSdHandleNotInUse);
    // A time at or past the track's end also reports kSdIndexContradiction, just like a damaged
    // chain.
    if (!PositionToOffset(info->plm.data(), info->tkm.data(), track->indexPosition, timeMs, part, offset))
        return Fail(kSdIndexContradiction);
    return kSdOk;
}

} // namespace sdaudio
