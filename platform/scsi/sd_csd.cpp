/*
 * Converts between the packed 16-byte CSD register and its size fields, and between those fields
 * and sector counts. DecodeCsd and EncodeCsd use the same bit positions, so a layout change must
 * be made in both. The simulated reader chains CsdFieldsForSectors into EncodeCsd to describe an
 * image of a given size.
 */
#include "platform/scsi/sd_csd.h"

namespace scsi {

CsdFields DecodeCsd(const CsdRegister& b)
{
    CsdFields f;
    f.structure = b[0] >> 6;
    f.readBlLen = b[5] & 0x0F;
    if (f.structure == kCsdVersion2) {
        f.cSize = (uint32_t(b[7] & 0x3F) << 16) | (uint32_t(b[8]) << 8) | b[9];
    } else {
        // The 12 bits straddle three bytes: two from byte 6, eight from byte 7 and the top two of
        // byte 8. Bytes 03 FF C0 give the maximum, 4095.
        f.cSize = (uint32_t(b[6] & 3) << 10) | (uint32_t(b[7]) << 2) | (b[8] >> 6);
        f.cSizeMult = uint8_t(((b[9] & 3) << 1) | (b[10] >> 7));
    }
    f.sectorSize = uint8_t(((b[10] & 0x3F) << 1) | (b[11] >> 7));
    f.writeBlLen = uint8_t(((b[12] & 3) << 2) | (b[13] >> 6));
    return f;
}

uint8_t Crc7(std::span<const uint8_t> bytes)
{
    uint8_t crc = 0;
    for (uint8_t byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            uint8_t in = (byte >> bit) & 1;
            uint8_t top = (crc >> 6) & 1;
            crc = uint8_t((crc << 1) & 0x7F);
            // Bits enter from the highest down; when the bit shifted out differs from the incoming
            // one, the polynomial's low terms (x^3 + 1 = 0x09) are folded in.
            if (in ^ top)
                crc ^= 0x09;
        }
    }
    return crc;
}

CsdRegister EncodeCsd(const CsdFields& f)
{
    CsdRegister b{};
    b[0] = uint8_t(f.structure << 6);
    b[1] = 0x26;   // TAAC
    b[2] = 0x00;   // NSAC
    b[3] = 0x32;   // TRAN_SPEED, 25 MHz
    b[4] = 0x5B;   // CCC bits 11..4
    b[5] = uint8_t(0x50 | (f.readBlLen & 0x0F));
    if (f.structure == kCsdVersion2) {
        b[7] = uint8_t((f.cSize >> 16) & 0x3F);
        b[8] = uint8_t(f.cSize >> 8);
        b[9] = uint8_t(f.cSize);
    } else {
        b[6] = uint8_t((f.cSize >> 10) & 3);
        b[7] = uint8_t(f.cSize >> 2);
        b[8] = uint8_t((f.cSize & 3) << 6);
        b[9] = uint8_t((f.cSizeMult >> 1) & 3);
    }
    b[10] = uint8_t(((f.cSizeMult & 1) << 7) | 0x40 | ((f.sectorSize >> 1) & 0x3F));  // ERASE_BLK_EN set
    b[11] = uint8_t((f.sectorSize & 1) << 7);
    b[12] = uint8_t(0x08 | ((f.writeBlLen >> 2) & 3));   // R2W_FACTOR 2
    b[13] = uint8_t((f.writeBlLen & 3) << 6);
    // Must come last, as the checksum covers the 15 bytes before it. It sits in the upper seven
    // bits, with the end bit set below it.
    b[15] = uint8_t((Crc7(std::span(b).first(15)) << 1) | 1);
    return b;
}

uint64_t CsdSectorCount(const CsdFields& f)
{
    if (f.structure == kCsdVersion2)
        return (uint64_t(f.cSize) + 1) * 1024;
    // (C_SIZE + 1) * 2^(C_SIZE_MULT + 2) blocks of 2^READ_BL_LEN bytes.
    uint64_t bytes = (uint64_t(f.cSize) + 1) << (f.cSizeMult + 2 + f.readBlLen);
    return bytes / 512;
}

CsdFields CsdFieldsForSectors(uint64_t sectors)
{
    CsdFields best;
    best.cSize = 0;
    uint64_t bestCount = 0;
    for (uint8_t readBlLen = 9; readBlLen <= 11; ++readBlLen) {
        for (uint8_t mult = 0; mult <= 7; ++mult) {
            uint64_t unit = uint64_t(1) << (mult + 2 + readBlLen - 9);   // sectors per C_SIZE step
            uint64_t n = sectors / unit;
            if (n == 0)
                continue;
            // C_SIZE has 12 bits and stores the count minus one, so 4096 steps is the most it can
            // express.
            if (n > 4096)
                n = 4096;
            uint64_t count = n * unit;
            // The strict comparison keeps the first of equal fits, hence the smallest block
            // length. For 1,000,000 sectors the winner is block length 9 and multiplier 6: a step
            // of 256 sectors, 3906 steps, C_SIZE 3905, 999,936 sectors.
            if (count > bestCount) {
                bestCount = count;
                best.readBlLen = readBlLen;
                best.writeBlLen = readBlLen;
                best.cSizeMult = mult;
                best.cSize = uint32_t(n - 1);
            }
        }
    }
    best.sectorSize = 0x1F;
    return best;
}

}  // namespace scsi
