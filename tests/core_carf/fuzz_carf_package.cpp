// Fuzz target: the container parser over arbitrary bytes, and every block's data through it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/carf/carf_id_list.h"
#include "core/carf/carf_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    carf::MemorySource source(data, size);
    carf::Package package;
    if (carf::ReadPackage(source, package) != carf::kCarfOk)
        return 0;
    std::vector<uint8_t> bytes;
    for (const carf::Block& block : package.blocks) {
        // ReadPackage has already accepted the block's range, so a read that fails here means the
        // two disagree, which counts as a finding.
        if (carf::ReadBlockData(source, block, bytes) != carf::kCarfOk)
            __builtin_trap();
        if (block.header.type == static_cast<uint16_t>(carf::BlockType::kIdList)) {
            carf::IdList list;
            // The result is ignored because arbitrary bytes may rightly be refused; only a crash
            // matters.
            carf::DecodeIdList(bytes.data(), bytes.size(), list);
        }
    }
    return 0;
}
