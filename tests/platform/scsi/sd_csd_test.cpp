/*
 * Checks the code for the SD card's CSD register against fixed numbers. Fields are encoded to 16
 * bytes and decoded again, turned into a sector count, and derived from a sector count in the
 * other direction. The last byte of the register carries a CRC-7, which is first checked by itself
 * on two known commands.
 */
#include "platform/scsi/sd_csd.h"

#include <gtest/gtest.h>

namespace {

using scsi::CsdFields;

TEST(Crc7, MatchesTheKnownCommandChecksums)
{
    const uint8_t cmd0[] = {0x40, 0, 0, 0, 0};        // GO_IDLE_STATE, sent with CRC byte 0x95
    const uint8_t cmd8[] = {0x48, 0, 0, 0x01, 0xAA};  // SEND_IF_COND, sent with CRC byte 0x87
    // Crc7 yields the bare seven bits, while the byte on the wire has them shifted left with an
    // end bit of 1: 0x95 >> 1 is 0x4A.
    EXPECT_EQ(scsi::Crc7(cmd0), 0x95 >> 1);
    EXPECT_EQ(scsi::Crc7(cmd8), 0x87 >> 1);
}

TEST(Csd, FieldsSurviveEncodeAndDecode)
{
    const CsdFields cases[] = {
        {scsi::kCsdVersion1, 9, 3839, 7, 0x1F, 9},
        {scsi::kCsdVersion1, 10, 4095, 7, 0x7F, 10},
        {scsi::kCsdVersion1, 9, 0, 0, 0, 11},
        {scsi::kCsdVersion2, 9, 0x3FFFFF, 0, 0x7F, 9},
    };
    for (const CsdFields& in : cases) {
        scsi::CsdRegister reg = scsi::EncodeCsd(in);
        CsdFields out = scsi::DecodeCsd(reg);
        EXPECT_EQ(out.structure, in.structure);
        EXPECT_EQ(out.readBlLen, in.readBlLen);
        EXPECT_EQ(out.cSize, in.cSize);
        // Only version 1 has a size multiplier, so version 2 decodes it as 0.
        EXPECT_EQ(out.cSizeMult, in.structure == scsi::kCsdVersion1 ? in.cSizeMult : 0);
        EXPECT_EQ(out.sectorSize, in.sectorSize);
        EXPECT_EQ(out.writeBlLen, in.writeBlLen);
        EXPECT_EQ(reg[15], uint8_t((scsi::Crc7(std::span(reg).first(15)) << 1) | 1));
    }
}

TEST(Csd, SectorCountCountsReadBlocks)
{
    // Version 1 counts (C_SIZE + 1) * 2^(multiplier + 2) blocks: 3840 * 512 = 1966080. Blocks of
    // 2^10 bytes count as two sectors each. Version 2 counts (C_SIZE + 1) * 1024, so 7580 * 1024 =
    // 7761920.
    EXPECT_EQ(scsi::CsdSectorCount({scsi::kCsdVersion1, 9, 3839, 7, 0, 9}), 1966080u);
    EXPECT_EQ(scsi::CsdSectorCount({scsi::kCsdVersion1, 9, 1000, 0, 0, 10}), 4004u);
    EXPECT_EQ(scsi::CsdSectorCount({scsi::kCsdVersion1, 10, 4095, 7, 0, 10}), 4194304u);
    EXPECT_EQ(scsi::CsdSectorCount({scsi::kCsdVersion2, 9, 7579, 0, 0, 9}), 7761920u);
}

TEST(Csd, DerivedDescriptionNeverExceedsTheImage)
{
    // Exact sizes are met exactly; others round down by less than one C_SIZE step.
    struct Case {
        uint64_t sectors;
        uint64_t expected;
    } cases[] = {
        {4004, 4004}, {16000, 16000}, {125440, 125440}, {250880, 250880}, {1966080, 1966080},
        {2048, 2048}, {4097, 4096}, {4194304, 4194304}, {5000000, 4999168},
    };
    // 5000000 sectors hold 4882 whole steps of 1024, which gives 4999168 and drops 832.
    for (const Case& c : cases) {
        CsdFields f = scsi::CsdFieldsForSectors(c.sectors);
        EXPECT_EQ(f.readBlLen, f.writeBlLen);
        EXPECT_EQ(scsi::CsdSectorCount(f), c.expected) << c.sectors;
    }
}

}  // namespace
