// CRC-16/GENIBUS: polynomial 0x1021 most significant bit first, initial value 0xFFFF, no reflection,
// final value complemented.
#pragma once

#include <cstddef>
#include <cstdint>

namespace importer {

uint16_t Crc16Genibus(const uint8_t* bytes, size_t count);

}  // namespace importer
