// Track, playlist and picture operations of the management information: their exact effects on the
// images, and a seeded random walk of several hundred operations that keeps every invariant of the
// catalogue after each step and loads back the same catalogue after each save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "big_endian.h"
#include "card/plugin/sdaudio/management_functions.h"
#include "card/plugin/sdaudio/playlist_operations.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/track_operations.h"
#include "tests/card_plugin/catalogue_snapshot.h"
#include "tests/card_plugin/memory_card_files.h"
#include "tests/card_plugin/sample_card.h"

namespace sdaudio {
namespace {

// An AAC 44.1 kHz stereo track of `parts` parts; the last part holds `lastUnits` units.
NewTrackRequest AacTrack(const std::vector<uint16_t>& numbers, unsigned lastUnits = 3)
{
    // `numbers` must hold at least one part number, since the frame count is worked out from n -
    // 1.
    NewTrackRequest r;
    r.codingType = kCodingAac;
    r.codingParameter = 16;
    r.samplingFrequency = 44100;
    r.channels = 2;
    r.unitDurationMs = 2000;
    // Frames in one unit: 2000 ms at 44100 Hz are 88200 samples, or 86 whole AAC frames of 1024.
    const unsigned f = 86;
    const unsigned n = unsigned(numbers.size());
    // Every part but the last is full at 252 units, and the very last unit holds only 40 frames.
    // One part of three units gives 2 * 86 + 40 = 212 frames; two parts give 21672 more, 21884.
    r.totalFrames = (n - 1) * 252u * f + (lastUnits - 1) * f + 40;
    for (unsigned u = 0; u < n; ++u) {
        NewTrackPart part;
        part.number = numbers[u];
        // Later parts start their units at byte 100, and the unit size grows by one byte per part
        // (1000, 1001, 1002), so a wrong part or a forgotten offset shows in the byte counts that
        // the tests expect.
        part.firstUnitOffset = u == 0 ? 0 : 100;
        part.unitSizes.assign(u + 1 == n ? lastUnits : 252, uint16_t(1000 + u));
        r.parts.push_back(part);
    }
    return r;
}

SdTrackHandle* AddNew(CSdAudioInfo* info, unsigned parts, unsigned lastUnits = 3)
{
    std::vector<uint16_t> numbers;
    // EXPECT is used in these helpers because ASSERT returns without a value and would not compile
    // here. On failure the handle stays null, which callers can test for.
    EXPECT_EQ(NextFreePartNumbers(info, parts, &numbers), kSdOk);
    SdTrackHandle* h = nullptr;
    EXPECT_EQ(AddTrack(info, AacTrack(numbers, lastUnits), &h), kSdOk);
    return h;
}

InfoPtr NewCard(MemoryCardFiles& files)
{
    // Starts at -1 so that a load that never sets the result is not taken for success.
    int rc = -1;
    InfoPtr info = LoadCard(files, &rc);
    EXPECT_EQ(rc, 0);
    return info;
}

// Releases the track's use of each of its pictures in the picture manager; a picture left without a
// use goes.
void ReleasePictureUsesOf(CSdAudioInfo* c, SdTrackHandle* track)
{
    SdTrack* t = TrackOf(c, track);
    // A picture may sit in several slots of one track but counts as one use per track, so its
    // number is remembered and released only once.
    std::vector<unsigned> released;
    for (unsigned k = 0; t != nullptr && k < t->pictureCount; ++k) {
        const unsigned n = t->slots[k].picture->number;
        if (std::find(released.begin(), released.end(), n) != released.end())
            continue;
        released.push_back(n);
        // Picture numbers start at 1 and the handle array at 0.
        void* picture = &c->pictureHandles[n - 1];
        // Starts at 1, and the calls below are chained, so a failed release or query never leads
        // to a deletion. The caller deletes the track right afterwards, before BrokenInvariant
        // compares use counts with the slots again.
        uint32_t uses = 1;
        if (SDA_ReleasePictureUse(c, picture) == 0 && SDA_GetPictureUses(picture, &uses) == 0 && uses == 0)
            SDA_DeletePicture(c, picture);
    }
}

// Every invariant the operations must keep; returns a description of the first one broken.
std::string BrokenInvariant(const CSdAudioInfo& info)
{
    // The native counts are compared with the images first, because the loops below take their
    // limits from them.
    const uint8_t* plmImage = info.plm.data();
    if (be::Load16(plmImage + plm::kPlaylistCount) != info.playlistCount ||
        be::Load16(plmImage + plm::kTrackCount) != info.trackCount ||
        be::Load16(plmImage + plm::kUsedCount) != info.usedCount ||
        PictureCount(info.pom.data()) != info.pictureCount)
        return "native counts differ from the images";
    // Counts how often each part number appears in the index. Zero is not a valid number, as a
    // zero link ends a chain.
    std::vector<int> seen(1000, 0);
    unsigned starts = 0;
    for (int pos = 0; pos < kMaxParts; ++pos) {
        const uint16_t e = IndexEntry(plmImage, pos);
        // Both sides are truth values: exactly the first usedCount entries may be of a used kind,
        // and everything after them must be free.
        if (IsUsedKind(IndexKind(e)) != (pos < info.usedCount))
            return "used and free entries mixed at " + std::to_string(pos);
        if (++seen[IndexNumber(e)] > 1 || IndexNumber(e) == 0)
            return "index number repeated or zero at " + std::to_string(pos);
        if (pos < info.usedCount) {
            // A track has one starting entry, whether it is its only part or the first of several,
            // so the starts must add up to the track count.
            starts += IsTrackStartKind(IndexKind(e));
            if (EntryKind(TrackEntry(info.tkm.data(), IndexNumber(e))) != IndexKind(e))
                return "index and track manager kinds differ";
        }
    }
    if (starts != info.trackCount)
        return "track count differs from the started chains";
    // Ordering an index that is already in order must change nothing. The call works on a copy,
    // since the catalogue is const here, and it also fails on a chain it cannot follow.
    std::array<uint8_t, kPlmImageSize> copy = info.plm;
    if (OrderIndexChains(copy.data(), info.tkm.data()) != kSdOk || copy != info.plm)
        return "index chains broken or out of order";
    // Summed in 64 bits, so a total too large for the 32-bit field shows up as a mismatch instead
    // of wrapping to a match.
    uint64_t total = 0;
    for (unsigned t = 0; t < info.trackCount; ++t) {
        const SdTrack& track = info.tracks[t];
        // Object and handle must agree both ways: the track points to its handle, and the handle's
        // ordinal is the track's place in the array.
        if (track.handle == nullptr || !track.handle->inUse || track.handle->ordinal != t)
            return "track handle ordinal " + std::to_string(t);
        if (IndexNumber(IndexEntry(plmImage, track.indexPosition)) != track.firstNumber ||
            !IsTrackStartKind(IndexKind(IndexEntry(plmImage, track.indexPosition))))
            return "track object index position";
        total += TrackTime(track);
    }
    if (be::Load32(plmImage + plm::kTotalTime) != total)
        return "catalogue total time";
    for (unsigned p = 0; p < info.playlistCount; ++p) {
        const SdPlaylist& pl = info.playlists[p];
        // Playlist numbers start at 1 and have no gaps, so a record's number is always its place
        // plus one.
        if (be::Load16(pl.record + plrec::kNumber) != p + 1 || std::memcmp(pl.record, "A3", 2) != 0)
            return "playlist record number";
        if (be::Load16(pl.record + plrec::kEntryCount) != pl.entryCount)
            return "playlist entry count";
        uint64_t plTotal = 0;
        for (unsigned j = 0; j < pl.entryCount; ++j) {
            const SdEntryHandle& entry = pl.entries[j];
            if (!entry.inUse || entry.position != j || entry.track == nullptr || !entry.track->inUse)
                return "playlist entry handle";
            // An entry reaches its track through the handle's ordinal, while the record stores the
            // track's first part number. Moving a track changes the ordinal but not that number,
            // which is why playlists survive a move.
            const SdTrack& track = info.tracks[entry.track->ordinal];
            if (be::Load16(pl.record + plrec::kEntries + 2 * j) != track.firstNumber)
                return "playlist entry number";
            plTotal += TrackTime(track);
        }
        if (be::Load32(pl.record + plrec::kTotalTime) != plTotal)
            return "playlist total time";
    }
    // The track loop has already found a handle in use with its own ordinal for each track, so an
    // equal count here proves that no others are left over.
    unsigned handlesInUse = 0;
    for (const SdTrackHandle& h : info.trackHandles)
        handlesInUse += h.inUse;
    if (handlesInUse != info.trackCount)
        return "stray track handles";
    for (unsigned n = 1; n <= kMaxPictures; ++n) {
        const uint16_t entry = PictureEntry(info.pom.data(), n);
        unsigned shownBy = 0;
        for (unsigned t = 0; t < info.trackCount; ++t) {
            const SdTrack& track = info.tracks[t];
            // Adds one for a track that shows the picture in any of its slots, however many. A
            // listed picture with no uses is allowed, as AddPicture leaves it before the first
            // attach.
            shownBy += std::count(track.pictures.begin(), track.pictures.begin() + track.pictureCount,
                                  &info.pictures[n - 1]) != 0;
        }
        if (PictureEntryInUse(entry) && PictureEntryUses(entry) != shownBy)
            return "picture use count of " + std::to_string(n);
        if (!PictureEntryInUse(entry) && shownBy != 0)
            return "picture shown but not listed";
    }
    return {};
}

TEST(TrackOperations, OnePartTrackOnANewCard)
{
    MemoryCardFiles files;
    InfoPtr info = NewCard(files);
    EXPECT_EQ(IndexEntry(info->plm.data(), 0), 0xA001);
    SdTrackHandle* h = AddNew(info.get(), 1);
    ASSERT_NE(h, nullptr);
    // The top three bits of an index entry are its kind and the rest its part number: 0xA001 is
    // number 1 never used, 0x0001 the same number as an only part.
    EXPECT_EQ(IndexEntry(info->plm.data(), 0), 0x0001);
    EXPECT_EQ(EntryKind(TrackEntry(info->tkm.data(), 1)), kOnlyPart);
    EXPECT_EQ(info->trackCount, 1);
    EXPECT_EQ(info->usedCount, 1);
    EXPECT_EQ(h->ordinal, 0);
    const uint8_t* e = TrackEntry(info->tkm.data(), 1);
    EXPECT_EQ(e[tkm::kCodingFormat], 0x12); // 44.1 kHz, stereo
    EXPECT_EQ(be::Load32(e + tkm::kUnitBytes), 3 * 1000u);
    EXPECT_EQ(be::Load32(e + tkm::kUnitCount), 3u);
    EXPECT_EQ(BrokenInvariant(*info), "");
}

TEST(TrackOperations, ThreePartTrackChainsItsParts)
{
    MemoryCardFiles files;
    InfoPtr info = NewCard(files);
    SdTrackHandle* h = nullptr;
    // The numbers are out of order on purpose: the chain must follow the order of the request, 7,
    // 3, 9, and not the size of the numbers. The kinds 0x2000, 0x4000 and 0x6000 mark its first,
    // middle and last part.
    ASSERT_EQ(AddTrack(info.get(), AacTrack({7, 3, 9}), &h), kSdOk);
    EXPECT_EQ(IndexEntry(info->plm.data(), 0), 0x2000 | 7);
    EXPECT_EQ(IndexEntry(info->plm.data(), 1), 0x4000 | 3);
    EXPECT_EQ(IndexEntry(info->plm.data(), 2), 0x6000 | 9);
    EXPECT_EQ(EntryNext(TrackEntry(info->tkm.data(), 7)), 3u);
    EXPECT_EQ(EntryNext(TrackEntry(info->tkm.data(), 3)), 9u);
    EXPECT_EQ(EntryNext(TrackEntry(info->tkm.data(), 9)), 0u);
    EXPECT_EQ(BrokenInvariant(*info), "");
    // Taken numbers are refused before anything changes.
    const auto before = info->plm;
    EXPECT_EQ(AddTrack(info.get(), AacTrack({3}), &h), kSdIndexContradiction);
    EXPECT_EQ(info->trackCount, 1);
    EXPECT_EQ(be::Load16(info->plm.data() + plm::kUsedCount), be::Load16(before.data() + plm::kUsedCount));
}

TEST(TrackOperations, DeletingTheOnlyTrackFreesItsEntriesSorted)
{
    MemoryCardFiles files;
    InfoPtr info = NewCard(files);
    SdTrackHandle* h = AddNew(info.get(), 2);
    ASSERT_EQ(DeleteTrack(info.get(), h), kSdOk);
    EXPECT_EQ(info->trackCount, 0);
    EXPECT_EQ(info->usedCount, 0);
    // Freed numbers turn into 0x8000 entries and stand ahead of number 3, which has never been
    // used and keeps 0xA000.
    EXPECT_EQ(IndexEntry(info->plm.data(), 0), 0x8001);
    EXPECT_EQ(IndexEntry(info->plm.data(), 1), 0x8002);
    EXPECT_EQ(IndexEntry(info->plm.data(), 2), 0xA003);
    EXPECT_EQ(EntryKind(TrackEntry(info->tkm.data(), 1)), kDeletedPart);
    EXPECT_EQ(be::Load32(info->plm.data() + plm::kTotalTime), 0u);
    EXPECT_FALSE(h->inUse);
}

TEST(TrackOperations, MovingTheLastOfFiveToTheFrontKeepsHandlesAndPlaylists)
{
    MemoryCardFiles files;
    InfoPtr info = NewCard(files);
    std::vector<SdTrackHandle*> h;
    // The third track gets two parts, so that from there on a track's ordinal and its index
    // position differ and mixing them up would show.
    for (int i = 0; i < 5; ++i)
        h.push_back(AddNew(info.get(), i == 2 ? 2 : 1));
    SdPlaylistHandle* pl = nullptr;
    ASSERT_EQ(CreatePlaylist(info.get(), &pl), kSdOk);
    ASSERT_EQ(AppendToPlaylist(pl, h[4]), kSdOk);
    ASSERT_EQ(AppendToPlaylist(pl, h[1]), kSdOk);
    const CatalogueSnapshot before = Snapshot(*info);
    // Target places count from 1 while ordinals count from 0, so place 1 is ordinal 0. With five
    // tracks, places 0 and 6 below are just outside the range.
    ASSERT_EQ(MoveTrack(info.get(), h[4], 1), kSdOk);
    EXPECT_EQ(h[4]->ordinal, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(h[size_t(i)]->ordinal, i + 1);
    EXPECT_EQ(Snapshot(*info).playlists, before.playlists);
    EXPECT_EQ(BrokenInvariant(*info), "");
    EXPECT_EQ(MoveTrack(info.get(), h[0], 6), kSdEntryRefused);
    EXPECT_EQ(MoveTrack(info.get(), h[0], 0), kSdEntryRefused);
}

TEST(TrackOperations, NewTrackChecks)
{
    MemoryCardFiles files;
    InfoPtr info = NewCard(files);
    struct Case {
        unsigned type, kind, parameter;
        uint32_t hz;
        unsigned channels;
        uint32_t frames;
        unsigned unitMs;
        int expected;
    } cases[] = {
        {0, 0, 16, 44100, 2, 100, 2000, kSdOk},
        {1, 2, 255, 22050, 1, 100, 2000, kSdOk},
        {1, 2, 81, 22050, 1, 100, 2000, kSdBadParameter},
        {1, 2, 80, 22050, 1, 100, 2000, kSdOk},
        {1, 1, 96, 48000, 2, 100, 2000, kSdOk},
        {0, 0, 73, 48000, 2, 100, 2000, kSdBadParameter},
        {0, 0, 15, 48000, 2, 100, 2000, kSdBadParameter},
        {2, 0, 16, 48000, 2, 100, 2000, kSdBadCodingType},
        {0, 0, 16, 11025, 2, 100, 2000, kSdBadFrequency},
        {0, 0, 16, 48000, 3, 100, 2000, kSdBadChannels},
        {0, 0, 16, 48000, 2, 0, 2000, kSdBadFrames},
        {0, 0, 16, 48000, 2, 100, 10, kSdBadFrames},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckNewTrack(info.get(), c.type, c.kind, c.parameter, c.hz, c.channels, c.frames, c.unitMs, 1),
                  c.expected)
            << c.type << ' ' << c.kind << ' ' << c.parameter << ' ' << c.hz;
    // A thousand parts are more than an empty index can take, so the refusal comes from room and
    // not from the other arguments, which are valid.
    EXPECT_EQ(CheckNewTrack(info.get(), 0, 0, 16, 44100, 2, 100, 2000, 1000), kSdNoIndexRoom);
    unsigned parts = 0, f = 0;
    uint32_t frames = 0;
    // 300 units of 86 frames at 44.1 kHz AAC: two parts.
    ASSERT_EQ(PlanTrack(info.get(), 0, 0, 44100, 600000, 2000, &parts, &f, &frames), kSdOk);
    EXPECT_EQ(f, 86u);
    EXPECT_EQ(parts, 2u);
    // Works out to 25839 whole frames. One part holds 252 * 86 = 21672 of them, hence the two
    // parts above.
    EXPECT_EQ(frames, 44100u * 600 / 1024);
}

TEST(TrackOperations, AttributesAndInfo)
{
    MemoryCardFiles files;
    InfoPtr info = NewCard(files);
    SdTrackHandle* h = AddNew(info.get(), 2);
    EXPECT_EQ(SetTrackAttributes(info.get(), h, 1, 3), kSdBadAttributeValue);
    EXPECT_EQ(SetTrackAttributes(info.get(), h, 2, 0), kSdBadAttributeFlag);
    ASSERT_EQ(SetTrackAttributes(info.get(), h, 1, 2), kSdOk);
    // Neither 9 is a legal value, so a getter that leaves them alone is noticed.
    unsigned flag = 9, value = 9;
    ASSERT_EQ(GetTrackAttributes(info.get(), h, &flag, &value), kSdOk);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(be::Load16(TrackEntry(info->tkm.data(), 2) + tkm::kAttributes), 6); // every part
    TrackCodingInfo ci;
    ASSERT_EQ(GetTrackCodingInfo(info.get(), h, &ci), kSdOk);
    EXPECT_EQ(ci.samplingFrequency, 44100u);
    EXPECT_EQ(ci.channels, 2);
    std::vector<uint16_t> numbers;
    std::vector<uint32_t> offsets, sizes;
    ASSERT_EQ(TrackPartExtents(info.get(), h, &numbers, &offsets, &sizes), kSdOk);
    EXPECT_EQ(numbers, (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 100}));
    // Follows from AacTrack: 252 units of 1000 bytes in the first part and three of 1001 in the
    // second.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{252 * 1000, 3 * 1001}));
    unsigned part = 0;
    uint32_t offset = 0;
    // The first part lasts 252 * 2000 = 504000 ms, so this position is 2500 ms into the second.
    // That falls in its second unit, and the result is that unit's start: byte 100 plus one unit
    // of 1001.
    ASSERT_EQ(TrackPositionToOffset(info.get(), h, 252 * 2000 + 2500, &part, &offset), kSdOk);
    EXPECT_EQ(part, 2u);
    EXPECT_EQ(offset, 100u + 1001);
}

TEST(PlaylistOperations, CreateMoveDeleteRenumber)
{
    MemoryCardFiles files;
    InfoPtr info = NewCard(files);
    SdPlaylistHandle* p[3];
    for (auto& h : p)
        ASSERT_EQ(CreatePlaylist(info.get(), &h), kSdOk);
    // The handles stay with their playlists while the numbers change: the third becomes 1 and the
    // other two move down one. Deleting it then closes the gap again.
    ASSERT_EQ(MovePlaylist(info.get(), p[2], 1), kSdOk);
    EXPECT_EQ(p[2]->number, 1);
    EXPECT_EQ(p[0]->number, 2);
    EXPECT_EQ(p[1]->number, 3);
    ASSERT_EQ(DeletePlaylist(info.get(), p[2]), kSdOk);
    EXPECT_EQ(p[0]->number, 1);
    EXPECT_EQ(be::Load16(PlaylistRecord(info->plm.data(), 1) + plrec::kNumber), 1);
    EXPECT_EQ(info->playlistCount, 2);
    // Two playlists are left at this point, so counting from 2 fills the catalogue exactly and the
    // next creation has to fail.
    for (int i = 2; i < kMaxPlaylists; ++i)
        ASSERT_EQ(CreatePlaylist(info.get(), nullptr), kSdOk);
    EXPECT_EQ(CreatePlaylist(info.get(), nullptr), kSdPlaylistRange);
    EXPECT_EQ(BrokenInvariant(*info), "");
}

TEST(PlaylistOperations, EntriesAndTimes)
{
    MemoryCardFiles files;
    InfoPtr info = NewCard(files);
    SdTrackHandle* t = AddNew(info.get(), 1);
    SdPlaylistHandle* pl = nullptr;
    ASSERT_EQ(CreatePlaylist(info.get(), &pl), kSdOk);
    ASSERT_EQ(SetTrackTime(info.get(), t, 200000), kSdOk);
    // Stored by hand so that the catalogue total equals the sum of the track times, which
    // BrokenInvariant compares at the end.
    be::Store32(info->plm.data() + plm::kTotalTime, 200000);
    ASSERT_EQ(AppendToPlaylist(pl, t), kSdOk);
    SdPlaylist* object = PlaylistOf(pl);
    EXPECT_EQ(be::Load16(object->record + plrec::kEntryCount), 1);
    EXPECT_EQ(be::Load32(object->record + plrec::kTotalTime), 200000u);
    EXPECT_EQ(be::Load16(object->record + plrec::kEntries), 1);
    // The same track may appear any number of times; one entry exists already, so this fills the
    // playlist to its limit of 99.
    for (int i = 1; i < kMaxPlaylistEntries; ++i)
        ASSERT_EQ(AppendToPlaylist(pl, t), kSdOk);
    EXPECT_EQ(AppendToPlaylist(pl, t), kSdEntryRefused);
    ASSERT_EQ(RemoveFromPlaylist(pl, &object->entries[0]), kSdOk);
    EXPECT_EQ(object->entryCount, 98);
    // After the removal the 98 entries have places 1 to 98, so 99 is refused; index 97 is the last
    // entry.
    EXPECT_EQ(MovePlaylistEntry(pl, &object->entries[97], 99), kSdEntryRefused);
    ASSERT_EQ(MovePlaylistEntry(pl, &object->entries[97], 1), kSdOk);
    EXPECT_EQ(BrokenInvariant(*info), "");
}

TEST(PictureOperations, UseCountsFollowAttachAndDetach)
{
    MemoryCardFiles files;
    InfoPtr info = NewCard(files);
    SdTrackHandle* a = AddNew(info.get(), 1);
    SdTrackHandle* b = AddNew(info.get(), 2);
    SdPictureHandle* pic = nullptr;
    ASSERT_EQ(AddPicture(info.get(), 5, 0, 0, 0, 0, 1234, kPictureFile, &pic), kSdOk);
    // 0x4000 marks the picture as listed and the low bits count the tracks that show it, so two
    // attached tracks make 0x4002.
    EXPECT_EQ(PictureEntry(info->pom.data(), 5), 0x4000);
    EXPECT_EQ(info->pictureCount, 1);
    EXPECT_EQ(AddPicture(info.get(), 5, 0, 0, 0, 0, 1, kPictureFile, nullptr), kSdPictureRefused);
    ASSERT_EQ(AttachPicture(info.get(), a, pic), kSdOk);
    ASSERT_EQ(AttachPicture(info.get(), b, pic), kSdOk);
    EXPECT_EQ(PictureEntry(info->pom.data(), 5), 0x4002);
    // Track a took part 1 and track b parts 2 and 3, so entry 3 is the second part of b.
    EXPECT_EQ(PictureReferenceWord(TrackEntry(info->tkm.data(), 3), 1) >> 16, 5u); // every part of b
    SdTrack* tb = TrackOf(info.get(), b);
    ASSERT_EQ(DetachPicture(info.get(), b, &tb->slots[0]), kSdOk);
    EXPECT_EQ(PictureEntry(info->pom.data(), 5), 0x4001);
    EXPECT_EQ(PictureReferenceWord(TrackEntry(info->tkm.data(), 3), 1), 0u);
    SdTrack* ta = TrackOf(info.get(), a);
    // Detaching the last use removes the picture itself, so its entry becomes 0 and its number is
    // free again.
    ASSERT_EQ(DetachPicture(info.get(), a, &ta->slots[0]), kSdOk);
    EXPECT_EQ(PictureEntry(info->pom.data(), 5), 0);
    EXPECT_EQ(info->pictureCount, 0);
    EXPECT_EQ(BrokenInvariant(*info), "");
    std::vector<uint16_t> numbers;
    ASSERT_EQ(FreePictureNumbers(info.get(), 3, &numbers), kSdOk);
    EXPECT_EQ(numbers, (std::vector<uint16_t>{1, 2, 3}));
}

// A seeded random walk over every operation. After each step the invariants hold; every 40 steps the
// catalogue is saved and loaded again and must come back the same.
TEST(CatalogueOperations, RandomSequencesKeepInvariantsAndRoundTrip)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        MemoryCardFiles files;
        InfoPtr info = NewCard(files);
        // mt19937 gives the same numbers for a seed under every standard library, and a plain
        // remainder is used because the results of the library's distributions may differ.
        std::mt19937 rng(seed);
        auto pick = [&](unsigned n) { return unsigned(rng() % n); };
        unsigned applied = 0;
        for (int step = 0; step < 400; ++step) {
            // Fetched anew in each step, as are the handles below, because a reload replaces the
            // whole catalogue and leaves old pointers dangling.
            CSdAudioInfo* c = info.get();
            const unsigned op = pick(12);
            int rc = kSdOk;
            // pick(0) would divide by zero, so an empty catalogue gives a null handle and the
            // operations that need one do nothing in that step.
            SdTrackHandle* track = c->trackCount ? c->tracks[pick(c->trackCount)].handle : nullptr;
            SdPlaylistHandle* pl = c->playlistCount ? PlaylistHandleByNumber(c, 1 + pick(c->playlistCount)) : nullptr;
            switch (op) {
            case 0:
            case 1:
                // Adding has two of the twelve cases, so tracks build up faster than case 2
                // removes them. The limit leaves room for the at most three parts of a new track.
                if (c->usedCount < 990) {
                    std::vector<uint16_t> numbers;
                    rc = NextFreePartNumbers(c, 1 + pick(3), &numbers);
                    if (rc == kSdOk)
                        rc = AddTrack(c, AacTrack(numbers, 1 + pick(5)), nullptr);
                }
                break;
            case 2:
                // As the host deletes a track: its picture uses first (track extras), then the track.
                if (track) {
                    ReleasePictureUsesOf(c, track);
                    rc = DeleteTrack(c, track);
                }
                break;
            case 3:
                if (track)
                    rc = MoveTrack(c, track, 1 + pick(c->trackCount));
                break;
            case 4:
                if (c->playlistCount < kMaxPlaylists)
                    rc = CreatePlaylist(c, nullptr);
                break;
            case 5:
                // Only one in three of these steps deletes, which lets playlists live long enough
                // to gather entries.
                if (pl && pick(3) == 0)
                    rc = DeletePlaylist(c, pl);
                break;
            case 6:
                if (pl)
                    rc = MovePlaylist(c, pl, 1 + pick(c->playlistCount));
                break;
            case 7:
                if (pl && track && PlaylistOf(pl)->entryCount < kMaxPlaylistEntries)
                    rc = AppendToPlaylist(pl, track);
                break;
            case 8:
                if (pl && PlaylistOf(pl)->entryCount)
                    rc = RemoveFromPlaylist(pl, &PlaylistOf(pl)->entries[pick(PlaylistOf(pl)->entryCount)]);
                break;
            case 9:
                if (pl && PlaylistOf(pl)->entryCount) {
                    SdPlaylist* object = PlaylistOf(pl);
                    rc = MovePlaylistEntry(pl, &object->entries[pick(object->entryCount)], 1 + pick(object->entryCount));
                }
                break;
            case 10:
                if (track) {
                    // Drawing from only twenty numbers makes tracks share pictures often, which is
                    // what the use counts need.
                    const unsigned n = 1 + pick(20);
                    SdPictureHandle* pic = c->pictureHandles[n - 1].inUse ? &c->pictureHandles[n - 1] : nullptr;
                    if (pic == nullptr)
                        rc = AddPicture(c, n, 0, 0, 0, 0, 0, kPictureMissing, &pic);
                    // A track with full slots skips the attach, and a picture just added then
                    // stays listed with no uses.
                    if (rc == kSdOk && TrackOf(c, track)->pictureCount < kPictureSlots)
                        rc = AttachPicture(c, track, pic);
                }
                break;
            case 11:
                if (track && TrackOf(c, track)->pictureCount) {
                    SdTrack* t = TrackOf(c, track);
                    rc = DetachPicture(c, track, &t->slots[pick(t->pictureCount)]);
                }
                break;
            }
            ASSERT_EQ(rc, kSdOk) << "seed " << seed << " step " << step << " op " << op;
            // Counts steps, including those in which the chosen operation had nothing to work on.
            applied += 1;
            ASSERT_EQ(BrokenInvariant(*c), "") << "seed " << seed << " step " << step << " op " << op;
            // True at steps 39, 79 and so on up to 399, which gives ten reloads for each seed, the
            // last after the final step.
            if (step % 40 == 39) {
                const CatalogueSnapshot before = Snapshot(*c);
                ASSERT_EQ(SdAudioInfoSave(c, kSampleDrive), 0);
                int loaded = -1;
                // The old catalogue goes with this assignment, so `c` must not be used below it;
                // the checks read `info` instead.
                info = LoadCard(files, &loaded);
                ASSERT_EQ(loaded, 0);
                ASSERT_EQ(Snapshot(*info), before) << "seed " << seed << " step " << step;
                ASSERT_EQ(BrokenInvariant(*info), "") << "after reload, seed " << seed << " step " << step;
            }
        }
        EXPECT_EQ(applied, 400u);
    }
}

} // namespace
} // namespace sdaudio
