/*
 * Exercises the simulated card reader on an image file of 64 sectors, each filled with its own
 * number so that a changed sector shows at once. Commands go in as raw CDBs through Execute, while
 * some tests also call ReadSectors and WriteSectors directly, and both ways act on the same image
 * and card state. Setters insert or remove the card, protect it, inject faults or hold writes, and
 * the tests check how the next commands answer. Settings are read when the reader is opened, so a
 * test changes them before it calls Open.
 */
#include "platform/scsi/sim_card_reader.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <algorithm>
#include <vector>

namespace {

using scsi::CardIo;
using scsi::Direction;
using scsi::Outcome;
using scsi::SimCardReader;

// The last valid sector is 63, and every sector number fits in the one byte used as its fill
// value.
constexpr uint64_t kSectors = 64;

class SimCardReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp_.path().empty());
        dir_ = temp_.path();
        settings_.imagePath = (dir_ / "card.img").string();
        std::vector<char> zeros(kSectors * 512);
        for (size_t i = 0; i < zeros.size(); ++i)
            zeros[i] = char(i / 512);   // every sector filled with its number
        // The temporary stream is destroyed at the end of the statement, so the image is complete
        // and closed before a reader opens it.
        std::ofstream(settings_.imagePath, std::ios::binary).write(zeros.data(), std::streamsize(zeros.size()));
    }

    std::shared_ptr<SimCardReader> Open()
    {
        auto reader = SimCardReader::Open(settings_);
        EXPECT_NE(reader, nullptr);
        return reader;
    }

    // The buffer's size is the transfer length the reader sees, so a test picks it to match the
    // CDB or deliberately not to.
    static Outcome Run(SimCardReader& r, std::vector<uint8_t> cdb, Direction d, std::vector<uint8_t>& buffer)
    {
        return r.Execute(cdb, d, buffer);
    }
    static Outcome Run(SimCardReader& r, std::vector<uint8_t> cdb)
    {
        std::vector<uint8_t> none;
        return r.Execute(cdb, Direction::None, none);
    }
    // The first sector goes big-endian into bytes 2 to 5 and the count into bytes 7 and 8. For
    // 0xC4, sector 62 and count 2 this gives C4 00 00 00 00 3E 00 00 02 00.
    static std::vector<uint8_t> SectorCdb(uint8_t op, uint32_t first, uint16_t count)
    {
        return {op, 0, uint8_t(first >> 24), uint8_t(first >> 16), uint8_t(first >> 8), uint8_t(first), 0,
                uint8_t(count >> 8), uint8_t(count), 0};
    }

    test_support::TempFolder temp_{"simcard"};
    std::filesystem::path dir_;
    scsi::SimCardReaderSettings settings_;
};

// Fixed-format sense starts with 0x70 for a current error and holds the key in byte 2 and the
// additional code in byte 12.
void ExpectCheck(const Outcome& o, uint8_t key, uint8_t asc)
{
    EXPECT_EQ(o.status, scsi::kStatusCheckCondition);
    EXPECT_EQ(o.sense[0], 0x70);
    EXPECT_EQ(o.sense[2], key);
    EXPECT_EQ(o.sense[12], asc);
}

TEST_F(SimCardReaderTest, InquiryCarriesTheSignatureOnlyWhenSwitchedOn)
{
    auto reader = Open();
    // The 0xEE fill keeps bytes the reader never wrote from passing as part of its answer.
    std::vector<uint8_t> answer(58, 0xEE);
    Outcome o = Run(*reader, {0x12, 0, 0, 0, 58, 0}, Direction::In, answer);
    ASSERT_EQ(o.status, scsi::kStatusGood);
    EXPECT_EQ(o.transferred, 58u);
    EXPECT_EQ(std::string(answer.begin() + 36, answer.begin() + 44), "SDSECAPI");
    EXPECT_EQ(answer[1] & 0x80, 0x80) << "removable";

    reader->SetSignature(false);
    reader->SetPresent(false);   // identification works without a card
    o = Run(*reader, {0x12, 0, 0, 0, 58, 0}, Direction::In, answer);
    ASSERT_EQ(o.status, scsi::kStatusGood);
    // The buffer still held the signature from the first inquiry, so the zeros must have been
    // written by the second.
    EXPECT_EQ(std::string(answer.begin() + 36, answer.begin() + 44), std::string(8, '\0'));
}

TEST_F(SimCardReaderTest, CardStateDecidesTheAnswerOfTestUnitReady)
{
    auto reader = Open();
    EXPECT_EQ(Run(*reader, {0, 0, 0, 0, 0, 0}).status, scsi::kStatusGood);

    reader->SetPresent(false);
    ExpectCheck(Run(*reader, {0, 0, 0, 0, 0, 0}), scsi::kSenseNotReady, scsi::kAscMediumNotPresent);

    // Taken after the removal, so the one step counted below belongs to the insertion alone.
    uint32_t changes = reader->ChangeCount();
    reader->SetPresent(true);
    EXPECT_EQ(reader->ChangeCount(), changes + 1);
    // An insertion leaves a single unit attention behind. The first command collects it instead of
    // its normal answer, and the next one succeeds.
    ExpectCheck(Run(*reader, {0, 0, 0, 0, 0, 0}), scsi::kSenseUnitAttention, scsi::kAscMediumChanged);
    EXPECT_EQ(Run(*reader, {0, 0, 0, 0, 0, 0}).status, scsi::kStatusGood) << "reported once";
}

TEST_F(SimCardReaderTest, SectorsRoundTripThroughTheImage)
{
    auto reader = Open();
    std::vector<uint8_t> data(2 * 512);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    // Sectors 62 and 63 are the last two, so this write ends exactly at the end of the card.
    ASSERT_EQ(Run(*reader, SectorCdb(0xC4, 62, 2), Direction::Out, data).status, scsi::kStatusGood);

    std::vector<uint8_t> back(3 * 512);
    // Reading from 61 puts the untouched sector in the first 512 bytes and the written data behind
    // it.
    Outcome o = Run(*reader, SectorCdb(0xC3, 61, 3), Direction::In, back);
    ASSERT_EQ(o.status, scsi::kStatusGood);
    EXPECT_EQ(o.transferred, back.size());
    EXPECT_EQ(back[0], 61) << "untouched sector before the write";
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin() + 512));

    // Reading the file on its own, while the reader is still open, shows that the write reached
    // the image and not just the reader's memory.
    std::ifstream image(settings_.imagePath, std::ios::binary);
    image.seekg(62 * 512);
    std::vector<uint8_t> onDisk(data.size());
    image.read(reinterpret_cast<char*>(onDisk.data()), std::streamsize(onDisk.size()));
    EXPECT_EQ(onDisk, data);
}

TEST_F(SimCardReaderTest, ACutRefusesEveryLaterWriteAndAFailedWriteOnlyOne)
{
    struct Case {
        const char* name;
        // Chooses the fault: true refuses just the third write, false refuses the third and all
        // that follow.
        bool heals;
        std::vector<CardIo> answers;  // of five writes, two allowed before the fault
    };
    const Case table[] = {
        {"cut", false, {CardIo::Ok, CardIo::Ok, CardIo::IoError, CardIo::IoError, CardIo::IoError}},
        {"one failed write", true, {CardIo::Ok, CardIo::Ok, CardIo::IoError, CardIo::Ok, CardIo::Ok}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // A new reader starts without the previous row's fault, but the image carries over. Sector
        // 12 is refused in both rows and therefore never receives 0xA2.
        auto reader = Open();
        if (c.heals)
            reader->FailWriteAfter(2);
        else
            reader->CutWritesAfter(2);
        std::vector<uint8_t> sector(512);
        for (size_t i = 0; i < c.answers.size(); ++i) {
            // Each write has its own fill value, 0xA0 to 0xA4, none of which equals the original
            // content of sectors 10 to 14.
            std::fill(sector.begin(), sector.end(), uint8_t(0xA0 + i));
            EXPECT_EQ(reader->WriteSectors(10 + i, 1, sector), c.answers[i]) << i;
            EXPECT_TRUE(reader->Present());
        }
        for (size_t i = 0; i < c.answers.size(); ++i) {
            // Reads go on working after either fault, since only writes are refused.
            ASSERT_EQ(reader->ReadSectors(10 + i, 1, sector), CardIo::Ok);
            EXPECT_EQ(sector[0] == uint8_t(0xA0 + i), c.answers[i] == CardIo::Ok)
                << "a refused write leaves the sector as it was";
        }
    }
}

TEST_F(SimCardReaderTest, RefusesWhatTheCardCannotDo)
{
    auto reader = Open();
    std::vector<uint8_t> one(512), two(1024);
    // Each row has one thing wrong. Sector 63 with count 2 would need sector 64, and its buffer is
    // large enough so that only the range can be at fault. 0xFFFFFFFF plus 1 wraps to 0 in 32
    // bits, so a range check that adds in that width would let it pass. The opcodes 0x28 and 0x1A
    // are ordinary SCSI commands that this reader does not implement.
    struct Case {
        const char* what;
        std::vector<uint8_t> cdb;
        Direction direction;
        std::vector<uint8_t>* buffer;
        uint8_t key;
        uint8_t asc;
    } cases[] = {
        {"past the end", SectorCdb(0xC3, 63, 2), Direction::In, &two, scsi::kSenseIllegalRequest, scsi::kAscLbaOutOfRange},
        {"first beyond end", SectorCdb(0xC4, 0xFFFFFFFF, 1), Direction::Out, &one, scsi::kSenseIllegalRequest,
         scsi::kAscLbaOutOfRange},
        {"buffer shorter than count", SectorCdb(0xC3, 0, 2), Direction::In, &one, scsi::kSenseIllegalRequest,
         scsi::kAscInvalidFieldInCdb},
        {"write sent as data in", SectorCdb(0xC4, 0, 1), Direction::In, &one, scsi::kSenseIllegalRequest,
         scsi::kAscInvalidFieldInCdb},
        {"unknown opcode", {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, Direction::In, &one, scsi::kSenseIllegalRequest,
         scsi::kAscInvalidOpcode},
        {"mode sense", {0x1A, 0, 0x3F, 0, 0xFF, 0}, Direction::In, &one, scsi::kSenseIllegalRequest,
         scsi::kAscInvalidOpcode},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectCheck(Run(*reader, c.cdb, c.direction, *c.buffer), c.key, c.asc);
    }
}

TEST_F(SimCardReaderTest, WriteProtectionKeepsTheImageAndShowsInTheStatus)
{
    settings_.writeProtected = true;
    auto reader = Open();
    std::vector<uint8_t> status(65);
    // The allocation length 0x41 asks for 65 bytes; the last of them, byte 64, has its top bit set
    // while the card is protected.
    ASSERT_EQ(Run(*reader, {0xC1, 0, 0, 0, 0x41, 0}, Direction::In, status).status, scsi::kStatusGood);
    EXPECT_EQ(status[64], 0x80);

    std::vector<uint8_t> data(512, 0xAB);
    ExpectCheck(Run(*reader, SectorCdb(0xC4, 5, 1), Direction::Out, data), scsi::kSenseDataProtect,
                scsi::kAscWriteProtected);
    EXPECT_EQ(reader->WriteSectors(5, 1, data), scsi::CardIo::WriteProtected);
    std::vector<uint8_t> back(512);
    ASSERT_EQ(reader->ReadSectors(5, 1, back), scsi::CardIo::Ok);
    // The sector still holds its own number, so neither the command nor the direct write changed
    // it.
    EXPECT_EQ(back[0], 5);

    reader->SetWriteProtected(false);
    ASSERT_EQ(Run(*reader, {0xC1, 0, 0, 0, 0x41, 0}, Direction::In, status).status, scsi::kStatusGood);
    EXPECT_EQ(status[64], 0x00);
}

TEST_F(SimCardReaderTest, CsdIsExplicitOrDerivedFromTheImageSize)
{
    auto reader = Open();
    std::vector<uint8_t> csd(16);
    ASSERT_EQ(Run(*reader, {0xC0, 0, 0, 0, 0x10, 0}, Direction::In, csd).status, scsi::kStatusGood);
    scsi::CsdRegister reg;
    std::copy(csd.begin(), csd.end(), reg.begin());
    // With no explicit register set, the reader derives one that describes the image's 64 sectors
    // exactly.
    EXPECT_EQ(scsi::CsdSectorCount(scsi::DecodeCsd(reg)), kSectors);

    // A C_SIZE of 100 describes 101 * 1024 = 103424 sectors, far from the image's 64, so this
    // answer can only come from SetCsd.
    scsi::CsdRegister explicitCsd = scsi::EncodeCsd({scsi::kCsdVersion2, 9, 100, 0, 0x7F, 9});
    reader->SetCsd(explicitCsd);
    ASSERT_EQ(Run(*reader, {0xC0, 0, 0, 0, 0x10, 0}, Direction::In, csd).status, scsi::kStatusGood);
    EXPECT_TRUE(std::equal(csd.begin(), csd.end(), explicitCsd.begin()));
}

TEST_F(SimCardReaderTest, LockFollowsTheCommandsAndEndsWithRemoval)
{
    auto reader = Open();
    EXPECT_EQ(Run(*reader, {0xC5, 0, 0, 0, 0, 0}).status, scsi::kStatusGood);
    EXPECT_TRUE(reader->Locked());
    EXPECT_EQ(Run(*reader, {0xC6, 0, 0, 0, 0, 0}).status, scsi::kStatusGood);
    EXPECT_FALSE(reader->Locked());
    // Locked again so that the removal below has a lock to end without an unlock command.
    Run(*reader, {0xC5, 0, 0, 0, 0, 0});
    reader->SetPresent(false);
    EXPECT_FALSE(reader->Locked());
}

TEST_F(SimCardReaderTest, InjectedFaultsAnswerMatchingCommandsForTheirCount)
{
    auto reader = Open();
    scsi::SimFault fault;
    fault.opcode = 0xC1;
    fault.times = 2;
    fault.answer = Outcome::Check(scsi::kSenseNotReady, scsi::kAscIncompatibleMedium);
    reader->InjectFault(fault);
    // The count is left at its default here, which lets the fault answer one command.
    scsi::SimFault transport;
    transport.opcode = 0x00;
    transport.answer.transportError = 1117;
    reader->InjectFault(transport);

    std::vector<uint8_t> status(65);
    // The fault injected second is the first to answer, because faults are matched by opcode and
    // not by their order. This command therefore uses up none of the two answers set for 0xC1.
    EXPECT_EQ(Run(*reader, {0, 0, 0, 0, 0, 0}).transportError, 1117u);
    EXPECT_EQ(Run(*reader, {0, 0, 0, 0, 0, 0}).status, scsi::kStatusGood);
    ExpectCheck(Run(*reader, {0xC1, 0, 0, 0, 0x41, 0}, Direction::In, status), scsi::kSenseNotReady,
                scsi::kAscIncompatibleMedium);
    ExpectCheck(Run(*reader, {0xC1, 0, 0, 0, 0x41, 0}, Direction::In, status), scsi::kSenseNotReady,
                scsi::kAscIncompatibleMedium);
    EXPECT_EQ(Run(*reader, {0xC1, 0, 0, 0, 0x41, 0}, Direction::In, status).status, scsi::kStatusGood);
}

TEST_F(SimCardReaderTest, ImageOfAPartialSectorIsRefused)
{
    // One extra byte makes the image 32769 bytes long, which is no longer a multiple of 512.
    std::ofstream(settings_.imagePath, std::ios::binary | std::ios::app).write("x", 1);
    EXPECT_EQ(SimCardReader::Open(settings_), nullptr);
    settings_.imagePath = (dir_ / "missing.img").string();
    EXPECT_EQ(SimCardReader::Open(settings_), nullptr);
}

// Held writes of other threads wait, whether direct or through the SCSI side, while the holder's own go
// through; a release lets them write, a removal fails them.
TEST_F(SimCardReaderTest, HeldWritesWaitUntilReleaseOrRemoval)
{
    for (const bool removal : {false, true}) {
        auto reader = Open();
        std::vector<uint8_t> before(1024);
        ASSERT_EQ(reader->ReadSectors(3, 2, before), scsi::CardIo::Ok);
        // The calling thread becomes the holder, so all further writes by this test must stay on
        // this thread to go through.
        reader->HoldWrites();
        const std::vector<uint8_t> ones(512, 0x11);
        // std::launch::async forces a thread of its own. A deferred call would run inside get() on
        // the holder's thread and would not be held at all.
        auto direct = std::async(std::launch::async, [&] { return reader->WriteSectors(3, 1, ones); });
        auto passThrough = std::async(std::launch::async, [&] {
            // The data lives inside the lambda, so it lasts as long as the write that waits on it.
            // The CDB names sector 4, next to the direct write's sector 3, so one read covers
            // both.
            std::vector<uint8_t> twos(512, 0x22);
            return Run(*reader, {0xC4, 0, 0, 0, 0, 4, 0, 0, 1, 0}, Direction::Out, twos);
        });
        // Waits until both writes are known to be held. Otherwise the comparison below could pass
        // merely because they had not started yet.
        while (reader->HeldWrites() < 2)
            std::this_thread::yield();
        EXPECT_EQ(reader->WriteSectors(5, 1, ones), scsi::CardIo::Ok) << "the holder's own write";
        std::vector<uint8_t> now(1024);
        ASSERT_EQ(reader->ReadSectors(3, 2, now), scsi::CardIo::Ok);
        EXPECT_EQ(now, before) << "nothing of a held write is on the card";
        // One of these must come before the get() calls, which would otherwise wait forever for
        // writes that stay held.
        if (removal)
            reader->SetPresent(false);
        else
            reader->ReleaseWrites();
        const scsi::CardIo directResult = direct.get();
        const Outcome scsiResult = passThrough.get();
        EXPECT_EQ(reader->HeldWrites(), 0u);
        if (removal) {
            EXPECT_EQ(directResult, scsi::CardIo::NoCard);
            ExpectCheck(scsiResult, scsi::kSenseNotReady, scsi::kAscMediumNotPresent);
            continue;
        }
        EXPECT_EQ(directResult, scsi::CardIo::Ok);
        EXPECT_EQ(scsiResult.status, scsi::kStatusGood);
        ASSERT_EQ(reader->ReadSectors(3, 2, now), scsi::CardIo::Ok);
        // Byte 0 belongs to sector 3 and the direct write, byte 512 to sector 4 and the write sent
        // as a command.
        EXPECT_EQ(now[0], 0x11);
        EXPECT_EQ(now[512], 0x22);
    }
}

}  // namespace
