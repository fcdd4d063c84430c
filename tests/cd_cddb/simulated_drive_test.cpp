// The whole path on a simulated drive: the client opens the drive's MCI cdaudio device, the stand-in
// control reads the table of contents through MCI, and the disc is found by the id libdiscid gives.
#include <discid/discid.h>

#include <cstdio>
#include <filesystem>

#include "app/cd/cddb/cddb_client.h"
#include "app/cd/cddb_standin/disc_id.h"
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "platform/drives/drives.h"
#include "platform/mci/mci.h"
#include "tests/cd_cddb/cddb_fixture.h"
#include "tests/support/cd/sim_disc.h"

namespace cddb_test {
namespace {

class SimulatedDriveLookup : public CddbTest {
protected:
    void SetUp() override
    {
        CddbTest::SetUp();
        cddb::SetCdAudioDevice(nullptr);  // the MCI device itself
        aspi::ResetForTests();
        platform::drives::ClearDrives();
        SetMachineText("Software\\Tavo\\OrvellaV2\\CDDB", "DefaultUserHandle", "9876543210");
    }
    void TearDown() override
    {
        platform::drives::ClearDrives();
        CddbTest::TearDown();
    }
};

TEST_F(SimulatedDriveLookup, TableOfContentsThroughMci)
{
    // 4 s, 6 s and 3 s of audio: tracks at frames 150, 450 and 900, the lead-out at 1125.
    std::filesystem::create_directories(temp_.File("disc"));
    const auto settings = test_support::WriteSimDisc(std::filesystem::path(temp_.File("disc")), {{300}, {450}, {225}});
    ASSERT_NE(cdrom::MapSimCdDrive('D', settings), nullptr);
    const cddb::DiscToc expected{{150, 450, 900}, 1125};

    uint32_t device = 0;
    cddb::CdAudioDevice& mci = cddb::GetCdAudioDevice();
    ASSERT_EQ(mci.Open("D:", &device), 0u);
    cddb::DiscToc toc;
    ASSERT_TRUE(mci.ReadToc(device, &toc));
    mci.Close(device);
    EXPECT_EQ(toc.trackStarts, expected.trackStarts);
    EXPECT_EQ(toc.leadOut, expected.leadOut);

    DiscId* disc = discid_new();
    int offsets[] = {1125, 150, 450, 900};
    ASSERT_TRUE(discid_put(disc, 1, 3, offsets));
    char ours[9];
    std::snprintf(ours, sizeof ours, "%08x", cddb_standin::CddbDiscId(toc));
    EXPECT_STREQ(ours, discid_get_freedb_id(disc));
    discid_free(disc);

    AddRecord("misc", expected, XmcdRecord(expected, "Sim / Short Disc", {"A", "B", "C"}));
    CDDBDiscTexts list;
    CCDDBClient client;
    ASSERT_TRUE(client.LookUpDisc("D:", list));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], (CDDBTrackText{"Short Disc", "Short Disc", "Sim", "Sim"}));
    EXPECT_EQ(list[3].title, "C");

    // A letter without a CD drive: the MCI error is shown with its number.
    CDDBDiscTexts none;
    EXPECT_FALSE(CCDDBClient().LookUpDisc("Q:", none));
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].textId, 58897);
    EXPECT_TRUE(ui_.messages[0].argument.has_value());
    EXPECT_NE(*ui_.messages[0].argument, 0);
}

}  // namespace
}  // namespace cddb_test
