/*
 * Pins down the 84-byte wire form of a pass-through request. Builders fill a native request, the
 * encoder lays it out with a 32-bit word in place of the buffer pointer, and the decoder turns the
 * bytes back into a request and that word. The first test checks the layout, the second the round
 * trip, the third the refusal of altered or shortened bytes. No command is sent, so the buffers
 * only lend their addresses.
 */
#include "card/access/dd_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using quayside::DD_PassThroughRequest;
using quayside::WireRequest;

std::vector<uint8_t> Bytes(const WireRequest& w, size_t from, size_t count)
{
    return {w.begin() + ptrdiff_t(from), w.begin() + ptrdiff_t(from + count)};
}

TEST(WireRequest, EveryReaderCommandHasItsExactBytes)
{
    uint8_t buffer[64 * 512] = {};
    // `cdb` holds just the bytes that count, so its size is also the expected CDB length, 6 or 10.
    struct Case {
        const char* what;
        void (*build)(DD_PassThroughRequest&, void*);
        std::vector<uint8_t> cdb;
        uint8_t dataIn;
        uint32_t transferLength;
        bool hasBuffer;
    } cases[] = {
        {"inquiry", [](DD_PassThroughRequest& r, void* b) { quayside::BuildInquiry(r, 5, b); },
         {0x12, 0, 0, 0, 0x3A, 0}, 1, 58, true},
        {"test unit ready", [](DD_PassThroughRequest& r, void*) { quayside::BuildTestUnitReady(r, 5); },
         {0, 0, 0, 0, 0, 0}, 0, 0, false},
        {"read csd", [](DD_PassThroughRequest& r, void* b) { quayside::BuildReadCsd(r, 5, b); },
         {0xC0, 0, 0, 0, 0x10, 0}, 1, 16, true},
        {"card status", [](DD_PassThroughRequest& r, void* b) { quayside::BuildGetStatus(r, 5, b); },
         {0xC1, 0, 0, 0, 0x41, 0}, 1, 65, true},
        {"read sectors", [](DD_PassThroughRequest& r, void* b) { quayside::BuildReadSectors(r, 5, 0x01020304, 64, b); },
         {0xC3, 0, 0x01, 0x02, 0x03, 0x04, 0, 0x00, 0x40, 0}, 1, 64 * 512, true},
        {"write sectors", [](DD_PassThroughRequest& r, void* b) { quayside::BuildWriteSectors(r, 5, 0xFFFFFFFF, 1, b); },
         {0xC4, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x00, 0x01, 0}, 0, 512, true},
        {"lock", [](DD_PassThroughRequest& r, void*) { quayside::BuildLock(r, 5); },
         {0xC5, 0, 0, 0, 0, 0}, 0, 0, false},
        {"unlock", [](DD_PassThroughRequest& r, void*) { quayside::BuildUnlock(r, 5); },
         {0xC6, 0, 0, 0, 0, 0}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DD_PassThroughRequest r;
        std::memset(&r, 0xEE, sizeof r);   // the builder must clear what it does not name
        c.build(r, buffer);
        EXPECT_EQ(r.header.DataBuffer, c.hasBuffer ? static_cast<void*>(buffer) : nullptr);
        EXPECT_EQ(r.header.Length, sizeof(SCSI_PASS_THROUGH_DIRECT));
        EXPECT_EQ(r.header.SenseInfoOffset, offsetof(DD_PassThroughRequest, sense));

        WireRequest w = quayside::EncodeWireRequest(r, 0xA1B2C3D4);
        // Only this copy is padded, since the header check still needs the real size. Comparing
        // all 16 bytes shows that the unused tail was cleared too.
        std::vector<uint8_t> cdb16 = c.cdb;
        cdb16.resize(16, 0);
        uint32_t n = c.transferLength;
        // Numbers go low byte first: 64 * 512 = 0x8000 gives 00 80 00 00. The final 52 is where
        // the sense bytes start: 28 of header, 16 of CDB and 8 for the drive.
        std::vector<uint8_t> header = {44, 0, 0, 0, 1, 0, uint8_t(c.cdb.size()), 24, c.dataIn, 0, 0, 0,
                                       uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24),
                                       10, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1, 52, 0, 0, 0};
        EXPECT_EQ(Bytes(w, 0, 28), header);
        EXPECT_EQ(Bytes(w, 28, 16), cdb16);
        EXPECT_EQ(Bytes(w, 44, 8), (std::vector<uint8_t>{5, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(Bytes(w, 52, 32), std::vector<uint8_t>(32, 0));
    }
}

TEST(WireRequest, DecodeReadsBackWhatEncodeWrote)
{
    uint8_t buffer[512] = {};
    DD_PassThroughRequest sent;
    quayside::BuildWriteSectors(sent, 26, 77, 1, buffer);
    // Status and sense belong to the answer, so they are set by hand to show that both directions
    // survive the trip.
    sent.header.ScsiStatus = 2;
    sent.sense[12] = 0x3A;
    WireRequest w = quayside::EncodeWireRequest(sent, 0x1234);

    DD_PassThroughRequest got;
    uint32_t word = 0;
    ASSERT_TRUE(quayside::DecodeWireRequest(w, got, word));
    EXPECT_EQ(word, 0x1234u);
    // The word on the wire is not a host pointer, so it comes back apart and the pointer stays
    // null.
    EXPECT_EQ(got.header.DataBuffer, nullptr);
    EXPECT_EQ(got.drive, 26);
    EXPECT_EQ(got.header.ScsiStatus, 2);
    EXPECT_EQ(got.sense[12], 0x3A);
    EXPECT_EQ(got.header.DataTransferLength, 512u);
    EXPECT_EQ(std::memcmp(got.header.Cdb, sent.header.Cdb, 16), 0);
    // Encoding again covers the bytes that no check above names.
    EXPECT_EQ(quayside::EncodeWireRequest(got, 0x1234), w);
}

TEST(WireRequest, MalformedRequestsAreRefused)
{
    uint8_t buffer[16] = {};
    DD_PassThroughRequest r;
    quayside::BuildReadCsd(r, 3, buffer);
    WireRequest good = quayside::EncodeWireRequest(r, 1);
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
    } cases[] = {
        {"header length", 0, 40}, {"cdb length 0", 6, 0}, {"cdb length 17", 6, 17},
        {"sense longer than its room", 7, 25}, {"sense elsewhere", 24, 60},
    };
    DD_PassThroughRequest out;
    uint32_t word;
    EXPECT_FALSE(quayside::DecodeWireRequest(std::span(good).first(83), out, word)) << "83 bytes";
    for (const Case& c : cases) {
        // A fresh copy each time leaves exactly one wrong byte, so a refusal can only come from
        // that field.
        WireRequest bad = good;
        bad[c.offset] = c.value;
        EXPECT_FALSE(quayside::DecodeWireRequest(bad, out, word)) << c.what;
    }
}

}  // namespace
