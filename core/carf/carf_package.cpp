/*
 * Builds a package's structure in stages, each using what the one before filled in: file size and
 * header, block table, data ranges, then attribute areas. The first refusal ends the chain and
 * leaves the earlier stages' results in the output. Block data is fetched separately, one block at
 * a time.
 */
#include "core/carf/carf_package.h"

namespace carf {

// The pointer refers into the package's own vector, so it is valid only while that vector is
// neither changed nor destroyed.
const Block* Package::FindFirst(BlockType type) const
{
    for (const Block& block : blocks) {
        if (block.header.type == static_cast<uint16_t>(type))
            return &block;
    }
    return nullptr;
}

const Block* Package::FindAudio() const
{
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        if (it->header.type == static_cast<uint16_t>(BlockType::kAudio))
            return &*it;
    }
    return nullptr;
}

namespace {

CarfResult ReadHeaderOf(Source& source, Package& out)
{
    out.fileSize = source.Size();
    uint8_t bytes[kHeaderSize];
    if (out.fileSize < kHeaderSize)
        return kCarfTooShort;
    if (!source.ReadAt(0, bytes, sizeof bytes))
        return kCarfReadFailed;
    return DecodeHeader(bytes, sizeof bytes, out.header);
}

CarfResult ReadBlockHeaders(Source& source, Package& out)
{
    const uint64_t count = out.header.blockCount;
    // Checked before the resize so that the count cannot ask for more headers than the file holds.
    // Two blocks need 64 + 2 * 64 = 192 bytes.
    if (!RangeWithin(kHeaderSize, kBlockHeaderSize * count, out.fileSize))
        return kCarfBlockTableOutside;
    out.blocks.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
        uint8_t bytes[kBlockHeaderSize];
        if (!source.ReadAt(BlockHeaderOffset(i), bytes, sizeof bytes))
            return kCarfReadFailed;
        DecodeBlockHeader(bytes, out.blocks[i].header);
    }
    return kCarfOk;
}

// No data is read here; a bad range refuses the package at once instead of when the block is
// fetched. An offset past the end is refused even for a length of 0.
CarfResult CheckDataRanges(const Package& package)
{
    for (const Block& block : package.blocks) {
        if (!RangeWithin(block.header.dataOffset, block.header.dataLength, package.fileSize))
            return kCarfDataOutside;
    }
    return kCarfOk;
}

CarfResult ReadAttributeAreas(Source& source, Package& out)
{
    for (Block& block : out.blocks) {
        const BlockHeader& h = block.header;
        // Without attributes the offset has no meaning and is not checked.
        if (h.attributeLength == 0)
            continue;
        if (!RangeWithin(h.attributeOffset, h.attributeLength, out.fileSize))
            return kCarfAttributesOutside;
        // The range check above bounds this allocation by the file size.
        block.attributeBytes.resize(h.attributeLength);
        if (!source.ReadAt(h.attributeOffset, block.attributeBytes.data(), h.attributeLength))
            return kCarfReadFailed;
        const CarfResult result = ReadAttributes(block.attributeBytes.data(), h.attributeLength, block.attributes);
        if (result != kCarfOk)
            return result;
    }
    return kCarfOk;
}

}  // namespace

CarfResult ReadPackage(Source& source, Package& out)
{
    out = Package{};
    CarfResult result = ReadHeaderOf(source, out);
    if (result == kCarfOk)
        result = ReadBlockHeaders(source, out);
    if (result == kCarfOk)
        result = CheckDataRanges(out);
    if (result == kCarfOk)
        result = ReadAttributeAreas(source, out);
    return result;
}

CarfResult ReadBlockData(Source& source, const Block& block, std::vector<uint8_t>& out)
{
    out.clear();
    // Checked again because the block arrives separately from the source it is read from. A
    // failure here leaves the output empty; after a failed read its contents must not be used.
    if (!RangeWithin(block.header.dataOffset, block.header.dataLength, source.Size()))
        return kCarfDataOutside;
    out.resize(block.header.dataLength);
    if (!source.ReadAt(block.header.dataOffset, out.data(), out.size()))
        return kCarfReadFailed;
    return kCarfOk;
}

}  // namespace carf
