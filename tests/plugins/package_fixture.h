// Packages laid out byte by byte for the importer's tests: blocks with their ids, types, attribute
// records and data, in the container's layout.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "big_endian.h"
#include "core/carf/carf_format.h"
#include "core/carf/carf_header.h"

namespace plugins_test {

// Builds a whole package in memory from a list of blocks. Attribute records are joined into one
// byte run per block, BuildPackage places each block's attributes and data behind the header table
// and notes their positions, and the headers are encoded last. The result can be handed to a
// reader as bytes or saved with WriteFile.
struct FixtureBlock {
    uint16_t type = 0;
    uint8_t idByte = 0;  // the block id is 31 zero bytes and this one
    std::vector<uint8_t> attributes;
    std::vector<uint8_t> data;
};

inline void AppendRecord(std::vector<uint8_t>& out, uint16_t tag, const std::vector<uint8_t>& body)
{
    // Kept as an index, since the resize may move the vector's storage.
    const size_t at = out.size();
    out.resize(at + 4);
    be::Store16(out.data() + at, tag);
    // The length counts the record's own 4 bytes of tag and length: a 3-byte body is stored as 7.
    // A body may have at most 65531 bytes to fit the 16-bit field.
    be::Store16(out.data() + at + 2, static_cast<uint16_t>(body.size() + 4));
    out.insert(out.end(), body.begin(), body.end());
}

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Records keep the order of the list, and repeated tags are kept as separate records.
inline std::vector<uint8_t> Attributes(std::initializer_list<std::pair<uint16_t, std::vector<uint8_t>>> records)
{
    std::vector<uint8_t> out;
    for (const auto& [tag, body] : records)
        AppendRecord(out, tag, body);
    return out;
}

inline std::vector<uint8_t> BuildPackage(uint8_t packageIdByte, const std::vector<FixtureBlock>& blocks)
{
    carf::Header header;
    header.packageId[31] = packageIdByte;
    header.blockCount = static_cast<uint16_t>(blocks.size());
    // Room for the header and the whole block table is taken first, so out.size() below is already
    // the position in the finished file.
    std::vector<uint8_t> out(carf::kHeaderSize + carf::kBlockHeaderSize * blocks.size());
    std::vector<carf::BlockHeader> headers(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        carf::BlockHeader& h = headers[i];
        h.blockId[31] = blocks[i].idByte;
        h.type = blocks[i].type;
        // A block without attributes keeps the header's default offset and length. The data offset
        // is set even for empty data, and then equals the place where the next bytes go.
        if (!blocks[i].attributes.empty()) {
            h.attributeOffset = static_cast<uint32_t>(out.size());
            h.attributeLength = static_cast<uint32_t>(blocks[i].attributes.size());
            out.insert(out.end(), blocks[i].attributes.begin(), blocks[i].attributes.end());
        }
        h.dataOffset = static_cast<uint32_t>(out.size());
        h.dataLength = static_cast<uint32_t>(blocks[i].data.size());
        out.insert(out.end(), blocks[i].data.begin(), blocks[i].data.end());
    }
    // The length is known only now, and the vector no longer grows, so pointers into it hold
    // during encoding.
    header.fileLength = static_cast<uint32_t>(out.size());
    carf::EncodeHeader(header, out.data());
    for (size_t i = 0; i < blocks.size(); ++i)
        carf::EncodeBlockHeader(headers[i], out.data() + carf::BlockHeaderOffset(i));
    return out;
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so another
// process can read the file once this returns.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The audio format record body: codec, format byte (quantisation high nibble, channels low), rate index,
// kbit/s.
inline std::vector<uint8_t> Format(uint8_t codec, uint8_t formatByte, uint8_t rateIndex, uint8_t kbps)
{
    // Four bytes, so AppendRecord gives this record a length of 8.
    return {codec, formatByte, rateIndex, kbps};
}

}  // namespace plugins_test
