/*
 * Checks how a card's CSD register is turned into a disk geometry and an erase size. Each case
 * encodes a set of register fields with scsi::EncodeCsd and passes the result to
 * DecodeCardGeometry, so the decoder works on raw register bytes. The first test covers the
 * capacity classes and the registers that must be refused, the second the erase unit. No reader,
 * drive or claim on the library is involved.
 */
#include "card/access/dd_geometry.h"
#include "card/access/quayside.h"

#include <gtest/gtest.h>

namespace {

using quayside::CardGeometry;

struct GeometryCase {
    const char* what;
    // The values stand in the order version, read block exponent, cSize, cSizeMult, erase sector
    // size and write block exponent. Block lengths are powers of two, so 9 means 512 bytes.
    scsi::CsdFields csd;
    // When this is an error the numbers below are not compared, and the table holds zeros there.
    DWORD result;
    DWORD sectors;
    WORD sectorsPerTrack;
    WORD heads;
    WORD cylinders;
};

TEST(DecodeCardGeometry, CapacityClassesGiveTheirGeometry)
{
    using scsi::kCsdVersion1;
    // The class is the read block exponent plus cSizeMult, and N is cSize + 1. The card has N *
    // 2^(cSizeMult + 2) read blocks: 3839 and 7 give 3840 * 512 = 1966080 blocks of 512 bytes,
    // class 9 + 7 = 16. Cylinders * heads * sectors per track must give the same total, here 3840
    // * 16 * 32. In the lower classes a suitable divisor of N allows 32 sectors per track: N =
    // 1024 becomes 64 cylinders, while N = 1001 stays at 1001 cylinders with 2 sectors per track.
    const GeometryCase cases[] = {
        {"class 16, 1 GB card", {kCsdVersion1, 9, 3839, 7, 0x1F, 9}, DD_OK, 1966080, 32, 16, 3840},
        {"class 9, N not divisible by 16", {kCsdVersion1, 9, 1000, 0, 0x1F, 9}, DD_OK, 4004, 2, 2, 1001},
        {"class 9, N divisible by 16", {kCsdVersion1, 9, 1023, 0, 0x1F, 9}, DD_OK, 4096, 32, 2, 64},
        {"class 10, N divisible by 8", {kCsdVersion1, 9, 999, 1, 0x1F, 9}, DD_OK, 8000, 32, 2, 125},
        {"class 10, otherwise", {kCsdVersion1, 9, 1000, 1, 0x1F, 9}, DD_OK, 8008, 4, 2, 1001},
        {"class 11, N divisible by 8", {kCsdVersion1, 9, 999, 2, 0x1F, 9}, DD_OK, 16000, 32, 4, 125},
        {"class 11, otherwise", {kCsdVersion1, 9, 1000, 2, 0x1F, 9}, DD_OK, 16016, 8, 2, 1001},
        {"class 12, N divisible by 4", {kCsdVersion1, 9, 979, 3, 0x1F, 9}, DD_OK, 31360, 32, 4, 245},
        {"class 12, otherwise", {kCsdVersion1, 9, 980, 3, 0x1F, 9}, DD_OK, 31392, 8, 4, 981},
        {"class 13", {kCsdVersion1, 9, 979, 4, 0x1F, 9}, DD_OK, 62720, 32, 2, 980},
        {"class 14", {kCsdVersion1, 9, 979, 5, 0x1F, 9}, DD_OK, 125440, 32, 4, 980},
        {"class 15", {kCsdVersion1, 9, 1959, 6, 0x1F, 9}, DD_OK, 501760, 32, 8, 1960},
        {"class 17, 2 GB card", {kCsdVersion1, 10, 3839, 7, 0x1F, 10}, DD_OK, 3932160, 32, 16, 7680},
        {"class 18, 4 GB card", {kCsdVersion1, 11, 3839, 7, 0x1F, 11}, DD_OK, 7864320, 32, 16, 15360},
        {"class 19 has no geometry", {kCsdVersion1, 12, 3839, 7, 0x1F, 12}, DD_E_GEOMETRY, 0, 0, 0, 0},
        {"class 8 has no geometry", {kCsdVersion1, 8, 100, 0, 0x1F, 8}, DD_E_GEOMETRY, 0, 0, 0, 0},
        // The capacity counts read blocks; a larger write block must not enlarge the card.
        {"write block larger than read block", {kCsdVersion1, 9, 3839, 7, 0x1F, 10}, DD_OK, 1966080, 32, 16, 3840},
        {"write block smaller than read block", {kCsdVersion1, 10, 3839, 7, 0x1F, 9}, DD_OK, 3932160, 32, 16, 7680},
        // A high-capacity register has another layout; it is refused rather than misread.
        {"version 2 register", {scsi::kCsdVersion2, 9, 7579, 0, 0x7F, 9}, DD_E_GEOMETRY, 0, 0, 0, 0},
        {"reserved register version", {3, 9, 3839, 7, 0x1F, 9}, DD_E_GEOMETRY, 0, 0, 0, 0},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.what);
        CardGeometry g;
        // A wrong result code ends the whole test, so g is never compared after a decode that went
        // wrong.
        ASSERT_EQ(quayside::DecodeCardGeometry(scsi::EncodeCsd(c.csd), g), c.result);
        if (c.result != DD_OK)
            continue;
        EXPECT_EQ(g.sectors, c.sectors);
        EXPECT_EQ(g.sectorsPerTrack, c.sectorsPerTrack);
        EXPECT_EQ(g.heads, c.heads);
        EXPECT_EQ(g.cylinders, c.cylinders);
        // These three are the register's own fields, with the block length still an exponent.
        EXPECT_EQ(g.readBlockLength, c.csd.readBlLen);
        EXPECT_EQ(g.cSize, c.csd.cSize);
        EXPECT_EQ(g.cSizeMult, c.csd.cSizeMult);
    }
}

TEST(DecodeCardGeometry, EraseSectorCountsWriteBlocks)
{
    // The erase unit is (sectorSize + 1) write blocks, expressed in sectors of 512 bytes. 0x1F
    // with exponent 10 gives 32 * 1024 / 512 = 64. A single block of 256 bytes is less than a
    // sector and comes out as 0.
    const struct {
        uint8_t sectorSize;
        uint8_t writeBlLen;
        DWORD eraseSectors;
    } cases[] = {{0x1F, 9, 32}, {0x7F, 9, 128}, {0x1F, 10, 64}, {0, 9, 1}, {0, 8, 0}};
    for (const auto& c : cases) {
        CardGeometry g;
        ASSERT_EQ(quayside::DecodeCardGeometry(scsi::EncodeCsd({scsi::kCsdVersion1, 9, 3839, 7, c.sectorSize,
                                                                c.writeBlLen}), g), DD_OK);
        EXPECT_EQ(g.eraseSectors, c.eraseSectors) << int(c.sectorSize) << "/" << int(c.writeBlLen);
    }
}

}  // namespace
