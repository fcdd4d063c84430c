// The checks every changing call of the catalog and track extras tables runs before its own work: each
// refusal answers its code, in the order the checks run, and the card's management files stay as they
// were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "card/plugin/catalog/catalog_interface.h"
#include "card/plugin/extras/track_extras.h"
#include "platform/files/files.h"
#include "tests/card_plugin/transfer_fixture.h"

namespace cardplug_test {
namespace {

class SlotChecksTest : public Transfer {
protected:
    void SetUp() override
    {
        Transfer::SetUp();
        ASSERT_EQ(RunTransfer(Source::Memory), 0u);
        ASSERT_EQ(CatalogControl().CreatePlaylist(Device(), 1, &playlist_), 0u);
        ASSERT_EQ(CatalogControl().InsertPlaylistTrack(playlist_, Track(), 1), 0u);
    }
    void TearDown() override
    {
        Restore();
        Transfer::TearDown();
    }
    void Restore()
    {
        TrackReaderStateWord() = kReaderIdle;
        reader_->SetWriteProtected(false);
        reader_->SetPresent(true);
        reader_->ClearFaults();
        Devices().changeChecking = true;
        Devices().slots[slot_].damaged = false;
        Unfill();
    }
    PD_DeviceInfo* Device() { return &Devices().slots[slot_].info; }
    PD_Handle Track() { return Info()->tracks[0].handle; }
    std::vector<uint8_t> ManagementFiles()
    {
        std::vector<uint8_t> bytes = GetCardFile("\\SD_AUDIO\\SD_AUDIO.PLM");
        const std::vector<uint8_t> tkm = GetCardFile("\\SD_AUDIO\\SD_AUDIO.TKM");
        bytes.insert(bytes.end(), tkm.begin(), tkm.end());
        return bytes;
    }

    PD_Handle playlist_ = nullptr;
};

TEST_F(SlotChecksTest, EachChangingCallAnswersTheFirstRefusalOfItsChecks)
{
    const CatalogControlInterface& c = CatalogControl();
    const TrackExtrasControlInterface& x = TrackExtrasControl();
    int foreign = 0; // a handle no slot knows
    uint8_t name[200] = "Name";
    uint8_t text[256] = {};
    CatalogControlInterface::Positions none{};
    std::fill(std::begin(none.offsets), std::end(none.offsets), uint8_t(255));
    PD_Handle out = nullptr;
    // Each call, on the card's own handles or on a foreign one.
    const std::vector<std::pair<const char*, std::function<uint32_t(bool)>>> calls = {
        {"CreatePlaylist", [&](bool f) { return c.CreatePlaylist(f ? nullptr : Device(), 1, &out); }},
        {"MovePlaylist", [&](bool f) { return c.MovePlaylist(f ? &foreign : playlist_, 1); }},
        {"DeletePlaylist", [&](bool f) { return c.DeletePlaylist(f ? &foreign : playlist_); }},
        {"SetPlaylistText", [&](bool f) { return c.SetPlaylistText(f ? &foreign : playlist_, 200, name, 1, 0); }},
        {"InsertPlaylistTrack", [&](bool f) { return c.InsertPlaylistTrack(f ? &foreign : playlist_, Track(), 1); }},
        {"MoveTrackEntry", [&](bool f) { return c.MoveTrackEntry(f ? &foreign : Track(), 1); }},
        {"DeleteCardTrack", [&](bool f) { return c.DeleteCardTrack(f ? &foreign : Track()); }},
        {"SetTrackText", [&](bool f) { return c.SetTrackText(f ? &foreign : Track(), 256, text, none, none, 0, 0); }},
        {"SetTrackTime", [&](bool f) { return x.SetTrackTime(f ? &foreign : Track(), 1000); }},
    };
    struct Condition {
        const char* name;
        std::function<void()> arrange;
        bool foreign;
        uint32_t expected;
    };
    const std::vector<Condition> conditions = {
        {"a card track is open", [&] { TrackReaderStateWord() = kReaderOpened; }, true, kPdBusy},
        {"a foreign handle", [] {}, true, kPdBadDevice},
        {"damaged management information", [&] { Devices().slots[slot_].damaged = true; }, false, kPdNotPrepared},
        {"changed since it was loaded", [&] { Devices().slots[slot_].loadedPlmSize += 1; }, false, kPdCardChanged},
        {"write-protected", [&] { reader_->SetWriteProtected(true); }, false, kPdWriteProtected},
        {"no room for the management files", [&] { FillCard(); }, false, 54u},
    };
    const std::vector<uint8_t> before = ManagementFiles();
    for (const Condition& condition : conditions) {
        condition.arrange();
        for (const auto& [callName, call] : calls) {
            SCOPED_TRACE(std::string(condition.name) + ": " + callName);
            EXPECT_EQ(call(condition.foreign), condition.expected);
        }
        // The change test compares the sizes recorded at the load with the card's.
        RecordLoadedState(Devices().slots[slot_]);
        Restore();
    }
    EXPECT_EQ(ManagementFiles(), before);
    EXPECT_EQ(Info()->playlistCount, 1);
    EXPECT_EQ(Info()->trackCount, 2);
    EXPECT_EQ(FsckProblems(), "");
}

// The track extras' changes check the device, then lock the card: the ones that only read the card
// answer 24 for a write-protected one, attributes and private file imports skip the damage test.
TEST_F(SlotChecksTest, EachTrackExtrasChangeAnswersTheFirstRefusalOfItsDeviceChecks)
{
    const TrackExtrasControlInterface& x = TrackExtrasControl();
    int foreign = 0;
    const uint32_t numbers[] = {1};
    PD_PictureRecord record{};
    record.words[0] = 1;
    fat_test::WriteWholeFile(folder_.File("p.jpg"), "\xFF\xD8picture");
    const char* paths[] = {"Q:\\p.jpg"};
    const char* out[] = {"Q:\\out.jpg"};
    enum Kind { kChanging, kAnyState, kReading };
    struct Call {
        const char* name;
        Kind kind;
        std::function<uint32_t(bool)> call;
    };
    const std::vector<Call> calls = {
        {"SetTrackAttribute", kAnyState, [&](bool f) { return x.SetTrackAttribute(f ? &foreign : Track(), 1, 1); }},
        {"DeleteTrackPrivateFiles", kChanging,
         [&](bool f) { return x.DeleteTrackPrivateFiles(f ? nullptr : Device(), 1, numbers); }},
        {"DeleteTrackPictures", kChanging, [&](bool f) { return x.DeleteTrackPictures(f ? nullptr : Device(), 1, &record); }},
        {"ImportTrackPrivateFile", kAnyState,
         [&](bool f) { return x.ImportTrackPrivateFile(f ? &foreign : Track(), 1, paths[0]); }},
        {"AddTrackPictures", kChanging, [&](bool f) { return x.AddTrackPictures(f ? &foreign : Track(), 1, 1, &record, paths); }},
        {"ExportTrackPrivateFile", kReading,
         [&](bool f) { return x.ExportTrackPrivateFile(f ? nullptr : Device(), 1, 1, numbers, out[0]); }},
        {"ExportTrackPictures", kReading,
         [&](bool f) { return x.ExportTrackPictures(f ? nullptr : Device(), 1, 1, &record, out); }},
    };
    struct Condition {
        const char* name;
        std::function<void()> arrange;
        bool foreign;
        std::function<uint32_t(Kind)> expected; // 0: the call goes on, not part of this table
    };
    const std::vector<Condition> conditions = {
        {"a card track is open", [&] { TrackReaderStateWord() = kReaderRunning; }, true, [](Kind) { return kPdBusy; }},
        {"a foreign handle", [] {}, true, [](Kind) { return kPdBadDevice; }},
        {"damaged management information", [&] { Devices().slots[slot_].damaged = true; }, false,
         [](Kind k) { return k == kAnyState ? 0u : uint32_t(kPdNotPrepared); }},
        {"write-protected", [&] { reader_->SetWriteProtected(true); }, false,
         [](Kind k) { return k == kReading ? uint32_t(kPdNoCard) : uint32_t(kPdWriteProtected); }},
        {"no card", [&] { reader_->SetPresent(false); }, false, [](Kind) { return kPdNoCard; }},
    };
    const std::vector<uint8_t> before = ManagementFiles();
    for (const Condition& condition : conditions) {
        condition.arrange();
        for (const Call& call : calls) {
            const uint32_t expected = condition.expected(call.kind);
            if (expected == 0)
                continue;
            SCOPED_TRACE(std::string(condition.name) + ": " + call.name);
            EXPECT_EQ(call.call(condition.foreign), expected);
        }
        Restore();
    }
    // A refused card lock: 28, and the card is left unlocked.
    for (const Call& call : calls) {
        SCOPED_TRACE(std::string("the card lock refused: ") + call.name);
        RefuseNextLock(*reader_);
        EXPECT_EQ(call.call(false), uint32_t(kPdLockFailed));
        EXPECT_FALSE(reader_->Locked());
        reader_->ClearFaults();
    }
    EXPECT_EQ(ManagementFiles(), before);
    EXPECT_EQ(GetFileAttributesA("Q:\\out.jpg"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(CardHas("\\private"));
    EXPECT_EQ(FsckProblems(), "");
}

} // namespace
} // namespace cardplug_test
