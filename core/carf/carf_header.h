// The file header and the block headers, encoded and decoded field by field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/carf/carf_format.h"
#include "core/carf/carf_result.h"

namespace carf {

struct Header {
    uint8_t formatByte = kFormatByte;
    uint16_t headerLength = kHeaderSize;
    uint8_t packageId[kIdSize] = {};
    uint32_t fileLength = 0;
    uint16_t blockCount = 0;
    uint16_t blockHeaderLength = kTitlePackageBlockHeaderLength;
};

struct BlockHeader {
    uint8_t blockId[kIdSize] = {};
    uint16_t type = 0;  // BlockType; other values pass through unchanged
    uint8_t flags = 0;
    uint32_t dataOffset = 0;
    uint32_t dataLength = 0;
    uint32_t attributeOffset = 0;
    uint32_t attributeLength = 0;
};

void EncodeHeader(const Header& header, uint8_t out[kHeaderSize]);
// Refuses only a short buffer and a wrong magic: readers judge no other header field.
CarfResult DecodeHeader(const uint8_t* bytes, size_t size, Header& out);

void EncodeBlockHeader(const BlockHeader& block, uint8_t out[kBlockHeaderSize]);
void DecodeBlockHeader(const uint8_t in[kBlockHeaderSize], BlockHeader& out);

// True when [offset, offset + length) lies within a file of `fileSize` bytes, worked out in 64 bits.
constexpr bool RangeWithin(uint64_t offset, uint64_t length, uint64_t fileSize)
{
    return offset <= fileSize && length <= fileSize - offset;
}

}  // namespace carf
