/*
 * Checks how scsi::RunPassThroughDirect turns a SCSI_PASS_THROUGH_DIRECT block into a call on a
 * target, and how the target's outcome comes back. MakeRequest builds a valid request, a test
 * alters or sends it, and FixedTarget shows which CDB, direction and buffer size got through. The
 * return value is a Windows error number: 0 once the target has answered, even with a check
 * condition, 87 for a malformed request, and the target's own transport error otherwise.
 */
#include "platform/scsi/pass_through.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// Answers every command with a fixed outcome and remembers what it was given.
class FixedTarget : public scsi::Target {
public:
    explicit FixedTarget(scsi::Outcome answer) : answer_(answer) {}
    scsi::Outcome Execute(std::span<const uint8_t> cdb, scsi::Direction direction, std::span<uint8_t> buffer) override
    {
        // The span is only a view of the caller's bytes, so they are copied for comparison after
        // the call.
        cdb_.assign(cdb.begin(), cdb.end());
        direction_ = direction;
        size_ = buffer.size();
        ++calls_;
        return answer_;
    }
    scsi::Outcome answer_;
    std::vector<uint8_t> cdb_;
    scsi::Direction direction_ = scsi::Direction::None;
    size_t size_ = 0;
    int calls_ = 0;
};

// Sense bytes sit behind the header in one block, so a single size covers both and SenseInfoOffset
// counts from the start of the request.
struct Request {
    SCSI_PASS_THROUGH_DIRECT header;
    uint8_t sense[24];
};

// The result is valid as it stands, which lets a test spoil one field and blame the refusal on
// that field alone. CDB bytes 1 to 5 stay zero through the value initialisation.
Request MakeRequest(void* buffer, ULONG length, UCHAR dataIn)
{
    Request r{};
    r.header.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    r.header.CdbLength = 6;
    r.header.Cdb[0] = 0xC1;
    r.header.SenseInfoLength = 24;
    r.header.SenseInfoOffset = offsetof(Request, sense);
    r.header.DataIn = dataIn;
    r.header.DataBuffer = buffer;
    r.header.DataTransferLength = length;
    return r;
}

TEST(PassThrough, CheckConditionFillsStatusAndSense)
{
    FixedTarget target(scsi::Outcome::Check(scsi::kSenseNotReady, scsi::kAscMediumNotPresent));
    uint8_t data[65];
    Request r = MakeRequest(data, sizeof data, SCSI_IOCTL_DATA_IN);
    DWORD returned = 0;
    // The same block serves as input and output, so status and sense are written back into r.
    ASSERT_EQ(scsi::RunPassThroughDirect(target, &r, sizeof r, &r, sizeof r, &returned), 0u);
    EXPECT_EQ(r.header.ScsiStatus, scsi::kStatusCheckCondition);
    EXPECT_EQ(r.sense[12], scsi::kAscMediumNotPresent);
    EXPECT_EQ(returned, sizeof r);
    EXPECT_EQ(target.direction_, scsi::Direction::In);
    EXPECT_EQ(target.size_, 65u);
    EXPECT_EQ(target.cdb_, (std::vector<uint8_t>{0xC1, 0, 0, 0, 0, 0}));
}

TEST(PassThrough, NoDataMeansNoBufferWhateverTheDirection)
{
    FixedTarget target(scsi::Outcome::Good());
    Request r = MakeRequest(nullptr, 0, SCSI_IOCTL_DATA_OUT);
    ASSERT_EQ(scsi::RunPassThroughDirect(target, &r, sizeof r, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(target.direction_, scsi::Direction::None);
    EXPECT_EQ(target.size_, 0u);
}

TEST(PassThrough, TransportFailureIsTheWindowsError)
{
    scsi::Outcome failed;
    failed.transportError = 1117;
    FixedTarget target(failed);
    Request r = MakeRequest(nullptr, 0, SCSI_IOCTL_DATA_OUT);
    EXPECT_EQ(scsi::RunPassThroughDirect(target, &r, sizeof r, &r, sizeof r, nullptr), 1117u);
}

TEST(PassThrough, MalformedRequestsNeverReachTheTarget)
{
    uint8_t data[16];
    // Each row breaks one rule. A sense offset of sizeof(Request) - 10 leaves 10 bytes for 24, and
    // offset 4 lands inside the header. 0xFFFFFFF0 + 24 wraps to 8 in 32 bits, so a sum of that
    // width would wrongly look in range.
    struct Case {
        const char* what;
        void (*spoil)(Request&);
        DWORD inSize;
    } cases[] = {
        {"short input", [](Request&) {}, sizeof(SCSI_PASS_THROUGH_DIRECT) - 1},
        {"header length", [](Request& r) { r.header.Length = 44; }, sizeof(Request)},
        {"empty cdb", [](Request& r) { r.header.CdbLength = 0; }, sizeof(Request)},
        {"cdb longer than 16", [](Request& r) { r.header.CdbLength = 17; }, sizeof(Request)},
        {"sense past the request", [](Request& r) { r.header.SenseInfoOffset = sizeof(Request) - 10; }, sizeof(Request)},
        {"sense over the header", [](Request& r) { r.header.SenseInfoOffset = 4; }, sizeof(Request)},
        {"sense offset wraps", [](Request& r) { r.header.SenseInfoOffset = 0xFFFFFFF0u; }, sizeof(Request)},
        {"length without buffer", [](Request& r) { r.header.DataBuffer = nullptr; }, sizeof(Request)},
        {"unspecified direction", [](Request& r) { r.header.DataIn = SCSI_IOCTL_DATA_UNSPECIFIED; }, sizeof(Request)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixedTarget target(scsi::Outcome::Good());
        Request r = MakeRequest(data, sizeof data, SCSI_IOCTL_DATA_IN);
        c.spoil(r);
        EXPECT_EQ(scsi::RunPassThroughDirect(target, &r, c.inSize, &r, sizeof r, nullptr), 87u);
        EXPECT_EQ(target.calls_, 0);
    }
}

}  // namespace
