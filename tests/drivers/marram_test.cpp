// The pass-through driver: its refusals, the SRB it builds for each direction, the page locks it holds
// while a request runs, and the results it hands back.
#include "driver_rig.h"

#include "card/drivers/marram.h"
#include "little_endian.h"

namespace drivertest {
namespace {

// Drive numbers count from 1 for A:, so 5 is E: and 6 is F:; a request carries the number as a
// 16-bit value at byte 44.
constexpr WORD kDriveE = 5;
constexpr WORD kDriveF = 6;
const std::vector<uint8_t> kTestUnitReady = {0x00, 0, 0, 0, 0, 0};
// READ(10) for one block: the transfer length sits in bytes 7 and 8, and the tests pair it with a
// 512-byte buffer.
const std::vector<uint8_t> kRead = {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0};

using Marram = DriverRig;

// Each case starts from a valid 512-byte read and applies one edit. Changes to in, inSize and out
// alter the arguments of the call; changes to r.bytes alter the packet the driver reads.
TEST_F(Marram, RefusesMalformedRequestsWithoutFollowingThem)
{
    struct Case {
        const char* what;
        DWORD expected;
        void (*edit)(Request& r, DWORD& in, DWORD& inSize, DWORD& out);
    };
    // Mapped and as long as a request, so "output elsewhere" differs from a good call only in its
    // address. Static because a lambda that converts to a plain function pointer cannot capture.
    static uint8_t other[84];
    static const DWORD otherAddress = vxd::MapLinear(other, sizeof other);
    // Several limits are tried one step past: sense data starts at byte 52 of the 84-byte request,
    // so 32 bytes fit and 33 do not. The 4096 at byte 12 is a transfer length larger than the 512
    // bytes behind the pointer at byte 20.
    const Case cases[] = {
        {"83-byte input", marram::kBadFormat, [](Request&, DWORD&, DWORD& inSize, DWORD&) { inSize = 83; }},
        {"no input", marram::kBadFormat, [](Request&, DWORD& in, DWORD&, DWORD&) { in = 0; }},
        {"output elsewhere", marram::kBadFormat, [](Request&, DWORD&, DWORD&, DWORD& out) { out = otherAddress; }},
        {"input nobody mapped", marram::kBadFormat, [](Request&, DWORD& in, DWORD&, DWORD& out) { in = out = 0x7FFF0000; }},
        {"input longer than its mapping", marram::kBadFormat, [](Request&, DWORD&, DWORD& inSize, DWORD&) { inSize = 200; }},
        {"CDB length 17", marram::kBadFormat, [](Request& r, DWORD&, DWORD&, DWORD&) { r.bytes[6] = 17; }},
        {"sense beyond the request", marram::kBadFormat, [](Request& r, DWORD&, DWORD&, DWORD&) { r.bytes[7] = 33; }},
        {"data buffer nobody mapped", marram::kBadFormat,
         [](Request& r, DWORD&, DWORD&, DWORD&) { le::Store32(r.bytes + 20, 0x7FFF0010); }},
        {"data shorter than the transfer", marram::kBadFormat,
         [](Request& r, DWORD&, DWORD&, DWORD&) { le::Store32(r.bytes + 12, 4096); }},
        {"drive 0", marram::kInvalidDrive, [](Request& r, DWORD&, DWORD&, DWORD&) { le::Store16(r.bytes + 44, 0); }},
        {"drive without a DCB", marram::kInvalidDrive,
         [](Request& r, DWORD&, DWORD&, DWORD&) { le::Store16(r.bytes + 44, 26); }},
    };
    for (const Case& c : cases) {
        Request r(kDriveE, kRead, 1, 512);
        DWORD in = r.address, inSize = 84, out = r.address;
        c.edit(r, in, inSize, out);
        EXPECT_EQ(Ioctl(0x4D014, in, inSize, out, 84, r.returnedAddress), c.expected) << c.what;
        EXPECT_EQ(vxd::test::OutstandingLocks(), 0) << c.what;
        EXPECT_EQ(r.returned, 0u) << c.what;
    }
    EXPECT_TRUE(lun0_->Take().empty()) << "no refused request reaches the reader";
    EXPECT_TRUE(vxd::test::TakeStartedRequests().empty());
}

TEST_F(Marram, ControlCodes)
{
    EXPECT_EQ(Ioctl(vxd::DIOC_OPEN, 0, 0, 0, 0), 0u);
    EXPECT_EQ(Ioctl(vxd::DIOC_CLOSEHANDLE, 0, 0, 0, 0), 0u);
    EXPECT_EQ(Ioctl(0x2D1080, 0, 0, 0, 0), marram::kInvalidFunction);
    // The parameter pointer is null, so a message the driver does not handle must succeed without
    // reading it.
    EXPECT_EQ(marram_->control(0x05 /* any other message */, nullptr), vxd::VXD_SUCCESS);
}

TEST_F(Marram, EachDirectionIsSentWithItsFlagsAndLocks)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> cdb;
        // 0 sends data out, 1 brings it in, and 2 reaches the reader as no direction even with a
        // buffer.
        BYTE dataIn;
        DWORD length;
        bool withBuffer;
        scsi::Direction direction;   // what reached the reader
        // One without a data buffer, two with one; the target counts them when the command
        // arrives.
        int locks;                   // page locks in force meanwhile
    };
    const Case cases[] = {
        {"test unit ready", kTestUnitReady, 0, 0, false, scsi::Direction::None, 1},
        {"data in", kRead, 1, 512, true, scsi::Direction::In, 2},
        {"data out", {0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0, 512, true, scsi::Direction::Out, 2},
        {"direction 2 with a buffer", kRead, 2, 512, true, scsi::Direction::None, 2},
        {"data in without a buffer", kRead, 1, 512, false, scsi::Direction::None, 1},
        {"data in of length 0", kRead, 1, 0, false, scsi::Direction::None, 1},
    };
    for (const Case& c : cases) {
        Request r(kDriveE, c.cdb, c.dataIn, c.length, c.withBuffer);
        ASSERT_EQ(Send(r), 0u) << c.what;
        EXPECT_EQ(r.bytes[2], 0) << c.what;
        EXPECT_EQ(r.returned, 84u) << c.what;
        EXPECT_EQ(le::Load32(r.bytes + 20), r.dataAddress) << c.what << ": the caller's own pointer is back";
        auto seen = lun0_->Take();
        ASSERT_EQ(seen.size(), 1u) << c.what;
        EXPECT_EQ(seen[0].direction, c.direction) << c.what;
        EXPECT_EQ(seen[0].locks, c.locks) << c.what;
        EXPECT_EQ(vxd::test::OutstandingLocks(), 0) << c.what;
        if (c.direction == scsi::Direction::In) {
            // The target fills byte i with the opcode plus i, so byte 1 of a 0x28 read is 0x29.
            EXPECT_EQ(r.data[1], 0x29) << c.what << ": the answer reached the caller's buffer";
        }
    }
    Request onF(kDriveF, kTestUnitReady, 0, 0, false);
    ASSERT_EQ(Send(onF), 0u);
    EXPECT_EQ(lun1_->Take().size(), 1u) << "drive F is the reader's second LUN";
}

TEST_F(Marram, CheckConditionReturnsTheSenseInTheRequest)
{
    lun0_->Answer(0x00, scsi::Outcome::Check(scsi::kSenseNotReady, scsi::kAscMediumNotPresent));
    Request r(kDriveE, kTestUnitReady, 0, 0, false);
    // A CHECK CONDITION is no failure of the call: it returns 0, and SCSI status 2 in byte 2 sends
    // the caller to the sense data from byte 52.
    ASSERT_EQ(Send(r), 0u);
    EXPECT_EQ(r.bytes[2], 2);
    // Fixed-format sense: 0x70 marks a current error, byte 2 has the sense key and byte 12 the
    // additional code.
    EXPECT_EQ(r.bytes[52], 0x70);
    EXPECT_EQ(r.bytes[52 + 2], scsi::kSenseNotReady);
    EXPECT_EQ(r.bytes[52 + 12], scsi::kAscMediumNotPresent);
    auto started = vxd::test::TakeStartedRequests();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].cdb, (std::vector<uint8_t>{0x03, 0, 0, 0, 24, 0})) << "automatic REQUEST SENSE for 24 bytes";
}

// The return code tells which layer failed: a supervisor status is added to one base, an SRB
// status to another. The SCSI status in byte 2 stays 0 in all cases, so it cannot reveal these
// failures.
TEST_F(Marram, FailuresBelowComeBackAsSupervisorAndSrbCodes)
{
    std::vector<uint8_t> cdb16(16, 0);
    cdb16[0] = 0x88;
    std::vector<uint8_t> cdb12(12, 0);
    cdb12[0] = 0xA8;
    struct Case {
        const char* what;
        std::vector<uint8_t> cdb;
        bool transportFails;
        DWORD expected;
        size_t started;
    };
    const Case cases[] = {
        {"16-byte CDB", cdb16, false, marram::kIorStatusBase + vxd::IORS_INVALID_COMMAND, 0},
        {"12-byte CDB", cdb12, false, 0, 1},
        {"USB transfer fails", kTestUnitReady, true, marram::kSrbStatusBase + vxd::SRB_STATUS_ERROR, 1},
    };
    for (const Case& c : cases) {
        // The target keeps answers by opcode until they are replaced, so this failure touches only
        // commands with the same first CDB byte.
        scsi::Outcome broken;
        broken.transportError = 31;
        if (c.transportFails)
            lun0_->Answer(c.cdb[0], broken);
        Request r(kDriveE, c.cdb, 2, 0, false);
        EXPECT_EQ(Send(r), c.expected) << c.what;
        EXPECT_EQ(r.bytes[2], 0) << c.what;
        EXPECT_EQ(vxd::test::TakeStartedRequests().size(), c.started) << c.what;
    }
}

// When no IOP can be had, the driver must leave nothing behind: no page lock stays, and byte 20
// still has the caller's pointer.
TEST_F(Marram, NoIopMeansOutOfMemoryAndNoLockLeft)
{
    vxd::test::FailNextIsp(vxd::ISP_CREATE_IOP);
    Request r(kDriveE, kRead, 1, 512);
    EXPECT_EQ(Send(r), marram::kOutOfMemory);
    EXPECT_EQ(vxd::test::OutstandingLocks(), 0);
    EXPECT_EQ(le::Load32(r.bytes + 20), r.dataAddress);
}

TEST_F(Marram, AnswersTheSupervisorsEvents)
{
    // The preset 0x1234 tells a result the driver wrote from one it left alone: these codes are
    // overwritten with success, those of the second loop keep the preset.
    for (WORD code : {0, 2, 3, 4, 17, 18}) {
        vxd::AepPacket p;
        p.func = code;
        p.result = 0x1234;
        marram::Marram_Aep(p);
        EXPECT_EQ(p.result, vxd::AEP_SUCCESS) << code;
    }
    for (WORD code : {5, 6, 15}) {
        vxd::AepPacket p;
        p.func = code;
        p.result = 0x1234;
        marram::Marram_Aep(p);
        EXPECT_EQ(p.result, 0x1234) << code;
    }
}

}  // namespace
}  // namespace drivertest
