// The WAVE probe of a file import over arbitrary bytes read as a RIFF file in memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/library/wave_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> bytes(data, data + size);
    MMIOINFO info = {};
    info.fccIOProc = FOURCC_MEM;
    info.pchBuffer = bytes.data();
    info.cchBuffer = static_cast<LONG>(bytes.size());
    HMMIO file = mmioOpenA(nullptr, &info, MMIO_READ);
    if (file == nullptr)
        return 0;
    zov::WaveDataChunk chunk;
    if (zov::ProbeWave(file, &chunk) && chunk.offset > size)
        __builtin_trap();  // a data chunk found must start inside the bytes read
    mmioClose(file, 0);
    return 0;
}
