// The drive table and the card test without a handle.
#include "card_reader_rig.h"

namespace cardtest {
namespace {

using DriveScan = CardReaderRig;

// Entries are packed in letter order: only E and M qualify, so M gets index 1 although other
// drives lie between them.
TEST_F(DriveScan, TableHoldsTheRemovableDrivesWithAReader)
{
    AddReader('E', 256);
    AddPlainDrive('F', 2 /* DRIVE_REMOVABLE */);           // a stick without the reader's commands
    AddReader('H', 256, 3 /* DRIVE_FIXED */);             // a reader behind a fixed drive is not scanned
    AddReader('K', 256).card->SetSignature(false);        // another reader's command set
    AddReader('M', 256);

    WORD drive = 0;
    ASSERT_EQ(DDSysDrive(0, &drive), DD_OK);
    EXPECT_EQ(drive, Drive('E'));
    ASSERT_EQ(DDSysDrive(1, &drive), DD_OK);
    EXPECT_EQ(drive, Drive('M'));
    EXPECT_EQ(DDSysDrive(2, &drive), DD_E_NOT_CARD_DRIVE);
    // Indexes 0 to 25, one for each possible letter, are valid even where the table has no entry;
    // 26 is the first that is rejected as an index.
    EXPECT_EQ(DDSysDrive(25, &drive), DD_E_NOT_CARD_DRIVE);
    EXPECT_EQ(DDSysDrive(26, &drive), DD_E_INDEX);
    EXPECT_EQ(DDSysDrive(0, nullptr), DD_E_GENERAL);
}

TEST_F(DriveScan, TableLivesUntilTheNextRebuild)
{
    AddReader('E', 256);
    WORD drive = 0;
    ASSERT_EQ(DDSysDrive(0, &drive), DD_OK);
    AddReader('G', 256);
    EXPECT_EQ(DDSysDrive(1, &drive), DD_E_NOT_CARD_DRIVE) << "index 1 reads the old table";
    // Asking for index 0 rebuilds the table, and higher indexes only read it. A caller that lists
    // the drives must therefore start at 0 to see G.
    ASSERT_EQ(DDSysDrive(0, &drive), DD_OK);
    ASSERT_EQ(DDSysDrive(1, &drive), DD_OK);
    EXPECT_EQ(drive, Drive('G'));
}

TEST_F(DriveScan, CardTestReportsPresenceAndWriteProtection)
{
    Reader& reader = AddReader('E', 256);
    AddPlainDrive('F', 2 /* DRIVE_REMOVABLE */);
    WORD state = 0xFFFF;
    ASSERT_EQ(DDChkSDCard(Drive('E'), &state), DD_OK);
    EXPECT_EQ(state, DD_CARD_PRESENT);

    reader.card->SetWriteProtected(true);
    ASSERT_EQ(DDChkSDCard(Drive('E'), &state), DD_OK);
    EXPECT_EQ(state, DD_CARD_PRESENT | DD_CARD_WRITE_PROTECTED);

    // The fault answers the status command 0xC1 with "not ready, incompatible medium". The library
    // treats that as a successful test with no state bits set, and the 0xFFFF written beforehand
    // proves that the 0 was stored by the call.
    scsi::SimFault incompatible;
    incompatible.opcode = 0xC1;
    incompatible.answer = scsi::Outcome::Check(scsi::kSenseNotReady, scsi::kAscIncompatibleMedium);
    reader.card->InjectFault(incompatible);
    state = 0xFFFF;
    ASSERT_EQ(DDChkSDCard(Drive('E'), &state), DD_OK);
    EXPECT_EQ(state, 0) << "medium present but incompatible";

    reader.card->SetPresent(false);
    // A missing card is an error and not a state of 0. The code is 0x1260 plus the additional
    // sense code 0x3A, which gives 0x129A.
    EXPECT_EQ(DDChkSDCard(Drive('E'), &state), 0x129Au) << "medium not present";

    // Drive numbers run from 1 for A to 26 for Z, so 27 fails as a number, while Q is a valid
    // number with no drive behind it.
    const struct {
        const char* what;
        WORD drive;
        WORD* state;
        DWORD result;
    } errors[] = {
        {"null state", Drive('E'), nullptr, DD_E_GENERAL},
        {"drive 27", 27, &state, DD_E_BAD_DRIVE},
        {"absent letter", Drive('Q'), &state, DD_E_NOT_CARD_DRIVE},
        {"drive without reader", Drive('F'), &state, DD_E_NOT_CARD_DRIVE},
    };
    for (const auto& c : errors)
        EXPECT_EQ(DDChkSDCard(c.drive, c.state), c.result) << c.what;
}

}  // namespace
}  // namespace cardtest
