/*
 * Packs ids and extra bytes behind a header of two 16-bit counts, and unpacks them after checking
 * those counts against the data size.
 */
#include "core/carf/carf_id_list.h"

#include <algorithm>

#include "big_endian.h"

namespace carf {

bool EncodeIdList(const IdList& list, std::vector<uint8_t>& out)
{
    // Checked before anything is written, so a refused list leaves the output unchanged.
    if (list.ids.size() > 0xFFFF || list.extra.size() > 0xFFFF)
        return false;
    uint8_t head[kIdListHeaderSize] = {};
    be::Store16(head + 2, static_cast<uint16_t>(list.extra.size()));
    be::Store16(head + 4, static_cast<uint16_t>(list.ids.size()));
    out.assign(head, head + sizeof head);
    for (const auto& id : list.ids)
        out.insert(out.end(), id.begin(), id.end());
    out.insert(out.end(), list.extra.begin(), list.extra.end());
    return true;
}

CarfResult DecodeIdList(const uint8_t* data, size_t size, IdList& out)
{
    out = IdList{};
    if (size < kIdListHeaderSize)
        return kCarfDataOutside;
    const size_t extraLength = be::Load16(data + 2);
    const size_t count = be::Load16(data + 4);
    // Three ids end at 8 + 3 * 32 = 104. The largest count, 65535, gives 2097128, which cannot
    // overflow a 32-bit size_t.
    const size_t idsEnd = kIdListHeaderSize + count * kIdSize;
    // The first test keeps the subtraction in the second from wrapping.
    if (idsEnd > size || extraLength > size - idsEnd)
        return kCarfDataOutside;
    out.ids.resize(count);
    for (size_t i = 0; i < count; ++i)
        std::copy_n(data + kIdListHeaderSize + i * kIdSize, kIdSize, out.ids[i].begin());
    out.extra.assign(data + idsEnd, data + idsEnd + extraLength);
    return kCarfOk;
}

}  // namespace carf
