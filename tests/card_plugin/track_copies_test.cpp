// The track extras' copies between the card image and PC files on a mapped folder: a track's private
// files and pictures go onto the card and back equal, pictures named twice are stored once, the all or
// nothing mode leaves nothing behind, and each refusal answers its code without touching the card;
// fsck.fat judges the card after each case.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "card/plugin/extras/track_extras.h"
#include "card/plugin/sdaudio/picture_manager_file.h"
#include "platform/files/files.h"
#include "tests/card_plugin/transfer_fixture.h"

namespace cardplug_test {
namespace {

constexpr const char* kPrivateFolder = "\\private\\TALVERON\\QUOR\\V1.0";

class TrackCopies : public Transfer {
protected:
    void SetUp() override
    {
        Transfer::SetUp();
        ASSERT_EQ(RunTransfer(Source::Memory), 0u);
        std::vector<uint16_t> parts;
        ASSERT_EQ(sdaudio::TrackParts(Info(), Track(), &parts), 0);
        ASSERT_EQ(parts.size(), 1u);
        part_ = parts[0];
    }
    void TearDown() override
    {
        ExtrasControl().SetProgressCallback(nullptr, 0);
        TrackReaderStateWord() = kReaderIdle;
        reader_->ClearFaults();
        reader_->SetWriteProtected(false);
        Unfill();
        DeletePrivateFiles();
        Transfer::TearDown();
    }

    static const TrackExtrasControlInterface& ExtrasControl() { return TrackExtrasControl(); }
    PD_DeviceInfo* Device() { return &Devices().slots[slot_].info; }
    sdaudio::SdTrackHandle* Track() { return Info()->tracks[0].handle; }

    // A PC file on the mapped drive Q:, answered by its drive path.
    std::string PcFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        fat_test::WriteWholeFile(folder_.File(name), std::string(bytes.begin(), bytes.end()));
        return "Q:\\" + name;
    }
    std::vector<uint8_t> PcBytes(const std::string& name, bool* ok = nullptr)
    {
        const std::string path = "Q:\\" + name;
        if (ok != nullptr)
            *ok = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        const std::string bytes = fat_test::ReadWholeFile(folder_.File(name));
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    static std::vector<uint8_t> Bytes(size_t size, uint8_t seed)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(seed + i * 7 + (i >> 8));
        if (size >= 2) {
            bytes[0] = 0xFF;
            bytes[1] = 0xD8;
        }
        return bytes;
    }
    std::string PrivateFile(unsigned number)
    {
        char name[64];
        std::snprintf(name, sizeof name, "%s\\CRF%03u.crn", kPrivateFolder, number);
        return name;
    }
    static std::string PictureFile(unsigned number)
    {
        char name[64];
        std::snprintf(name, sizeof name, "\\SD_AUDIO\\POB%03u.JPG", number);
        return name;
    }
    void DeletePrivateFiles()
    {
        EmptyCardFolder(kPrivateFolder);
        for (const char* folder : {kPrivateFolder, "\\private\\TALVERON\\QUOR", "\\private\\TALVERON", "\\private"})
            RemoveDirectoryA(CardPath(folder).c_str());
    }
    // The track's pictures as the table lists them.
    std::vector<PD_PictureRecord> Pictures()
    {
        uint32_t count = 0;
        EXPECT_EQ(ExtrasControl().GetTrackPictureCount(Track(), &count), 0u);
        std::vector<PD_PictureRecord> records(count);
        if (count > 0) {
            EXPECT_EQ(ExtrasControl().GetTrackPictureList(Track(), count, records.data()), 0u);
        }
        return records;
    }

    const TrackExtrasControlInterface& x = TrackExtrasControl();
    uint16_t part_ = 0;
};

// Records what the progress callback hears.
struct Heard {
    std::atomic<int> calls{0};
    std::atomic<uint32_t> last{0};
    std::atomic<bool> pictureWords{true};
    static void Callback(uint32_t percent, uint32_t w1, uint32_t w2, uint32_t w3, uintptr_t user)
    {
        auto* h = reinterpret_cast<Heard*>(user);
        ++h->calls;
        h->last = percent & 0xFF;
        if (w1 != 1 || w2 != 1 || w3 != 1)
            h->pictureWords = false;
    }
};

TEST_F(TrackCopies, APrivateFileGoesOntoTheCardAndBackEqual)
{
    const std::vector<uint8_t> content = Bytes(5000, 3);
    const std::string source = PcFile("notes.bin", content);
    ASSERT_EQ(x.ImportTrackPrivateFile(Track(), 1, source.c_str()), 0u);
    bool ok = false;
    EXPECT_EQ(GetCardFile(PrivateFile(part_), &ok), content);
    EXPECT_TRUE(ok);
    EXPECT_EQ(FsckProblems(), "");

    // The last existing file of the list is copied; a missing one is reported in either mode.
    const uint32_t numbers[] = {part_, 998};
    ASSERT_EQ(x.ExportTrackPrivateFile(Device(), 0, 1, numbers, "Q:\\back.bin"), 0u);
    EXPECT_EQ(PcBytes("back.bin"), content);
    const uint32_t secondOnly[] = {998, part_};
    EXPECT_EQ(x.ExportTrackPrivateFile(Device(), 0, 2, secondOnly, "Q:\\second.bin"), kPdSomeFilesMissing);
    EXPECT_EQ(PcBytes("second.bin"), content);
    EXPECT_EQ(x.ExportTrackPrivateFile(Device(), 1, 2, numbers, "Q:\\none.bin"), kPdSomeFilesMissing);
    PcBytes("none.bin", &ok);
    EXPECT_FALSE(ok) << "all or nothing copies nothing when a file is missing";
    const uint32_t absent[] = {997, 998};
    EXPECT_EQ(x.ExportTrackPrivateFile(Device(), 0, 2, absent, "Q:\\none.bin"), kPdNothingToCopy);

    // A new import replaces the card's copy; the deleter takes it.
    const std::vector<uint8_t> shorter = Bytes(700, 9);
    ASSERT_EQ(x.ImportTrackPrivateFile(Track(), 0, PcFile("short.bin", shorter).c_str()), 0u);
    EXPECT_EQ(GetCardFile(PrivateFile(part_)), shorter);
    const uint32_t mine[] = {part_};
    ASSERT_EQ(x.DeleteTrackPrivateFiles(Device(), 1, mine), 0u);
    EXPECT_FALSE(CardHas(PrivateFile(part_)));
    EXPECT_EQ(FsckProblems(), "");
}

TEST_F(TrackCopies, PrivateFileRefusals)
{
    const std::string source = PcFile("notes.bin", Bytes(3000, 1));
    const uint32_t numbers[] = {part_};
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<uint32_t()> call;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"import: bad mode", {}, [&] { return x.ImportTrackPrivateFile(Track(), 2, source.c_str()); }, kPdBadCopyMode},
        {"import: no path", {}, [&] { return x.ImportTrackPrivateFile(Track(), 1, nullptr); }, 0u},
        {"import: no track", {}, [&] { return x.ImportTrackPrivateFile(nullptr, 1, source.c_str()); }, uint32_t(kPdBadDevice)},
        {"import: no PC file", {}, [&] { return x.ImportTrackPrivateFile(Track(), 1, "Q:\\missing.bin"); }, kPdNothingToCopy},
        {"import: write-protected", [&] { reader_->SetWriteProtected(true); },
         [&] { return x.ImportTrackPrivateFile(Track(), 1, source.c_str()); }, uint32_t(kPdWriteProtected)},
        {"import: card lock refused", [&] { RefuseNextLock(*reader_); },
         [&] { return x.ImportTrackPrivateFile(Track(), 1, source.c_str()); }, uint32_t(kPdLockFailed)},
        {"import: card full", [&] { FillCard(); }, [&] { return x.ImportTrackPrivateFile(Track(), 0, source.c_str()); },
         kPdNoRoom},
        {"import: a card track is playing", [&] { TrackReaderStateWord() = kReaderRunning; },
         [&] { return x.ImportTrackPrivateFile(Track(), 1, source.c_str()); }, uint32_t(kPdBusy)},
        {"export: bad mode", {}, [&] { return x.ExportTrackPrivateFile(Device(), 5, 1, numbers, "Q:\\o"); }, kPdBadCopyMode},
        {"export: nothing asked", {}, [&] { return x.ExportTrackPrivateFile(Device(), 1, 0, nullptr, nullptr); }, 0u},
        {"export: no numbers", {}, [&] { return x.ExportTrackPrivateFile(Device(), 1, 1, nullptr, "Q:\\o"); }, kPdNoSuchFile},
        {"export: no path", {}, [&] { return x.ExportTrackPrivateFile(Device(), 1, 1, numbers, nullptr); }, kPdNoPcPath},
        {"export: unknown device", {}, [&] { return x.ExportTrackPrivateFile(nullptr, 1, 1, numbers, "Q:\\o"); },
         uint32_t(kPdBadDevice)},
        {"export: write-protected answers no card", [&] { reader_->SetWriteProtected(true); },
         [&] { return x.ExportTrackPrivateFile(Device(), 1, 1, numbers, "Q:\\o"); }, uint32_t(kPdNoCard)},
        {"export: a card track is playing", [&] { TrackReaderStateWord() = kReaderOpened; },
         [&] { return x.ExportTrackPrivateFile(Device(), 1, 1, numbers, "Q:\\o"); }, uint32_t(kPdBusy)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.arrange)
            c.arrange();
        EXPECT_EQ(c.call(), c.expected);
        EXPECT_FALSE(CardHas(PrivateFile(part_)));
        bool ok = true;
        PcBytes("o", &ok);
        EXPECT_FALSE(ok);
        TrackReaderStateWord() = kReaderIdle;
        reader_->SetWriteProtected(false);
        reader_->ClearFaults();
        Unfill();
    }
    EXPECT_EQ(FsckProblems(), "");
}

// A write-protected card is refused by the device checks before anything is written.
TEST_F(TrackCopies, AWriteProtectedCardIsRefusedBeforeAnythingIsWritten)
{
    const std::string notes = PcFile("notes.bin", Bytes(6000, 4));
    const std::string picture = PcFile("p.jpg", Bytes(3000, 5));
    PD_PictureRecord record{};
    const char* paths[] = {picture.c_str()};
    reader_->SetWriteProtected(true);
    EXPECT_EQ(x.ImportTrackPrivateFile(Track(), 1, notes.c_str()), uint32_t(kPdWriteProtected));
    EXPECT_EQ(x.AddTrackPictures(Track(), 1, 1, &record, paths), uint32_t(kPdWriteProtected));
    reader_->SetWriteProtected(false);
    EXPECT_FALSE(CardHas(PrivateFile(part_)));
    EXPECT_TRUE(Pictures().empty());
    EXPECT_EQ(ReloadedTrackCount(), 2u);
    EXPECT_EQ(sdaudio::PictureCount(Info()->pom.data()), 0u);
    EXPECT_EQ(FsckProblems(), "");
}

TEST_F(TrackCopies, PicturesGoOntoTheCardOnceEachAndBackEqual)
{
    const std::vector<uint8_t> big = Bytes(5000, 1), small = Bytes(700, 2);
    const std::string a = PcFile("a.jpg", big), b = PcFile("b.jpg", small);
    Heard heard;
    ASSERT_EQ(x.SetProgressCallback(&Heard::Callback, reinterpret_cast<uintptr_t>(&heard)), 0u);
    PD_PictureRecord records[3] = {};
    records[0].words[1] = 1; // display fields of the first occurrence
    records[0].words[3] = 1;
    records[1].words[1] = 2;
    const char* paths[] = {a.c_str(), b.c_str(), a.c_str()};
    ASSERT_EQ(x.AddTrackPictures(Track(), 1, 3, records, paths), 0u);
    EXPECT_EQ(heard.last.load(), 100u) << "the end is reported";
    EXPECT_TRUE(heard.pictureWords.load());

    // Read back from the card: one file per distinct path, the twice named one in two slots.
    ASSERT_EQ(ReloadedTrackCount(), 2u);
    const std::vector<PD_PictureRecord> listed = Pictures();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].words[0], listed[2].words[0]);
    EXPECT_NE(listed[0].words[0], listed[1].words[0]);
    EXPECT_EQ(listed[0].words[1], 1u);
    EXPECT_EQ(listed[0].words[3], 1u);
    EXPECT_EQ(listed[1].words[1], 2u);
    EXPECT_EQ(listed[0].words[6], big.size());
    EXPECT_EQ(listed[0].words[8], 1u) << "one track uses it";
    EXPECT_EQ(GetCardFile(PictureFile(listed[0].words[0])), big);
    EXPECT_EQ(GetCardFile(PictureFile(listed[1].words[0])), small);
    const DWORD attributes = GetFileAttributesA(CardPath(PictureFile(listed[1].words[0])).c_str());
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
              DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(FsckProblems(), "");

    const char* out[] = {"Q:\\out0.jpg", "Q:\\out1.jpg"};
    heard.last = 0;
    ASSERT_EQ(x.ExportTrackPictures(Device(), 1, 2, listed.data(), out), 0u);
    EXPECT_EQ(PcBytes("out0.jpg"), big);
    EXPECT_EQ(PcBytes("out1.jpg"), small);
    EXPECT_EQ(heard.last.load(), 100u);

    // A picture the card does not hold: mode 0 copies the others, mode 1 nothing.
    PD_PictureRecord withMissing[2] = {listed[1], {}};
    withMissing[1].words[0] = 999;
    const char* again[] = {"Q:\\again0.jpg", "Q:\\again1.jpg"};
    EXPECT_EQ(x.ExportTrackPictures(Device(), 1, 2, withMissing, again), kPdPicturesMissing);
    bool ok = true;
    PcBytes("again0.jpg", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(x.ExportTrackPictures(Device(), 0, 2, withMissing, again), kPdPicturesMissing);
    EXPECT_EQ(PcBytes("again0.jpg"), small);

    // Deleting the track's pictures takes both files.
    ASSERT_EQ(x.DeleteTrackPictures(Device(), 3, listed.data()), 0u);
    EXPECT_FALSE(CardHas(PictureFile(listed[0].words[0])));
    EXPECT_FALSE(CardHas(PictureFile(listed[1].words[0])));
    EXPECT_EQ(FsckProblems(), "");
}

TEST_F(TrackCopies, PictureRefusalsLeaveTheTrackAndCardAsTheyWere)
{
    const std::string a = PcFile("a.jpg", Bytes(3000, 1));
    const std::string huge = PcFile("huge.jpg", Bytes(33 * 1024 * 1024, 1));
    std::vector<PD_PictureRecord> records(21);
    std::vector<const char*> paths(21, a.c_str());
    const char* missing[] = {a.c_str(), "Q:\\missing.jpg"};
    const char* withNull[] = {a.c_str(), nullptr};
    const char* tooBig[] = {huge.c_str()};
    struct Case {
        const char* name;
        std::function<uint32_t()> call;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"21 pictures", [&] { return x.AddTrackPictures(Track(), 0, 21, records.data(), paths.data()); }, kPdTooManyPictures},
        {"bad mode", [&] { return x.AddTrackPictures(Track(), 3, 1, records.data(), paths.data()); }, kPdBadCopyMode},
        {"nothing asked", [&] { return x.AddTrackPictures(Track(), 1, 0, nullptr, nullptr); }, 0u},
        {"no records", [&] { return x.AddTrackPictures(Track(), 1, 1, nullptr, paths.data()); }, kPdNoPictureRecords},
        {"no paths", [&] { return x.AddTrackPictures(Track(), 1, 1, records.data(), nullptr); }, kPdNoPcPath},
        {"a null path", [&] { return x.AddTrackPictures(Track(), 1, 2, records.data(), withNull); }, kPdNoPcPath},
        {"no track", [&] { return x.AddTrackPictures(nullptr, 1, 1, records.data(), paths.data()); }, uint32_t(kPdBadDevice)},
        {"all or nothing with a missing file", [&] { return x.AddTrackPictures(Track(), 1, 2, records.data(), missing); },
         kPdPcFileFailed},
        {"all or nothing beyond the card's room", [&] { return x.AddTrackPictures(Track(), 1, 1, records.data(), tooBig); },
         kPdNotAllStored},
        {"export: a null path", [&] { return x.ExportTrackPictures(Device(), 1, 2, records.data(), withNull); }, kPdNoPcPath},
        {"export: no records", [&] { return x.ExportTrackPictures(Device(), 1, 1, nullptr, paths.data()); },
         kPdNoPictureRecords},
        {"export: bad mode", [&] { return x.ExportTrackPictures(Device(), 2, 1, records.data(), paths.data()); },
         kPdBadCopyMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
        EXPECT_TRUE(Pictures().empty());
        EXPECT_EQ(sdaudio::PictureCount(Info()->pom.data()), 0u);
        EXPECT_FALSE(CardHas(PictureFile(1)));
    }
    // As many as possible: the missing file is passed over and reported.
    ASSERT_EQ(x.AddTrackPictures(Track(), 0, 2, records.data(), missing), kPdNotAllStored);
    ASSERT_EQ(ReloadedTrackCount(), 2u);
    const std::vector<PD_PictureRecord> listed = Pictures();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(CardHas(PictureFile(listed[0].words[0])));
    ASSERT_EQ(x.DeleteTrackPictures(Device(), 1, listed.data()), 0u);
    EXPECT_EQ(FsckProblems(), "");
}

} // namespace
} // namespace cardplug_test
