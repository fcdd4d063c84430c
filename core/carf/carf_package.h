// Reading a whole package's structure: the header, every block header and every block's attribute
// records. Data stays in the source; ReadBlockData fetches it. Every offset and length from the file is
// checked against the file's size in 64-bit arithmetic before anything is read from it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/carf/carf_attributes.h"
#include "core/carf/carf_header.h"
#include "core/carf/carf_source.h"

namespace carf {

struct Block {
    BlockHeader header;
    Attributes attributes;
    std::vector<uint8_t> attributeBytes;  // the raw area; AttributeRecord offsets point into it
};

struct Package {
    Header header;
    uint64_t fileSize = 0;
    std::vector<Block> blocks;

    // The first block of the type, or null.
    const Block* FindFirst(BlockType type) const;
    // The audio block: the last block header of type 0, or null.
    const Block* FindAudio() const;
};

CarfResult ReadPackage(Source& source, Package& out);

// The block's data bytes; the block came from a package read from the same source.
CarfResult ReadBlockData(Source& source, const Block& block, std::vector<uint8_t>& out);

}  // namespace carf
