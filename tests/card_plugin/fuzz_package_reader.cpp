// A package in memory through the transfer's package reader: description, block table, texts, audio
// attributes and block data of every track it lists, read and seen in place.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "card/plugin/package/package_reader.h"

using namespace cardplug;

// Opens one buffer twice, as a description and as the blocks tied to it, then looks up at most 64
// listed tracks by the ids the description itself gave. Each track's block data is gathered once
// by copying and once through views, and a difference between the two traps, which ends the run as
// a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs above 1 MiB (1,048,576 bytes) are skipped, so the casts of size to uint32_t below
    // lose nothing.
    if (size > (1u << 20))
        return 0;
    CarfPackage* description = nullptr;
    CarfPackage* blocks = nullptr;
    PKG_OpenDescriptionMemory(uint32_t(size), data, &description);
    PKG_OpenBlocksMemory(uint32_t(size), data, description, &blocks);
    PkgCounts counts;
    PKG_GetCounts(description, &counts);
    for (uint32_t i = 0; i < counts.trackIds && i < 64; ++i) {
        uint32_t length = 0;
        if (PKG_GetTrackIdLength(description, i, &length) != kPkgOk)
            continue;
        // The extra byte gives even an id of length 0 a buffer to point to.
        std::vector<char> id(length + 1);
        PKG_GetTrackId(description, i, id.data());
        PkgEntryId entry;
        if (PKG_FindTrackById(description, length, id.data(), &entry) != kPkgOk)
            continue;
        PkgTrackAudioInfo info;
        PKG_GetTrackAudioInfo(blocks, entry, &info);
        PkgTrackTextRequest request;
        char buffers[kPkgTextSlots][8];
        for (int s = 0; s < kPkgTextSlots; ++s)
            request.slots[s] = {buffers[s], sizeof buffers[s], 0};
        PKG_GetTrackTexts(blocks, entry, &request);
        std::vector<uint8_t> read, seen;
        if (PKG_OpenBlockData(blocks, entry) == kPkgOk) {
            uint8_t piece[512];
            uint32_t got = 0;
            while (PKG_ReadBlockData(blocks, entry, sizeof piece, piece, &got) == kPkgOk && got > 0)
                read.insert(read.end(), piece, piece + got);
            PKG_CloseBlockData(blocks);
        }
        // Seen where they lie, the same bytes.
        if (PKG_OpenBlockData(blocks, entry) == kPkgOk) {
            const uint8_t* view = nullptr;
            uint32_t got = 0;
            // Views ask for up to 700 bytes where the reads took up to 512, so pieces may split
            // differently and only the joined bytes are comparable.
            while (PKG_ViewBlockData(blocks, 700, &view, &got) == kPkgOk && got > 0)
                seen.insert(seen.end(), view, view + got);
            PKG_CloseBlockData(blocks);
            if (seen != read)
                __builtin_trap();
        }
    }
    PKG_CloseBlocks(blocks);
    PKG_CloseDescription(description);
    return 0;
}
