// The check and repair of a card's playlist manager file on a FAT16 card image in the simulated reader,
// run as a card's arrival runs them: the bytes left on the card as mtools reads them, their attributes,
// fsck.fat on the image, the card device plug-in's load of the result, and a card that fails part of the
// way through a repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/transfer/playlist_manager_repair.h"
#include "big_endian.h"
#include "card/plugin/sdaudio/playlist_manager_file.h"
#include "card/plugin/sdaudio/sd_audio_info.h"
#include "card/plugin/sdaudio/text_records.h"
#include "card_calls.h"
#include "card_image.h"
#include "platform/drives/drives.h"
#include "platform/fat/card_drive.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/sector_device.h"
#include "platform/files/files.h"
#include "platform/scsi/scsi_devices.h"
#include "platform/text/codepage.h"
#include "tests/support/outside_tool.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace plm = sdaudio::plm;
namespace plrec = sdaudio::plrec;

constexpr char kLetter = 'K';
constexpr int kDrive = kLetter - '@';
constexpr char kPlmPath[] = "K:\\SD_AUDIO\\SD_AUDIO.PLM";
constexpr char kPlmCardPath[] = "/SD_AUDIO/SD_AUDIO.PLM";
constexpr DWORD kProtected = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;

Bytes Cp932(const std::string& utf8)
{
    const std::optional<std::string> text = platform::text::Utf8ToCp932(utf8);
    return text ? Bytes(text->begin(), text->end()) : Bytes{};
}

// The header area of a card's file as the plug-in writes it, with its playlist count.
Bytes Header(unsigned count)
{
    Bytes image(sdaudio::kPlmImageSize);
    sdaudio::InitNewPlaylistManager(image.data());
    image.resize(sdaudio::kPlmHeaderSize);
    be::Store16(image.data() + plm::kPlaylistCount, uint16_t(count));
    return image;
}

// A playlist record: its number, its track count and its name field with the two codes.
Bytes Record(unsigned number, unsigned tracks, uint8_t code1, uint8_t code2, const Bytes& name)
{
    Bytes record(sdaudio::kPlaylistRecordSize);
    std::copy_n("A3", 2, record.begin() + plrec::kId);
    be::Store16(record.data() + plrec::kNumber, uint16_t(number));
    be::Store16(record.data() + plrec::kEntryCount, uint16_t(tracks));
    be::Store32(record.data() + plrec::kTotalTime, 60000 * tracks);
    be::Store16(record.data() + plrec::kCreated, 1);
    record[plrec::kNameCode1 + 1] = code1;
    record[plrec::kNameCode2 + 1] = code2;
    std::copy(name.begin(), name.end(), record.begin() + plrec::kName);
    for (unsigned j = 0; j < tracks; ++j)
        be::Store16(record.data() + plrec::kEntries + 2 * j, uint16_t(j + 1));
    return record;
}

// A record named "Playlist n" in ISO 646.
Bytes Named(unsigned number, unsigned tracks = 3)
{
    Bytes name = Cp932("Playlist " + std::to_string(number));
    name.push_back(0);
    return Record(number, tracks, 1, 0, name);
}

Bytes Unnamed(unsigned number, unsigned tracks = 2) { return Record(number, tracks, 0, 0, {}); }

// What the fixup gives an unnamed record at place p: the default texts and the codes of JIS X 0201 and
// Shift-JIS.
Bytes DefaultNamed(unsigned number, unsigned p, unsigned tracks = 2)
{
    static const char* const kFullWidth[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string wide;
    for (char digit : std::to_string(p))
        wide += kFullWidth[digit - '0'];
    Bytes name = Cp932("ﾌﾟﾚｲﾘｽﾄ" + std::to_string(p));
    name.push_back(0);
    const Bytes second = Cp932("プレイリスト" + wide);
    name.insert(name.end(), second.begin(), second.end());
    name.insert(name.end(), {0, 0});
    return Record(number, tracks, 0x02, 0x81, name);
}

Bytes WithNumber(Bytes record, unsigned number)
{
    be::Store16(record.data() + plrec::kNumber, uint16_t(number));
    return record;
}

Bytes WithTag(Bytes record, const char* tag)
{
    std::copy_n(tag, 2, record.begin() + plrec::kId);
    return record;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes File(unsigned count, const std::vector<Bytes>& records, const Bytes& tail = {})
{
    Bytes file = Header(count);
    for (const Bytes& record : records)
        file.insert(file.end(), record.begin(), record.end());
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

std::vector<Bytes> NamedRecords(unsigned from, unsigned to)
{
    std::vector<Bytes> records;
    for (unsigned n = from; n <= to; ++n)
        records.push_back(Named(n));
    return records;
}

class PlaylistManagerRepairTest : public testing::Test {
protected:
    static void SetUpTestSuite() { image_ = std::make_unique<fat_test::CardImage>(16, 8 * 1024, "CARD"); }
    static void TearDownTestSuite() { image_.reset(); }

    void SetUp() override
    {
        platform::drives::ClearDrives();
        scsi::DetachDisk(kLetter);
        reader_ = image_->MapAs(kLetter);
        ASSERT_NE(reader_, nullptr);
        CreateDirectoryA("K:\\SD_AUDIO", nullptr);
        EmptyFolder();
    }

    void TearDown() override
    {
        MapCard();
        EmptyFolder();
        platform::drives::ClearDrives();
        scsi::DetachDisk(kLetter);
        reader_.reset();
    }

    // The card's file system on the letter, read afresh.
    void MapCard() { platform::drives::MapDrive(kLetter, platform::fat::MakeCardVolume(reader_)); }

    static std::vector<std::string> FolderFiles() { return fat_test::FindNames("K:\\SD_AUDIO\\*"); }

    static void EmptyFolder()
    {
        for (const std::string& name : FolderFiles()) {
            const std::string path = "K:\\SD_AUDIO\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
    }

    static void PutPlm(const Bytes& bytes, DWORD attributes)
    {
        HANDLE f = CreateFileA(kPlmPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr));
        ASSERT_EQ(written, bytes.size());
        ASSERT_TRUE(CloseHandle(f));
        ASSERT_TRUE(SetFileAttributesA(kPlmPath, attributes));
    }

    static std::optional<Bytes> GetCardFile(const std::string& path)
    {
        HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return std::nullopt;
        Bytes bytes(100000);
        DWORD got = 0;
        const BOOL ok = ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr);
        CloseHandle(f);
        if (!ok)
            return std::nullopt;
        bytes.resize(got);
        return bytes;
    }

    // The card's file as mtools reads it from the image.
    static std::optional<Bytes> MtoolsPlm()
    {
        bool ok = false;
        const std::string text = image_->GetFile(kPlmCardPath, &ok);
        return ok ? std::optional<Bytes>(Bytes(text.begin(), text.end())) : std::nullopt;
    }

    // The attribute letters mattrib shows for the file, in order: "AHR" for archive, hidden and read-only.
    static std::string MtoolsAttributes()
    {
        const fat_test::ToolResult listed = image_->Mtools("mattrib", {std::string("::") + kPlmCardPath});
        std::string letters;
        for (char c : listed.output.substr(0, listed.output.find("::/"))) {
            if (c != ' ')
                letters += c;
        }
        std::sort(letters.begin(), letters.end());
        return letters;
    }

    // What the controller does as a card arrives: the check, and only for a damaged file both repairs.
    static unsigned Arrive(unsigned* fixup = nullptr, unsigned* rebuild = nullptr)
    {
        const unsigned checked = CheckPlaylistManagerFile(kDrive);
        if (checked == kPlmDamaged) {
            const unsigned fixed = FixupPlaylistManagerFile(kDrive);
            const unsigned rebuilt = RebuildPlaylistManagerFile(kDrive);
            if (fixup != nullptr)
                *fixup = fixed;
            if (rebuild != nullptr)
                *rebuild = rebuilt;
        }
        return checked;
    }

    // The plug-in's load of the card's catalogue: the playlist count, or nothing when it refuses it.
    static std::optional<unsigned> PluginPlaylists()
    {
        sdaudio::CSdAudioInfo* info = nullptr;
        const int rc = sdaudio::SdAudioInfoCreate(kDrive, {}, &info);
        const std::optional<unsigned> count =
            rc == sdaudio::kSdInfoOk && info != nullptr ? std::optional<unsigned>(info->playlistCount) : std::nullopt;
        sdaudio::SdAudioInfoFree(info);
        return count;
    }

    static std::unique_ptr<fat_test::CardImage> image_;
    std::shared_ptr<scsi::SimCardReader> reader_;
};

std::unique_ptr<fat_test::CardImage> PlaylistManagerRepairTest::image_;

struct RepairCase {
    const char* name;
    std::optional<Bytes> file; // none: the card has no file
    unsigned check;            // the check's result
    std::optional<Bytes> after; // the file the repairs leave; none: untouched
};

// A 64,000-byte file of 120 records, beyond the 99 a card holds.
Bytes HundredTwentyRecords() { return File(120, NamedRecords(1, 120)); }
Bytes NinetyNineOfThem() { return File(99, NamedRecords(1, 99)); }

std::vector<RepairCase> AllRepairCases()
{
    const Bytes latin = {'C', 'a', 'f', 0xE9, 0};
    const Bytes doubleOnly = Join({{0}, Cp932("ジャズ"), {0, 0}});
    Bytes shortHeader = Header(0);
    shortHeader.resize(2000);
    return {
        {"Sound", File(3, NamedRecords(1, 3)), kPlmFileSound, std::nullopt},
        {"SoundWithoutPlaylists", File(0, {}), kPlmFileSound, std::nullopt},
        // The check does not look at names: an unnamed playlist alone is no damage.
        {"UnnamedOnly", File(2, {Named(1), Unnamed(2)}), kPlmFileSound, std::nullopt},
        // The third playlist has no tracks: it goes, the fourth becomes the third; the unnamed second gets
        // the default name of its place.
        {"ZeroTrackAndUnnamed", File(4, {Named(1), Unnamed(2), Named(3, 0), Named(4)}), kPlmDamaged,
         File(3, {Named(1), DefaultNamed(2, 2), WithNumber(Named(4), 3)})},
        // The default name is given at the record's place in the old file, before the rebuild renumbers.
        {"DroppedBeforeUnnamed", File(3, {WithTag(Named(1), "B3"), Named(2), Unnamed(3)}), kPlmDamaged,
         File(2, {WithNumber(Named(2), 1), WithNumber(DefaultNamed(3, 3), 2)})},
        {"WrongNumbers", File(3, {Named(1), WithNumber(Named(2), 7), WithNumber(Named(3), 0)}), kPlmDamaged,
         File(3, NamedRecords(1, 3))},
        // Names in other sets keep the codes that say how they read.
        {"OtherNameSets", File(3, {Record(1, 2, 3, 0, latin), Record(2, 2, 0, 0x81, doubleOnly), Named(3, 0)}),
         kPlmDamaged, File(2, {Record(1, 2, 3, 0, latin), Record(2, 2, 0, 0x81, doubleOnly)})},
        {"CodesNoNameHas", File(2, {Named(1), Record(2, 2, 7, 0x33, Cp932("x")), Named(3, 0)}), kPlmDamaged,
         File(2, {Named(1), Record(2, 2, 2, 0x81, Cp932("x"))})},
        {"CountTooHigh", File(5, NamedRecords(1, 3)), kPlmDamaged, File(3, NamedRecords(1, 3))},
        {"CountZeroWithRecords", File(0, NamedRecords(1, 2)), kPlmDamaged, File(2, NamedRecords(1, 2))},
        {"TrailingBytes", File(2, NamedRecords(1, 2), Bytes(100, 0x5A)), kPlmDamaged, File(2, NamedRecords(1, 2))},
        {"BrokenTags",
         [] {
             Bytes file = File(1, {Named(1)});
             std::copy_n("X1", 2, file.begin() + plm::kId);
             std::copy_n("SD_AUDIO", 8, file.begin() + plm::kFormatName);
             std::copy_n("Q2", 2, file.begin() + plm::kIndexId);
             return file;
         }(),
         kPlmDamaged, File(1, {Named(1)})},
        {"HundredTwentyRecords", HundredTwentyRecords(), kPlmDamaged, NinetyNineOfThem()},
        // Shorter than the header area: nothing to keep, so nothing is written.
        {"ShortHeader", shortHeader, kPlmDamaged, std::nullopt},
        {"Missing", std::nullopt, kPlmUnreadable, std::nullopt},
    };
}

class RepairCases : public PlaylistManagerRepairTest, public testing::WithParamInterface<RepairCase> {};

TEST_P(RepairCases, LeavesTheExpectedFile)
{
    const RepairCase& c = GetParam();
    constexpr DWORD kPut = FILE_ATTRIBUTE_ARCHIVE; // not as the repair leaves it, so a write shows
    if (c.file)
        PutPlm(*c.file, kPut);
    const std::vector<std::string> before = FolderFiles();

    unsigned fixup = 0xFFFF, rebuild = 0xFFFF;
    EXPECT_EQ(Arrive(&fixup, &rebuild), c.check);
    if (c.check == kPlmDamaged && c.after) {
        EXPECT_EQ(fixup, kPlmFileSound);
        EXPECT_EQ(rebuild, kPlmFileSound);
    }

    // Nothing is left beside the file, and a missing file is not made.
    EXPECT_EQ(FolderFiles(), before);
    const std::optional<Bytes> expected = c.after ? c.after : c.file;
    const std::optional<Bytes> onCard = MtoolsPlm();
    ASSERT_EQ(onCard.has_value(), expected.has_value());
    if (!expected)
        return;
    EXPECT_EQ(onCard->size(), expected->size());
    EXPECT_TRUE(*onCard == *expected);
    EXPECT_EQ(GetFileAttributesA(kPlmPath), c.after ? kProtected : kPut);
    if (test_support::HaveTool("mattrib")) {
        EXPECT_EQ(MtoolsAttributes(), c.after ? "AHR" : "A");
    }
    if (test_support::HaveTool("fsck.fat")) {
        const fat_test::ToolResult fsck = image_->Fsck();
        EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    }
    // A repaired file is one the card device plug-in takes, with every playlist kept.
    if (c.after) {
        const std::optional<unsigned> playlists = PluginPlaylists();
        ASSERT_TRUE(playlists.has_value());
        EXPECT_EQ(*playlists, be::Load16(c.after->data() + plm::kPlaylistCount));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RepairCases, testing::ValuesIn(AllRepairCases()),
                         [](const testing::TestParamInfo<RepairCase>& info) { return info.param.name; });

// The fixup gives the codes of JIS X 0201 and Shift-JIS to unnamed playlists and to codes no name can
// have, not to every playlist it keeps: a name in ISO 8859-1 or in Shift-JIS alone, relabelled so, would
// no longer be a name by the card's own rules (an "é" is no JIS X 0201 character; a name field that
// declares a single-byte part must begin with one). Every name the repair leaves passes the card's check.
TEST_F(PlaylistManagerRepairTest, TheFixupKeepsTheCodesOfNamesInOtherSets)
{
    const Bytes latin = {'C', 'a', 'f', 0xE9, 0};
    const Bytes doubleOnly = Join({{0}, Cp932("ジャズ"), {0, 0}});
    // Damaged only in its header's count: every record is sound.
    PutPlm(File(5, {Record(1, 2, 3, 0, latin), Record(2, 2, 0, 0x81, doubleOnly), Unnamed(3), Named(4)}), kProtected);
    unsigned fixup = 0xFFFF, rebuild = 0xFFFF;
    ASSERT_EQ(Arrive(&fixup, &rebuild), kPlmDamaged);
    ASSERT_EQ(fixup, kPlmFileSound);
    ASSERT_EQ(rebuild, kPlmFileSound);
    const std::optional<Bytes> after = GetCardFile(kPlmPath);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), sdaudio::kPlmHeaderSize + 4 * sdaudio::kPlaylistRecordSize);
    const uint8_t expectedCodes[4][2] = {{3, 0}, {0, 0x81}, {0x02, 0x81}, {1, 0}};
    for (unsigned k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const uint8_t* record = after->data() + sdaudio::kPlmHeaderSize + k * sdaudio::kPlaylistRecordSize;
        const uint8_t code1 = record[plrec::kNameCode1 + 1];
        const uint8_t code2 = record[plrec::kNameCode2 + 1];
        EXPECT_EQ(code1, expectedCodes[k][0]);
        EXPECT_EQ(code2, expectedCodes[k][1]);
        EXPECT_TRUE(sdaudio::NameFieldValid(record + plrec::kName, sdaudio::kNameFieldSize, code1, code2));
    }
    // What relabelling the first two would have made of them.
    for (const Bytes& name : {latin, doubleOnly}) {
        Bytes field(sdaudio::kNameFieldSize);
        std::copy(name.begin(), name.end(), field.begin());
        EXPECT_FALSE(sdaudio::NameFieldValid(field.data(), field.size(), 0x02, 0x81));
    }
    EXPECT_EQ(PluginPlaylists(), std::optional<unsigned>(4));
}

// A repair that cannot be written leaves the file as it was, and nothing beside it.
TEST_F(PlaylistManagerRepairTest, AWriteProtectedCardKeepsItsFile)
{
    const Bytes damaged = File(2, {Named(1), Named(2, 0)});
    PutPlm(damaged, FILE_ATTRIBUTE_ARCHIVE);
    reader_->SetWriteProtected(true);
    unsigned fixup = 0, rebuild = 0;
    EXPECT_EQ(Arrive(&fixup, &rebuild), kPlmDamaged);
    EXPECT_EQ(fixup, kPlmDamaged);
    EXPECT_EQ(rebuild, kPlmDamaged);
    reader_->SetWriteProtected(false);
    EXPECT_EQ(GetCardFile(kPlmPath), damaged);
    EXPECT_EQ(FolderFiles(), std::vector<std::string>{"SD_AUDIO.PLM"});
    EXPECT_EQ(GetFileAttributesA(kPlmPath), DWORD(FILE_ATTRIBUTE_ARCHIVE));
}

// A card whose writes stop after a given number of sectors, as when it is pulled or breaks: the write
// that crosses the limit puts its first sectors on the card and fails, and every access after it fails.
class FailingCard : public platform::fat::SectorDevice {
public:
    FailingCard(std::shared_ptr<SectorDevice> card, uint64_t sectors) : card_(std::move(card)), left_(sectors) {}
    uint64_t Written() const { return written_; }

    uint64_t SectorCount() const override { return card_->SectorCount(); }
    DWORD Read(uint64_t first, uint32_t count, uint8_t* out) override
    {
        return gone_ ? ERROR_NOT_READY : card_->Read(first, count, out);
    }
    DWORD Write(uint64_t first, uint32_t count, const uint8_t* in) override
    {
        if (gone_)
            return ERROR_NOT_READY;
        if (count > left_) {
            if (left_ > 0)
                card_->Write(first, uint32_t(left_), in);
            written_ += left_;
            left_ = 0;
            gone_ = true;
            return ERROR_NOT_READY;
        }
        left_ -= count;
        written_ += count;
        return card_->Write(first, count, in);
    }
    DWORD Ready() const override { return gone_ ? ERROR_NOT_READY : card_->Ready(); }
    bool WriteProtected() const override { return card_->WriteProtected(); }
    uint32_t MediumGeneration() const override { return card_->MediumGeneration(); }

private:
    std::shared_ptr<SectorDevice> card_;
    uint64_t left_;
    uint64_t written_ = 0;
    bool gone_ = false;
};

// Whatever sector a repair's writes stop at, the card keeps a whole file: the damaged one, the fixed
// one or the rebuilt one, never a part of one, and the plug-in loads it. The one moment without the name
// is inside the card's rename, which takes the old entry out before it writes the new one; the new file
// then stands whole beside it.
TEST_F(PlaylistManagerRepairTest, ACardFailingPartWayKeepsAWholeFile)
{
    std::vector<Bytes> records = NamedRecords(1, 99);
    records[1] = Unnamed(2);
    records[49] = Named(50, 0);
    const Bytes damaged = File(99, records);
    records[1] = DefaultNamed(2, 2);
    const Bytes fixed = File(99, records);
    records.erase(records.begin() + 49);
    for (unsigned k = 49; k < records.size(); ++k)
        records[k] = WithNumber(records[k], k + 1);
    const Bytes rebuilt = File(98, records);

    auto mapFailing = [&](uint64_t sectors) {
        auto card = std::make_shared<FailingCard>(platform::fat::MakeCardSectorDevice(reader_), sectors);
        platform::drives::MapDrive(kLetter, platform::fat::MakeFatVolume(card));
        return card;
    };
    // A whole repair first, counting the sectors it writes.
    PutPlm(damaged, kProtected);
    const std::shared_ptr<FailingCard> counting = mapFailing(UINT64_MAX);
    Arrive();
    const uint64_t total = counting->Written();
    MapCard();
    ASSERT_EQ(GetCardFile(kPlmPath), rebuilt);
    ASSERT_GT(total, 2 * damaged.size() / 512);

    int kept = 0;
    for (uint64_t limit = 0; limit < total; ++limit) {
        SCOPED_TRACE("sectors written: " + std::to_string(limit));
        MapCard();
        EmptyFolder();
        PutPlm(damaged, kProtected);
        mapFailing(limit);
        Arrive();
        MapCard();
        const auto whole = [&](const std::optional<Bytes>& file) {
            return file && (*file == damaged || *file == fixed || *file == rebuilt);
        };
        const std::optional<Bytes> left = GetCardFile(kPlmPath);
        if (!left) {
            const std::vector<std::string> files = FolderFiles();
            ASSERT_EQ(files.size(), 1u);
            ASSERT_TRUE(whole(GetCardFile("K:\\SD_AUDIO\\" + files[0]))) << files[0];
            continue;
        }
        ASSERT_TRUE(whole(left)) << left->size() << " bytes";
        ASSERT_TRUE(PluginPlaylists().has_value());
        ++kept;
    }
    // Nearly everywhere the name holds the file.
    EXPECT_GE(kept, int(total) - 4);
}

} // namespace
