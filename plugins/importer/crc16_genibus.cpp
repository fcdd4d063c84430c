/*
 * Computes a 16-bit checksum one byte at a time through a 256-entry table, which is a constexpr
 * constant and so costs nothing at run time.
 */
#include "plugins/importer/crc16_genibus.h"

#include <array>

namespace importer {
namespace {

constexpr std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        table[i] = static_cast<uint16_t>(crc);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

uint16_t Crc16Genibus(const uint8_t* bytes, size_t count)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i)
        crc = static_cast<uint16_t>(kTable[(bytes[i] ^ (crc >> 8)) & 0xFF] ^ (crc << 8));
    // With count 0 the loop is skipped and the result is 0xFFFF ^ 0xFFFF = 0.
    return static_cast<uint16_t>(crc ^ 0xFFFF);
}

}  // namespace importer
