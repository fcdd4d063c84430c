// Load and save of the management information over card files kept in memory: a new card, the
// objects built on load, damaged sets, the free-space rule, and saves broken at every step.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "big_endian.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/sd_audio_info.h"
#include "card/plugin/sdaudio/sd_audio_save.h"
#include "card/plugin/sdaudio/text_records.h"
#include "card/plugin/sdaudio/track_text_store.h"
#include "tests/card_plugin/card_builder.h"
#include "tests/card_plugin/catalogue_snapshot.h"
#include "tests/card_plugin/failing_card_files.h"
#include "tests/card_plugin/memory_card_files.h"
#include "tests/card_plugin/sample_card.h"

namespace sdaudio {
namespace {

constexpr unsigned kDrive = kSampleDrive;
const std::string kDir = kSampleDir;
const CatalogueSnapshot kSampleSnapshot = SampleSnapshot();

InfoPtr Load(CardFiles& files, int* result, SdSavedTimes times = {}) { return LoadCard(files, result, times); }

TEST(SdAudioInfo, NewCardGetsA2560BytePlaylistManagerOnly)
{
    MemoryCardFiles files;
    // Seeded with 7, so that the zeros expected for the two files that don't exist prove that the
    // load wrote them.
    uint32_t t[3] = {7, 7, 7};
    int rc = -1;
    InfoPtr info = Load(files, &rc, {&t[0], &t[1], &t[2]});
    ASSERT_EQ(rc, 0);
    const auto* plmFile = files.Find(kDir + "\\SD_AUDIO.PLM");
    ASSERT_NE(plmFile, nullptr);
    std::vector<uint8_t> expected(kPlmImageSize);
    InitNewPlaylistManager(expected.data());
    // The image in memory has room for playlists that a new card doesn't have; the file holds just
    // its first 2,560 bytes.
    expected.resize(2560);
    EXPECT_EQ(plmFile->bytes, expected);
    EXPECT_EQ(plmFile->attributes, kAttrReadOnly | kAttrHidden | kAttrArchive);
    EXPECT_FALSE(files.Exists(kDir + "\\SD_AUDIO.TKM"));
    EXPECT_FALSE(files.Exists(kDir + "\\POB000.POM"));
    EXPECT_EQ(t[0], plmFile->time);
    EXPECT_EQ(t[1], 0u);
    EXPECT_EQ(t[2], 0u);
    EXPECT_EQ(info->trackCount, 0);
}

TEST(SdAudioInfo, LoadBuildsTracksPlaylistsAndPictures)
{
    MemoryCardFiles files;
    CardBuilder card = SampleCard();
    // The dropped entry leaves no gap: 5, 500, 2 becomes 5, 2, 0 in the record, with an entry
    // count of 2.
    card.AddPlaylist({5, 500, 2}); // 500 names no track and is dropped
    card.WriteTo(files, kDir);
    files.Put(kDir + "\\POB001.JPG", std::vector<uint8_t>(1234));
    int rc = -1;
    InfoPtr info = Load(files, &rc);
    ASSERT_EQ(rc, 0);
    CatalogueSnapshot expected = kSampleSnapshot;
    expected.playlists.push_back({5, 2});
    EXPECT_EQ(Snapshot(*info), expected);
    for (unsigned t = 0; t < 3; ++t) {
        ASSERT_NE(info->tracks[t].handle, nullptr);
        // The ordinal is the track's position in the catalogue, not its part number: the third
        // track starts at part 5 and has ordinal 2.
        EXPECT_EQ(info->tracks[t].handle->ordinal, t);
    }
    const uint8_t* third = info->playlists[2].record;
    EXPECT_EQ(be::Load16(third + plrec::kEntryCount), 2) << "the record shrinks with its entries";
    EXPECT_EQ(be::Load16(third + plrec::kEntries + 2), 2);
    EXPECT_EQ(be::Load16(third + plrec::kEntries + 4), 0);
    EXPECT_EQ(info->tracks[0].pictureCount, 1);
    // Tracks 0 and 2 both show picture 1 and must refer to the same picture, whose use count is
    // therefore 2.
    EXPECT_EQ(info->tracks[0].pictures[0], info->tracks[2].pictures[0]);
    EXPECT_EQ(info->pictures[0].size, 1234u);
    EXPECT_EQ(info->pictures[0].availability, kPictureFile);
    EXPECT_EQ(info->pictures[0].uses, 2);
    EXPECT_EQ(info->tracks[1].pictureCount, 0);
}

TEST(SdAudioInfo, DamagedSetsAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(MemoryCardFiles&)> damage;
        int lastError;
    };
    // Overwrites a few bytes of a stored file and puts the whole file back. The copy must stay
    // within the old length, as nothing here makes the file longer.
    auto patch = [](MemoryCardFiles& f, const char* name, size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = f.Find(kDir + name)->bytes;
        std::copy(bytes.begin(), bytes.end(), b.begin() + ptrdiff_t(at));
        f.Put(kDir + name, b);
    };
    // Track entries are 1,024 bytes each, so part n starts at (n - 1) × 1,024. The broken chain
    // therefore changes part 2, whose next part should be 3, to lead to 9, and the unlisted
    // picture goes into part 5, the third track. The count of 3 contradicts the two pictures
    // listed, and 3 × 1,024 bytes end before part 6.
    const Case cases[] = {
        {"playlist manager identifier", [&](auto& f) { patch(f, "\\SD_AUDIO.PLM", 0, {'X'}); }, kSdInvalidFile},
        {"short playlist manager",
         [&](auto& f) {
             auto b = f.Find(kDir + "\\SD_AUDIO.PLM")->bytes;
             b.resize(2559);
             f.Put(kDir + "\\SD_AUDIO.PLM", b);
         },
         kSdInvalidFile},
        {"track manager missing", [](auto& f) { f.Remove(kDir + "\\SD_AUDIO.TKM"); }, kSdOpenFailed},
        {"short track manager",
         [](auto& f) { f.Put(kDir + "\\SD_AUDIO.TKM", std::vector<uint8_t>(3 * 1024)); }, kSdInvalidFile},
        {"broken chain", [&](auto& f) { patch(f, "\\SD_AUDIO.TKM", 1024 + tkm::kNext, {0, 9}); }, kSdInvalidFile},
        {"picture manager count", [&](auto& f) { patch(f, "\\POB000.POM", pom::kCount, {0, 3}); }, kSdInvalidFile},
        {"picture manager missing while tracks show pictures",
         [](auto& f) { f.Remove(kDir + "\\POB000.POM"); }, kSdInvalidFile},
        {"track shows an unlisted picture",
         [&](auto& f) { patch(f, "\\SD_AUDIO.TKM", 4 * 1024 + tkm::kPictureRefs, {0, 9, 0, 0}); }, kSdInvalidFile},
    };
    for (const Case& c : cases) {
        MemoryCardFiles files;
        SampleCard().WriteTo(files, kDir);
        c.damage(files);
        int rc = -1;
        InfoPtr info = Load(files, &rc);
        // The load reports the same general code for each kind of damage; the particular cause is
        // left in SdAudioLastError.
        EXPECT_EQ(rc, kSdInfoDamaged) << c.what;
        EXPECT_EQ(SdAudioLastError(), c.lastError) << c.what;
        // A damaged card is never written over.
        const std::vector<uint8_t> before = files.Find(kDir + "\\SD_AUDIO.PLM")->bytes;
        // The load hands back an object even for a damaged set, and the save has to refuse that
        // object rather than write it out.
        EXPECT_EQ(SdAudioInfoSave(info.get(), kDrive), kSdInfoSaveFailed) << c.what;
        EXPECT_EQ(files.Find(kDir + "\\SD_AUDIO.PLM")->bytes, before) << c.what;
    }
}

// With no parts in use, the missing track manager is no error; in the damaged sets above, the same
// missing file fails the load because tracks need it.
TEST(SdAudioInfo, CatalogueWithoutPartsNeedsNoTrackManager)
{
    MemoryCardFiles files;
    CardBuilder card;
    card.AddPlaylist({});
    card.WriteTo(files, kDir);
    int rc = -1;
    InfoPtr info = Load(files, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(info->playlistCount, 1);
}

TEST(SdAudioInfo, FreeSpaceRuleCountsWholeClusters)
{
    struct Case {
        uint64_t freeBytes;
        // In the order playlist, track and picture manager; 0 stands for a file that is not
        // needed, as in the last row.
        uint64_t needed[3];
        // Deleting an old file gives back whole clusters: 2,560 and 3,072 bytes return 4,096 each,
        // 8,192 together. With 2,048 bytes free that makes exactly the 10,240 needed, and with
        // 2,047 it falls one byte short.
        uint64_t existing[3];
        SaveRoom room;
    };
    // Cluster 2,048: needed 2,560 + 3 × 1,024 + 2,048 rounds to 4,096 + 4,096 + 2,048 = 10,240.
    const Case cases[] = {
        {10240, {2560, 3072, 2048}, {2560, 3072, 2048}, SaveRoom::BesideBackups},
        {10239, {2560, 3072, 2048}, {2560, 3072, 2048}, SaveRoom::AfterDeletingOld},
        {0, {2560, 3072, 2048}, {2560, 3072, 2048}, SaveRoom::AfterDeletingOld},
        {2047, {2560, 3072, 2048}, {2560, 3072, 0}, SaveRoom::None},
        {2048, {2560, 3072, 2048}, {2560, 3072, 0}, SaveRoom::AfterDeletingOld},
        {0, {2560, 0, 0}, {0, 0, 0}, SaveRoom::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideSaveRoom(c.freeBytes, 2048, c.needed, c.existing), c.room) << c.freeBytes;
}

TEST(SdAudioInfo, EveryFailedSaveStepLeavesTheCatalogueItHad)
{
    // With room for backups, and with room only once the old files are deleted.
    for (uint64_t freeBytes : {uint64_t(64) << 20, uint64_t(2048)}) {
        SCOPED_TRACE(freeBytes);
        // Declared outside the lambda because the lambda returns a reference into it. Each call
        // destroys the card of the run before, so the objects loaded from that card must be gone
        // by then; the helper's are, as they end with its loop body.
        std::unique_ptr<MemoryCardFiles> disk;
        ExpectEveryFailedSaveStepKeepsTheCatalogue([&]() -> CardFiles& {
            disk = std::make_unique<MemoryCardFiles>();
            SampleCard().WriteTo(*disk, kDir);
            // Set after the sample is written, so the small value limits the save and not the
            // setup.
            disk->freeBytes = freeBytes;
            return *disk;
        });
    }
}

TEST(SdAudioInfo, SaveThatFindsNoRoomLeavesTheCardUntouched)
{
    MemoryCardFiles disk;
    SampleCard().WriteTo(disk, kDir);
    int rc = -1;
    InfoPtr info = Load(disk, &rc);
    ASSERT_EQ(rc, 0);
    const std::vector<uint8_t> before = disk.Find(kDir + "\\SD_AUDIO.PLM")->bytes;
    // Eight more playlists need 4,096 bytes more than the old files give back.
    be::Store16(info->plm.data() + plm::kPlaylistCount, 10);
    // The playlist manager would grow from 3,584 to 7,680 bytes, and with nothing free, even
    // deleting the old files can't make room.
    disk.freeBytes = 0;
    EXPECT_EQ(SdAudioInfoSave(info.get(), kDrive), kSdInfoSaveFailed);
    // The save returns its general failure code, and the lack of room shows only in the last
    // error. The check has to come before any old file is deleted, or the comparison below would
    // fail.
    EXPECT_EQ(SdAudioLastError(), kSdCardFull);
    EXPECT_EQ(disk.Find(kDir + "\\SD_AUDIO.PLM")->bytes, before);
}

TEST(SdAudioInfo, SaveWithRoomOnlyAfterDeletingMakesNoBackups)
{
    MemoryCardFiles disk;
    SampleCard().WriteTo(disk, kDir);
    // Too little to write new files beside the old ones, yet enough once the old ones are deleted,
    // because the rename leaves all file sizes as they were.
    disk.freeBytes = 1024;
    FailingCardFiles files(disk);
    int rc = -1;
    InfoPtr info = Load(files, &rc);
    ASSERT_EQ(rc, 0);
    RenameCatalogue(info.get(), "Tight");
    EXPECT_EQ(SdAudioInfoSave(info.get(), kDrive), 0);
    EXPECT_EQ(files.Renames(), 0) << "no file was moved to a backup name";
    // 2,560 bytes and two playlist records of 512.
    EXPECT_EQ(disk.Find(kDir + "\\SD_AUDIO.PLM")->bytes.size(), 3584u);
}

TEST(SdAudioInfo, LongPlaylistManagerIsReadUpToItsImageSize)
{
    MemoryCardFiles disk;
    CardBuilder card = SampleCard();
    card.WriteTo(disk, kDir);
    std::vector<uint8_t> plm = disk.Find(kDir + "\\SD_AUDIO.PLM")->bytes;
    // The playlist count of 2 still ends the used part at 3,584 bytes, so the 0xEE filler behind
    // it must not turn up as playlists or names.
    plm.resize(60000, 0xEE);
    disk.Put(kDir + "\\SD_AUDIO.PLM", plm);
    int rc = -1;
    InfoPtr info = Load(disk, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(Snapshot(*info), kSampleSnapshot);
}

TEST(SdAudioInfo, BackupThatCannotBeRemovedDoesNotFailTheSave)
{
    MemoryCardFiles disk;
    SampleCard().WriteTo(disk, kDir);
    FailingCardFiles files(disk);
    int rc = -1;
    InfoPtr info = Load(files, &rc);
    ASSERT_EQ(rc, 0);
    RenameCatalogue(info.get(), "Kept");
    // Changes of the save: 3 renames, 3 × (writable, write, attributes), then the backup of the
    // playlist manager is made writable and removed: fail that removal.
    files.FailChange(3 + 9 + 2);
    // The new files are complete by the 14th change, so the save counts as done; the backup left
    // behind is reported through the last error alone.
    EXPECT_EQ(SdAudioInfoSave(info.get(), kDrive), 0);
    EXPECT_EQ(SdAudioLastError(), kSdBackupRemoveFailed);
    EXPECT_TRUE(disk.Exists(kDir + "\\SD_AUDIO.plb"));
    files.FailChange(0);
    int reload = -1;
    // A complete playlist manager now stands beside its backup, and the load must keep the new
    // one. In the interrupted saves below that file is absent, and the backup is taken instead.
    InfoPtr after = Load(disk, &reload);
    ASSERT_EQ(reload, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(after->plm.data() + plm::kName)), "Kept");
    // The next save clears the stale backup.
    EXPECT_EQ(SdAudioInfoSave(after.get(), kDrive), 0);
    EXPECT_FALSE(disk.Exists(kDir + "\\SD_AUDIO.plb"));
}

TEST(SdAudioInfo, InterruptedSaveIsTakenBackFromItsBackups)
{
    MemoryCardFiles disk;
    SampleCard().WriteTo(disk, kDir);
    // A save stopped after moving the files to their backups and writing part of a new playlist manager
    // would leave this; here nothing new was written yet.
    disk.Rename(kDir + "\\SD_AUDIO.PLM", kDir + "\\SD_AUDIO.plb");
    disk.Rename(kDir + "\\SD_AUDIO.TKM", kDir + "\\SD_AUDIO.tkb");
    disk.Rename(kDir + "\\POB000.POM", kDir + "\\POB000.pob");
    // This 100-byte file stands in the place of the track manager that was moved away. Taking the
    // save back must put the backup over it, since six parts need 6,144 bytes and the load would
    // refuse the short file.
    disk.Put(kDir + "\\SD_AUDIO.TKM", std::vector<uint8_t>(100));
    int rc = -1;
    InfoPtr info = Load(disk, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(Snapshot(*info), kSampleSnapshot);
    // The backup has been moved back to its own name rather than copied, so the next load finds an
    // ordinary card.
    EXPECT_FALSE(disk.Exists(kDir + "\\SD_AUDIO.plb"));
}

TEST(SdAudioInfo, TakingBackAnInterruptedSaveKeepsFilesThatHaveNoBackup)
{
    MemoryCardFiles disk;
    SampleCard().WriteTo(disk, kDir);
    // Only the playlist manager's backup stands (the others were removed when the save before ended):
    // the track manager has nothing to be replaced by and must stay.
    disk.Rename(kDir + "\\SD_AUDIO.PLM", kDir + "\\SD_AUDIO.plb");
    // Kept for a byte comparison: a restore that cleared all three files before moving the backups
    // would lose this one for good.
    const std::vector<uint8_t> trackManager = disk.Find(kDir + "\\SD_AUDIO.TKM")->bytes;
    int rc = -1;
    InfoPtr info = Load(disk, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(Snapshot(*info), kSampleSnapshot);
    ASSERT_TRUE(disk.Exists(kDir + "\\SD_AUDIO.TKM"));
    EXPECT_EQ(disk.Find(kDir + "\\SD_AUDIO.TKM")->bytes, trackManager);
    EXPECT_FALSE(disk.Exists(kDir + "\\SD_AUDIO.plb"));
}

TEST(SdAudioInfo, SaveWritesOnlyTheFilesInUseAndRecordsTheirTimes)
{
    MemoryCardFiles disk;
    SampleCard().WriteTo(disk, kDir);
    uint32_t t[3] = {};
    int rc = -1;
    InfoPtr info = Load(disk, &rc, {&t[0], &t[1], &t[2]});
    ASSERT_EQ(rc, 0);
    // Without pictures and with two playlists fewer.
    InitNewPictureManager(info->pom.data());
    // Unused track slots have no entry. The picture references must go together with the emptied
    // picture manager, because a track that shows an unlisted picture makes the set invalid.
    for (SdTrack& track : info->tracks) {
        if (track.entry != nullptr)
            std::memset(track.entry + tkm::kPictureRefs, 0, 80);
    }
    // No playlists bring the file down to its smallest size, 3,584 - 2 × 512 = 2,560 bytes.
    be::Store16(info->plm.data() + plm::kPlaylistCount, 0);
    ASSERT_EQ(SdAudioInfoSave(info.get(), kDrive), 0);
    EXPECT_EQ(disk.Find(kDir + "\\SD_AUDIO.PLM")->bytes.size(), 2560u);
    // The length follows the highest part in use, not the number of parts: five are in use, but
    // the last is part 6, and the free part 4 keeps its place.
    EXPECT_EQ(disk.Find(kDir + "\\SD_AUDIO.TKM")->bytes.size(), 6u * 1024);
    // The file was on the card before this save, so the save has to remove a picture manager that
    // is no longer needed; its recorded time then becomes 0.
    EXPECT_FALSE(disk.Exists(kDir + "\\POB000.POM"));
    for (const char* name : {"\\SD_AUDIO.plb", "\\SD_AUDIO.tkb", "\\POB000.pob"})
        EXPECT_FALSE(disk.Exists(kDir + name)) << name;
    EXPECT_EQ(t[0], disk.ModificationTime(kDir + "\\SD_AUDIO.PLM"));
    EXPECT_EQ(t[1], disk.ModificationTime(kDir + "\\SD_AUDIO.TKM"));
    EXPECT_EQ(t[2], 0u);
}

TEST(SdAudioInfo, PicturesAreDescribedFromTheirObjectFiles)
{
    const std::vector<uint8_t> sp1Self = {0xFF, 0xE0, 0, 0, 0, 0, 0, 8};
    // Builds an .SP1 file that leads to another: eight header bytes, with byte 3 set to 1 for a
    // link, then the path and a closing NUL. The length goes into the last header byte alone, so
    // the path may have at most 246 characters; the 19 of E:\SD_AUDIO\PIC.JPG give 28.
    auto link = [](const std::string& path) {
        std::vector<uint8_t> b(8 + path.size() + 1, 0);
        const uint8_t header[8] = {0xFF, 0xE0, 0, 1, 0, 0, 0, uint8_t(b.size())};
        std::copy(header, header + 8, b.begin());
        std::copy(path.begin(), path.end(), b.begin() + 8);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        uint8_t availability;
        uint32_t size;
    };
    // A link that is allowed but leads to a missing file is still described as a file, with size
    // 0, while a refused link makes the picture missing. The row with the parent folder really
    // stores the target, so it is the refusal, and not an absent file, that gives size 0.
    const Case cases[] = {
        {"JPG", {{"POB001.JPG", std::vector<uint8_t>(77)}}, kPictureFile, 77},
        {"SP1 holding the picture", {{"POB001.SP1", sp1Self}}, kPictureInSp1, 8},
        {"SP1 with a wrong marker", {{"POB001.SP1", {0xFF, 0xE1, 0, 0, 0, 0, 0, 8}}}, kPictureMissing, 0},
        {"SP1 shorter than its header", {{"POB001.SP1", {0xFF, 0xE0}}}, kPictureMissing, 0},
        {"no file", {}, kPictureMissing, 0},
        {"SP1 leading to a file of the folder",
         {{"POB001.SP1", link("E:\\SD_AUDIO\\PIC.JPG")}, {"PIC.JPG", std::vector<uint8_t>(500)}}, kPictureFile, 500},
        {"SP1 leading to a missing file", {{"POB001.SP1", link("E:\\SD_AUDIO\\GONE.JPG")}}, kPictureFile, 0},
        {"SP1 leading out of the folder",
         {{"POB001.SP1", link("E:\\SD_AUDIO\\..\\PIC.JPG")}, {"..\\PIC.JPG", std::vector<uint8_t>(500)}},
         kPictureMissing, 0},
        {"SP1 leading to another drive", {{"POB001.SP1", link("C:\\boot.ini")}}, kPictureMissing, 0},
    };
    for (const Case& c : cases) {
        MemoryCardFiles disk;
        // The sample writes no object file for picture 1, as the "no file" row shows, so the files
        // of the case alone decide the result.
        SampleCard().WriteTo(disk, kDir);
        for (const auto& [name, bytes] : c.files)
            disk.Put(kDir + "\\" + name, bytes);
        int rc = -1;
        InfoPtr info = Load(disk, &rc);
        ASSERT_EQ(rc, 0) << c.what;
        EXPECT_EQ(info->pictures[0].availability, c.availability) << c.what;
        EXPECT_EQ(info->pictures[0].size, c.size) << c.what;
    }
}

} // namespace
} // namespace sdaudio

namespace sdaudio {
namespace {

TEST(SdAudioInfo, PackedTrackTextGoesIntoEveryPartOfTheTrack)
{
    MemoryCardFiles disk;
    SampleCard().WriteTo(disk, kDir);
    int rc = -1;
    InfoPtr info = Load(disk, &rc);
    ASSERT_EQ(rc, 0);
    uint8_t text[kTrackTextSize] = {};
    std::memcpy(text + 1, "Song", 4);
    uint8_t single[kTextItems];
    uint8_t dbl[kTextItems];
    std::memset(single, kAbsentItem, sizeof single);
    std::memset(dbl, kAbsentItem, sizeof dbl);
    // Item 0 is the only one present, and only in the single-byte list. The Shift-JIS code is
    // still passed below, but the parts must record 0 for it because no double-byte item uses it.
    single[0] = 0;
    const SdTrackHandle* track = info->tracks[1].handle; // parts 2, 3 and 6
    ASSERT_EQ(PackAndStoreTrackText(track, text, single, dbl, kCharsetJisX0201, kCharsetShiftJis), 0);
    // The one handle leads to all three parts, which lie apart in the track manager; each must get
    // the same text and codes. Comparing five bytes includes the NUL behind "Song".
    for (unsigned part : {2u, 3u, 6u}) {
        const uint8_t* entry = TrackEntry(info->tkm.data(), part);
        EXPECT_EQ(be::Load16(entry + tkm::kTextCode1), kCharsetJisX0201) << part;
        EXPECT_EQ(be::Load16(entry + tkm::kTextCode2), 0) << part << ": no double-byte item";
        EXPECT_EQ(entry[tkm::kText], 1) << part;
        EXPECT_EQ(0, std::memcmp(entry + tkm::kText + 1, "Song", 5)) << part;
    }
    EXPECT_EQ(be::Load16(TrackEntry(info->tkm.data(), 1) + tkm::kTextCode1), 0) << "other tracks keep theirs";
    // Refused because of the first character set code, 4; the other arguments are those of the
    // successful call above, except for a second code of 0.
    EXPECT_EQ(PackAndStoreTrackText(track, text, single, dbl, 4, 0), 678);
    // A copy, so that marking it as no longer in use leaves the catalogue's own handle alone.
    // Storing through such a handle is refused with 32.
    SdTrackHandle freed = *track;
    freed.inUse = 0;
    EXPECT_EQ(PackAndStoreTrackText(&freed, text, single, dbl, 1, 0), 32);
}

} // namespace
} // namespace sdaudio
