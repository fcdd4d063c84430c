// Looking a disc up through the stand-in control: one match, several matches and the choice, no match, the
// second pass, the control's errors (one passed over silently, others shown) and the drive's own failures.
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/cd/cddb/cddb_client.h"
#include "app/cd/cddb_standin/disc_id.h"
#include "app/cd/cddb_standin/standin_control.h"
#include "app/shell/profile_settings.h"
#include "platform/text/codepage.h"
#include "tests/cd_cddb/cddb_fixture.h"

namespace cddb_test {
namespace {

using cddb_standin::State;

// The disc id as eight lower-case hex digits with leading zeros, the form in which the client
// returns it and the records are named.
std::string IdText(const cddb::DiscToc& toc)
{
    // Eight digits and the terminating null.
    char id[9];
    std::snprintf(id, sizeof id, "%08x", cddb_standin::CddbDiscId(toc));
    return id;
}

class CddbLookupTest : public CddbTest {
protected:
    void SetUp() override
    {
        CddbTest::SetUp();
        SetMachineText("Software\\Tavo\\OrvellaV2\\CDDB", "DefaultUserHandle", "9876543210");
        drive_.discs["D:"] = kThreeTracks;
    }

    // Uses a new client each time, so no identifiers carry over from an earlier look-up. They are
    // fetched after a failure too, because a disc that was not found still has a table of contents
    // to check.
    bool LookUp(CDDBDiscTexts& list)
    {
        CCDDBClient client;
        const bool found = client.LookUpDisc("D:", list);
        client.GetDiscIds(&toc_, &id1_, &id2_, &note_);
        return found;
    }

    // The identifiers of the latest LookUp call, overwritten by the next one.
    std::string toc_, id1_, id2_, note_;
};

// The text before " / " is the artist and the one after it the title, for tracks as well: the
// second track gets its own artist, while Dawn and Dusk take the album's.
TEST_F(CddbLookupTest, OneMatchGivesTheDiscTexts)
{
    AddRecord("rock", kThreeTracks,
              XmcdRecord(kThreeTracks, "\xE3\x83\x90\xE3\x83\xB3\xE3\x83\x89 / First Light",
                         {"Dawn", "\xE6\x9C\x9D / Morning", "Dusk"}, "EXTD=Live\n"));
    CDDBDiscTexts list;
    ASSERT_TRUE(LookUp(list));
    ASSERT_EQ(list.size(), 4u);
    // A Japanese disc: single-byte texts are the readings, double-byte ones the texts.
    EXPECT_EQ(list[0], (CDDBTrackText{"", "First Light", Sjis("バンド"), ""}));
    EXPECT_EQ(list[1], (CDDBTrackText{"", "Dawn", Sjis("バンド"), ""}));
    EXPECT_EQ(list[2], (CDDBTrackText{"", "Morning", Sjis("朝"), ""}));
    EXPECT_EQ(list[3], (CDDBTrackText{"", "Dusk", Sjis("バンド"), ""}));
    cddb::DiscToc recorded = kThreeTracks;
    // The record gives the disc length in whole seconds of 75 frames, so the lead-out that comes
    // back is rounded down: 1130 / 75 * 75 would give 1125.
    recorded.leadOut = kThreeTracks.leadOut / 75 * 75;
    const std::u16string tocText = cddb_standin::TocText(recorded);
    EXPECT_EQ(toc_, std::string(tocText.begin(), tocText.end()));
    EXPECT_EQ(id1_, IdText(kThreeTracks));
    EXPECT_EQ(id2_, "rock");
    EXPECT_EQ(note_, "Live");
    EXPECT_TRUE(ui_.messages.empty());
    // One opening serves the whole look-up, and it is closed again.
    EXPECT_EQ(drive_.openCount, 1);
    EXPECT_EQ(drive_.closeCount, 1);
    EXPECT_TRUE(State().lookedUp.count(cddb_standin::CddbDiscId(kThreeTracks)));
}

TEST_F(CddbLookupTest, SeveralMatchesAreChosenAmong)
{
    AddRecord("jazz", kThreeTracks, XmcdRecord(kThreeTracks, "Quartet / Blue: Notes", {"a", "b", "c"}));
    AddRecord("rock", kThreeTracks, XmcdRecord(kThreeTracks, "Loud / Red", {"x", "y", "z"}));
    // Answers count from 1, so 2 picks the second candidate, the rock record.
    ui_.answers = {2};
    CDDBDiscTexts list;
    ASSERT_TRUE(LookUp(list));
    ASSERT_EQ(ui_.choices.size(), 1u);
    // Candidates carry title and artist, sanitised for file names.
    EXPECT_EQ(ui_.choices[0], (CDDBDiscTexts{{"Blue  Notes", "", "Quartet", ""}, {"Red", "", "Loud", ""}}));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], (CDDBTrackText{"Red", "Red", "Loud", "Loud"}));
    EXPECT_EQ(list[3], (CDDBTrackText{"z", "z", "Loud", "Loud"}));
    EXPECT_EQ(id2_, "rock");

    // Cancelled: the pass ends without texts, and the second pass asks again.
    ui_.choices.clear();
    // The only answer was used up above, so neither question gets one now.
    CDDBDiscTexts none;
    EXPECT_FALSE(LookUp(none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(ui_.choices.size(), 2u);
    EXPECT_TRUE(ui_.messages.empty());

    // The complete record cannot be fetched: the control's error is shown and the pass ends.
    ui_.choices.clear();
    // The first pass picks a candidate and then fails to fetch it; the empty answer cancels the
    // second pass, so just one error is shown.
    ui_.answers = {1, std::nullopt};
    State().faults["GetFullDisc"] = {static_cast<HRESULT>(0x82FA0031u), u"Record gone"};
    EXPECT_FALSE(LookUp(none));
    // A message that brings its own text has the id 0.
    EXPECT_EQ(ui_.Ids(), std::vector<int>{0});
    EXPECT_EQ(ui_.messages[0].text, "COM Error (82fa0031): Record gone");
}

// A miss is reported by both passes, hence the same message twice.
TEST_F(CddbLookupTest, NoMatchReportsOncePerPassUnlessSilenced)
{
    CDDBDiscTexts list;
    EXPECT_FALSE(LookUp(list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(ui_.Ids(), (std::vector<int>{58900, 58900}));

    ui_.messages.clear();
    settings::WriteInt(settings::kShowCddbError, 0);
    EXPECT_FALSE(LookUp(list));
    EXPECT_TRUE(ui_.messages.empty());
    // Not rounded to seconds here, because without a record the table of contents is the one read
    // from the drive.
    const std::u16string tocText = cddb_standin::TocText(kThreeTracks);
    EXPECT_EQ(toc_, std::string(tocText.begin(), tocText.end()));
    EXPECT_EQ(id1_, "");
}

TEST_F(CddbLookupTest, SecondPassFindsANearbyDisc)
{
    cddb::DiscToc near = kThreeTracks;
    // 40 frames are a little over half a second. The id is built from whole seconds and might not
    // change, so the check below makes sure that the first pass cannot match exactly.
    near.trackStarts[1] += 40;
    ASSERT_NE(IdText(near), IdText(kThreeTracks));
    AddRecord("misc", near, XmcdRecord(near, "Near / Enough", {"1", "2", "3"}));
    settings::WriteInt(settings::kShowCddbError, 0);
    CDDBDiscTexts list;
    ASSERT_TRUE(LookUp(list));
    EXPECT_EQ(list.size(), 4u);
    // The flags of the second pass are still set in the control, which shows that this pass found
    // the disc.
    EXPECT_EQ(State().options.lookupFlags, 0x10000);
    // The id is that of the record found, not of the disc in the drive.
    EXPECT_EQ(id1_, IdText(near));
}

// An injected fault hits one call only. The first pass meets it, and the second reads the damaged
// record and shows that error, so the network row gives 58903 and then 0. The silent code leaves
// just the second pass's 0.
TEST_F(CddbLookupTest, ControlErrorsSilentAndShown)
{
    // Filed under the disc's own id but without usable content, so it is found and then cannot be
    // read. It stays in place for all rows.
    AddRecord("rock", kThreeTracks, "# xmcd\nnothing useful\n");
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::vector<int> ids;
        std::string firstText;
    } table[] = {
        {"database_missing", [this] { std::filesystem::rename(DatabaseFolder(), DatabaseFolder() + "-gone"); },
         {}, ""},
        {"damaged_record", [] {}, {0, 0},
         "COM Error (82fa0002): The disc record rock/" + IdText(kThreeTracks) + " cannot be read."},
        {"network", [] { State().faults["LookUpToc"] = {static_cast<HRESULT>(0x82FA0009u), u"down"}; },
         {58903, 0}, ""},
        {"busy", [] { State().faults["LookUpToc"] = {static_cast<HRESULT>(0x82FA0024u), u"busy"}; }, {58911, 0},
         ""},
        {"silent_code", [] { State().faults["LookUpToc"] = {static_cast<HRESULT>(0x82FA0022u), u"not found"}; },
         {0}, ""},
    };
    for (const auto& row : table) {
        ui_.messages.clear();
        row.arrange();
        CDDBDiscTexts list;
        EXPECT_FALSE(LookUp(list)) << row.name;
        EXPECT_EQ(ui_.Ids(), row.ids) << row.name;
        if (!row.firstText.empty() && !ui_.messages.empty()) {
            EXPECT_EQ(ui_.messages[0].text, row.firstText) << row.name;
        }
        // Puts the database back, as the rows after the first need the damaged record again.
        if (std::filesystem::exists(DatabaseFolder() + "-gone"))
            std::filesystem::rename(DatabaseFolder() + "-gone", DatabaseFolder());
    }
}

// A drive failure is shown once, not once per pass. The failed open counts as an opening but has
// no closing; the disc without tracks is opened and closed, which makes two openings and one
// closing.
TEST_F(CddbLookupTest, DriveFailures)
{
    CDDBDiscTexts list;
    drive_.openError = 276;
    EXPECT_FALSE(LookUp(list));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].textId, 58897);
    EXPECT_EQ(ui_.messages[0].argument, 276);
    EXPECT_EQ(ui_.messages[0].owner, cddb::MessageOwner::kNone);

    ui_.messages.clear();
    drive_.openError = 0;
    drive_.discs["D:"] = {};
    EXPECT_FALSE(LookUp(list));
    EXPECT_EQ(ui_.Ids(), std::vector<int>{58898});
    EXPECT_EQ(ui_.messages[0].owner, cddb::MessageOwner::kNone);
    EXPECT_EQ(drive_.openCount, drive_.closeCount + 1);  // the failed open is not closed

    // Without the control every look-up fails at once.
    ui_.messages.clear();
    SetUseCddb(8);
    EXPECT_FALSE(LookUp(list));
    EXPECT_TRUE(ui_.messages.empty());
}

// 9 stands for undecided, and the look-up replaces it with 0 or 1. The first half needs http_proxy
// to be unset. No record is added, so the results of the look-ups are not checked.
TEST_F(CddbLookupTest, UndecidedProxyIsResolvedByTheLookUp)
{
    settings::WriteInt(settings::kUseProxy, 9);
    CDDBDiscTexts list;
    LookUp(list);
    EXPECT_EQ(settings::ReadInt(settings::kUseProxy, -1), 0);

    // Set again because the first look-up has already stored its decision.
    settings::WriteInt(settings::kUseProxy, 9);
    setenv("http_proxy", "http://gate:3128", 1);
    // An unusual value, so that a look-up overwriting the timeout would be noticed.
    State().options.timeoutMs = 77000;
    LookUp(list);
    unsetenv("http_proxy");
    EXPECT_EQ(settings::ReadInt(settings::kUseProxy, -1), 1);
    EXPECT_EQ(State().options.proxyServer, u"gate");
    EXPECT_EQ(State().options.proxyPort, 3128);
    EXPECT_EQ(State().options.timeoutMs, 77000);  // only server and port change in the control
}

// Texts outside code page 932 arrive as the system's default character, never as broken bytes (a
// character outside the basic plane too); a Latin-1 record reads like a UTF-8 one.
TEST_F(CddbLookupTest, TextsFromUtf8AndLatin1Records)
{
    // These bytes are not valid UTF-8, so the record is read as Latin-1.
    AddRecord("folk", kThreeTracks,
              XmcdRecord(kThreeTracks, "Caf\xE9 / Cr\xE8me \xBD", {"\xC0 la carte", "B", "C"}));
    drive_.discs["E:"] = kOneTrack;
    AddRecord("folk", kOneTrack,
              XmcdRecord(kOneTrack, "\xE2\x82\xAC\xE6\x97\xA5 / \xF0\x9F\x8E\xB5 \xE3\x82\xBD",
                         {"\xE2\x80\x94"}));
    CDDBDiscTexts list;
    ASSERT_TRUE(LookUp(list));
    // The default character is a question mark, which the file-name rule then turns into a blank.
    EXPECT_EQ(list[0], (CDDBTrackText{"Cr me  ", "Cr me  ", "Caf ", "Caf "}));
    // One blank replaces the accented capital and the other was there before.
    EXPECT_EQ(list[1].title, "  la carte");

    CDDBDiscTexts japanese;
    // Called directly, because LookUp always asks for drive D:.
    ASSERT_TRUE(CCDDBClient().LookUpDisc("E:", japanese));
    ASSERT_EQ(japanese.size(), 2u);
    // The character outside the basic plane is two UTF-16 units but gives one blank; the second
    // blank is the record's own.
    EXPECT_EQ(japanese[0].title, "  " + Sjis("ソ"));
    EXPECT_EQ(japanese[0].artist, " " + Sjis("日"));
    EXPECT_EQ(japanese[1].title, Sjis("—"));
}

}  // namespace
}  // namespace cddb_test
