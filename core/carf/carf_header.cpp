/*
 * Copies the file header and block headers between structs and their 64-byte stored form. Each
 * field goes to a fixed offset through the big-endian helpers, so struct padding does not affect
 * the layout. An offset changed in an encoder must change in its decoder too.
 */
#include "core/carf/carf_header.h"

#include <cstring>

#include "big_endian.h"

namespace carf {

void EncodeHeader(const Header& header, uint8_t out[kHeaderSize])
{
    // Clearing first gives the bytes no field covers, here 5 and 48 to 63, a defined value of 0.
    std::memset(out, 0, kHeaderSize);
    std::memcpy(out, kMagic, sizeof kMagic);
    out[4] = header.formatByte;
    be::Store16(out + 6, header.headerLength);
    std::memcpy(out + 8, header.packageId, kIdSize);
    be::Store32(out + 40, header.fileLength);
    be::Store16(out + 44, header.blockCount);
    be::Store16(out + 46, header.blockHeaderLength);
}

CarfResult DecodeHeader(const uint8_t* bytes, size_t size, Header& out)
{
    // Size comes before the magic so that no byte past a short buffer is read; either refusal
    // leaves the output as it was.
    if (size < kHeaderSize)
        return kCarfTooShort;
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        return kCarfBadMagic;
    out.formatByte = bytes[4];
    out.headerLength = be::Load16(bytes + 6);
    std::memcpy(out.packageId, bytes + 8, kIdSize);
    out.fileLength = be::Load32(bytes + 40);
    out.blockCount = be::Load16(bytes + 44);
    out.blockHeaderLength = be::Load16(bytes + 46);
    return kCarfOk;
}

void EncodeBlockHeader(const BlockHeader& block, uint8_t out[kBlockHeaderSize])
{
    std::memset(out, 0, kBlockHeaderSize);
    std::memcpy(out, block.blockId, kIdSize);
    be::Store16(out + 32, block.type);
    // The type fills bytes 32 and 33; byte 34 stays 0 from the clearing above and is not read
    // back.
    out[35] = block.flags;
    be::Store32(out + 36, block.dataOffset);
    be::Store32(out + 40, block.dataLength);
    be::Store32(out + 44, block.attributeOffset);
    be::Store32(out + 48, block.attributeLength);
}

void DecodeBlockHeader(const uint8_t in[kBlockHeaderSize], BlockHeader& out)
{
    std::memcpy(out.blockId, in, kIdSize);
    out.type = be::Load16(in + 32);
    out.flags = in[35];
    out.dataOffset = be::Load32(in + 36);
    out.dataLength = be::Load32(in + 40);
    out.attributeOffset = be::Load32(in + 44);
    out.attributeLength = be::Load32(in + 48);
}

}  // namespace carf
