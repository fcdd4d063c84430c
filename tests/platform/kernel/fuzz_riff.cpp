// Walks every chunk of an input as a RIFF file, descending into RIFF and LIST chunks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mmio/mmio.h"

namespace {

// Recursion and looping are both bounded. A level handles up to 64 chunks, and a RIFF or LIST met
// at depth 8 is read as plain bytes instead of being entered.
void Walk(HMMIO mmio, const MMCKINFO* parent, int depth) {
    for (int i = 0; i < 64; ++i) {
        MMCKINFO chunk{};
        if (mmioDescend(mmio, &chunk, parent, 0) != 0) return;
        if ((chunk.ckid == FOURCC_RIFF || chunk.ckid == FOURCC_LIST) && depth < 8) {
            Walk(mmio, &chunk, depth + 1);
        } else {
            char buffer[64];
            mmioRead(mmio, buffer, sizeof buffer);
        }
        if (mmioAscend(mmio, &chunk, 0) != 0) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> bytes(data, data + size);
    MMIOINFO info{};
    info.fccIOProc = FOURCC_MEM;
    // The reader works on this vector's memory, so the vector has to outlive the mmioClose below.
    info.pchBuffer = bytes.data();
    info.cchBuffer = static_cast<LONG>(bytes.size());
    HMMIO mmio = mmioOpenA(nullptr, &info, MMIO_READ);
    if (mmio == nullptr) return 0;
    Walk(mmio, nullptr, 0);
    MMCKINFO data_chunk{};
    data_chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    // Offset 12 skips the RIFF id, size and form type, 4 bytes each, so the search starts at the
    // first inner chunk.
    mmioSeek(mmio, 12, SEEK_SET);
    mmioDescend(mmio, &data_chunk, nullptr, MMIO_FINDCHUNK);
    mmioClose(mmio, 0);
    return 0;
}
