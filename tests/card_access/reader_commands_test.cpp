// The reader commands as the library sends them, and what it makes of the answers.
#include "card_reader_rig.h"

#include <cstring>

namespace cardtest {
namespace {

using scsi::Direction;

// Gives every test a card of 1024 sectors in drive E and an open handle to it. The tests leave the
// handle open, and DDSysFini in the rig's TearDown closes it.
class ReaderCommands : public CardReaderRig {
protected:
    void SetUp() override
    {
        CardReaderRig::SetUp();
        // The pointer stays valid because the rig reserved room for its readers beforehand.
        reader_ = &AddReader('E', 1024);
        ASSERT_EQ(DDInit(&handle_, Drive('E')), DD_OK);
    }

    // Passes on the four geometry values the tests compare and drops the others. DDIdentify needs
    // a buffer for each of them, even those nobody reads.
    DWORD Identify(DWORD& sectors, WORD& heads, WORD& spt, WORD& cylinders)
    {
        DWORD erase;
        WORD bps, cSize;
        BYTE rbl, mult, r8[8], r40[40];
        return DDIdentify(&sectors, &erase, &cylinders, &heads, &bps, &spt, &rbl, &cSize, &mult, r8, r40, handle_);
    }

    Reader* reader_ = nullptr;
    DD_Handle* handle_ = nullptr;
};

TEST_F(ReaderCommands, EveryExportSendsItsExactCommand)
{
    // DDInit in SetUp has already sent one command. Taking it here also clears the record, so each
    // case below sees only its own commands.
    std::vector<Command> opening = reader_->recorder->Take();
    ASSERT_EQ(opening.size(), 1u);
    EXPECT_EQ(opening[0].cdb, (std::vector<uint8_t>{0x12, 0, 0, 0, 0x3A, 0})) << "DDInit identifies the reader";
    // 58 is 0x3A, the length asked for in byte 4 of the command.
    EXPECT_EQ(opening[0].length, 58u);

    static uint8_t buffer[64 * 512];
    DWORD sectors;
    WORD heads, spt, cylinders, state;
    // In the ten-byte commands bytes 2 to 5 hold the first sector and bytes 7 and 8 the count,
    // high byte first. Sector 1021 is 0x3FD and appears as 03 FD; with a count of 3 the write ends
    // on 1023, the card's last sector. A write is preceded by the status command 0xC1, which is
    // how the library learns about write protection. The card test has no handle to rely on, so it
    // identifies the reader again before asking for the status.
    const struct {
        const char* what;
        std::function<DWORD()> call;
        std::vector<Command> sent;
    } cases[] = {
        {"identify", [&] { return Identify(sectors, heads, spt, cylinders); },
         {{{0xC0, 0, 0, 0, 0x10, 0}, Direction::In, 16}}},
        {"read", [&] { return DDReadPT(buffer, 64, 0x00000102, handle_); },
         {{{0xC3, 0, 0, 0, 0x01, 0x02, 0, 0, 0x40, 0}, Direction::In, 64 * 512}}},
        {"write", [&] { return DDWritePT(buffer, 3, 1021, handle_); },
         {{{0xC1, 0, 0, 0, 0x41, 0}, Direction::In, 65},
          {{0xC4, 0, 0, 0, 0x03, 0xFD, 0, 0, 0x03, 0}, Direction::Out, 3 * 512}}},
        {"lock", [&] { return DDLockDrive(handle_); }, {{{0xC5, 0, 0, 0, 0, 0}, Direction::None, 0}}},
        {"unlock", [&] { return DDUnlockDrive(handle_); }, {{{0xC6, 0, 0, 0, 0, 0}, Direction::None, 0}}},
        {"card test", [&] { return DDChkSDCard(Drive('E'), &state); },
         {{{0x12, 0, 0, 0, 0x3A, 0}, Direction::In, 58}, {{0xC1, 0, 0, 0, 0x41, 0}, Direction::In, 65}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.call(), DD_OK);
        std::vector<Command> sent = reader_->recorder->Take();
        // Must stop the test on a mismatch, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(sent.size(), c.sent.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].cdb, c.sent[i].cdb) << "command " << i;
            EXPECT_EQ(sent[i].direction, c.sent[i].direction) << "command " << i;
            EXPECT_EQ(sent[i].length, c.sent[i].length) << "command " << i;
        }
    }
    // Holds because the unlock row runs after the lock row.
    EXPECT_FALSE(reader_->card->Locked());
}

TEST_F(ReaderCommands, SectorsReachTheCardImage)
{
    std::vector<uint8_t> data(5 * 512);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 13 + 1);
    // Sectors 1019 to 1023 are the last five, so the transfer ends exactly at the card's end.
    ASSERT_EQ(DDWritePT(data.data(), 5, 1019, handle_), DD_OK);
    std::vector<uint8_t> image = ReadImage(*reader_);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + 1019 * 512));

    std::vector<uint8_t> back(5 * 512);
    ASSERT_EQ(DDReadPT(back.data(), 5, 1019, handle_), DD_OK);
    EXPECT_EQ(back, data);
    // One sector further on the range would end at 1024, which does not exist. The reader's
    // additional sense code 0x21 becomes 0x1260 + 0x21 = 0x1281.
    EXPECT_EQ(DDReadPT(back.data(), 5, 1020, handle_), 0x1281u) << "past the card's end: LBA out of range";
}

TEST_F(ReaderCommands, WriteToAProtectedCardIsRefusedBeforeAnyWriteCommand)
{
    reader_->card->SetWriteProtected(true);
    // Removes the identification sent by DDInit, which would otherwise be listed ahead of the
    // status command.
    reader_->recorder->Take();
    std::vector<uint8_t> data(512, 0x5A);
    EXPECT_EQ(DDWritePT(data.data(), 1, 7, handle_), DD_E_WRITE_PROTECTED);
    EXPECT_EQ(reader_->recorder->Opcodes(), std::vector<uint8_t>{0xC1}) << "only the status was asked";
    std::vector<uint8_t> image = ReadImage(*reader_);
    // The card started with zeros and the data is 0x5A, so a 0 shows that nothing was written.
    EXPECT_EQ(image[7 * 512], 0);
}

// The order is handle, buffer, count. Rows with several bad arguments show which check wins: a
// null handle hides a null buffer, and a null buffer hides a count of 65. Valid counts run from 1
// to 64.
TEST_F(ReaderCommands, TransferArgumentsAreCheckedInOrder)
{
    uint8_t buffer[65 * 512] = {};
    DD_Handle foreign{DD_HANDLE_TAG, 5, nullptr, nullptr};
    const struct {
        const char* what;
        void* buffer;
        WORD count;
        DD_Handle* handle;
        DWORD result;
    } cases[] = {
        {"count 65", buffer, 65, handle_, DD_E_INVALID_PARAMETER},
        {"count 0", buffer, 0, handle_, DD_E_INVALID_PARAMETER},
        {"null buffer before the count", nullptr, 65, handle_, DD_E_BAD_BUFFER},
        {"null handle before the buffer", nullptr, 65, nullptr, DD_E_BAD_HANDLE},
        {"handle the library did not open", buffer, 1, &foreign, DD_E_BAD_HANDLE},
    };
    reader_->recorder->Take();
    for (const auto& c : cases) {
        EXPECT_EQ(DDReadPT(c.buffer, c.count, 0, c.handle), c.result) << "read, " << c.what;
        EXPECT_EQ(DDWritePT(c.buffer, c.count, 0, c.handle), c.result) << "write, " << c.what;
    }
    // Every call in the table was turned down by the library itself, without a command to the
    // reader.
    EXPECT_TRUE(reader_->recorder->Take().empty());
    EXPECT_EQ(DDLockDrive(&foreign), DD_E_BAD_HANDLE);
}

TEST_F(ReaderCommands, ReaderOutcomesBecomeLibraryCodes)
{
    uint8_t sector[512];
    // No opcode is set, so the fault answers whichever command comes next, a read or a lock alike.
    // Each one is used up by that command.
    auto fault = [&](scsi::Outcome answer) {
        scsi::SimFault f;
        f.answer = answer;
        reader_->card->InjectFault(f);
    };
    fault(scsi::Outcome::Check(scsi::kSenseUnitAttention, scsi::kAscMediumChanged));
    EXPECT_EQ(DDReadPT(sector, 1, 0, handle_), DD_E_MEDIUM_CHANGED);
    scsi::Outcome busy;
    busy.status = scsi::kStatusBusy;
    fault(busy);
    // A SCSI status other than good or check condition is added to 0x1220, and busy is 8.
    EXPECT_EQ(DDReadPT(sector, 1, 0, handle_), 0x1228u);
    scsi::Outcome lost;
    // A transport error means that no SCSI status came back at all; it is translated as a Windows
    // error, where 5 becomes 0x1302.
    lost.transportError = 5;   // access denied below SCSI
    fault(lost);
    EXPECT_EQ(DDLockDrive(handle_), 0x1302u);
    reader_->card->SetPresent(false);
    EXPECT_EQ(DDReadPT(sector, 1, 0, handle_), 0x129Au);
    reader_->card->SetPresent(true);
    // The first command after a card is inserted fails with this code and does not transfer
    // anything, so a caller has to repeat it. The second read shows that the condition is then
    // cleared.
    EXPECT_EQ(DDReadPT(sector, 1, 0, handle_), DD_E_MEDIUM_CHANGED) << "a new card is reported once";
    EXPECT_EQ(DDReadPT(sector, 1, 0, handle_), DD_OK);
}

TEST_F(ReaderCommands, IdentifyReadsTheCardsRegister)
{
    DWORD sectors = 0;
    WORD heads = 0, spt = 0, cylinders = 0;
    ASSERT_EQ(Identify(sectors, heads, spt, cylinders), DD_OK);
    EXPECT_EQ(sectors, 1024u) << "the register derived from the image";

    // A card whose write block is larger than its read block: the size counts read blocks.
    reader_->card->SetCsd(scsi::EncodeCsd({scsi::kCsdVersion1, 9, 3839, 7, 0x1F, 10}));
    ASSERT_EQ(Identify(sectors, heads, spt, cylinders), DD_OK);
    // (3839 + 1) * 2^(7 + 2) = 1966080 blocks of 512 bytes. Counting the 1024-byte write blocks
    // would double that. SetCsd changes only the register, and the image keeps its 1024 sectors.
    EXPECT_EQ(sectors, 1966080u);
    EXPECT_EQ(heads, 16);
    EXPECT_EQ(spt, 32);
    EXPECT_EQ(cylinders, 3840);

    reader_->card->SetCsd(scsi::EncodeCsd({scsi::kCsdVersion2, 9, 7579, 0, 0x7F, 9}));
    // A recognisable value that the failing call must leave alone: the outputs are filled in only
    // after the geometry has been decoded.
    sectors = 12345;
    EXPECT_EQ(Identify(sectors, heads, spt, cylinders), DD_E_GEOMETRY);
    EXPECT_EQ(sectors, 12345u) << "nothing written for a high-capacity card";

    DWORD erase;
    WORD bps, cSize;
    BYTE rbl, mult, r8[8];
    // Only the last buffer is null here, and that is enough for a refusal. The call after it has a
    // null handle as well, and the handle is reported first, as in the transfer functions.
    EXPECT_EQ(DDIdentify(&sectors, &erase, &cylinders, &heads, &bps, &spt, &rbl, &cSize, &mult, r8, nullptr, handle_),
              DD_E_BAD_BUFFER);
    EXPECT_EQ(DDIdentify(&sectors, &erase, &cylinders, &heads, &bps, &spt, &rbl, &cSize, &mult, r8, nullptr, nullptr),
              DD_E_BAD_HANDLE);
}

}  // namespace
}  // namespace cardtest
