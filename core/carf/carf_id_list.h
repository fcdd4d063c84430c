// The id list block: BE16 0, BE16 extra length L, BE16 id count c, BE16 0, c ids of 32 bytes, L bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/carf/carf_format.h"
#include "core/carf/carf_result.h"

namespace carf {

constexpr size_t kIdListHeaderSize = 8;

struct IdList {
    std::vector<std::array<uint8_t, kIdSize>> ids;
    std::vector<uint8_t> extra;
};

// False when the list does not fit its 16-bit counts.
bool EncodeIdList(const IdList& list, std::vector<uint8_t>& out);
// Refuses data shorter than the counts say; bytes after the extra bytes are ignored.
CarfResult DecodeIdList(const uint8_t* data, size_t size, IdList& out);

}  // namespace carf
