// The SD card's CSD register (16 bytes, byte 0 = bits 127..120): the fields that size a card, read
// from and written to the register's bit layout. The card access library decodes a reader's answer
// with it; the simulated reader builds its register with it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace scsi {

using CsdRegister = std::array<uint8_t, 16>;

// CSD_STRUCTURE values.
constexpr uint8_t kCsdVersion1 = 0;  // standard capacity: C_SIZE, C_SIZE_MULT and READ_BL_LEN
constexpr uint8_t kCsdVersion2 = 1;  // high capacity: 22-bit C_SIZE in 512 KB units

struct CsdFields {
    uint8_t structure = kCsdVersion1;
    uint8_t readBlLen = 9;     // READ_BL_LEN, log2 of the read block in bytes
    uint32_t cSize = 0;        // C_SIZE: 12 bits in version 1, 22 bits in version 2
    uint8_t cSizeMult = 0;     // C_SIZE_MULT (version 1 only)
    uint8_t sectorSize = 0;    // SECTOR_SIZE, erase sector in write blocks minus one
    uint8_t writeBlLen = 9;    // WRITE_BL_LEN
};

CsdFields DecodeCsd(const CsdRegister& csd);
// Builds a well-formed register (fixed timing fields, valid CRC7) around the given size fields.
CsdRegister EncodeCsd(const CsdFields& fields);

// User area in 512-byte sectors that a card with these fields holds.
uint64_t CsdSectorCount(const CsdFields& fields);

// The largest version-1 size description (READ_BL_LEN 9 to 11) that does not exceed `sectors`.
CsdFields CsdFieldsForSectors(uint64_t sectors);

// CRC7 (x^7 + x^3 + 1) of SD commands and registers; a CSD stores the CRC of its first 15 bytes in
// byte 15 bits 7..1.
uint8_t Crc7(std::span<const uint8_t> bytes);

}  // namespace scsi
