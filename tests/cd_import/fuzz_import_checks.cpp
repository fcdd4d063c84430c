// The MP3 and WAVE import checks over arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/cd/import_check/mp3_check.h"
#include "app/cd/import_check/wave_check.h"

// Runs the MP3 check once per mode and then the WAVE check over the same bytes; only crashes and
// sanitizer reports count, the results are dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> bytes(data, data + size);
    for (const auto mode : {cd_import::Mp3Mode::kMpeg1Only, cd_import::Mp3Mode::kMpeg1AndMpeg2}) {
        // Each mode gets its own stream, so both start at the first byte.
        FILE* file = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
        if (file == nullptr)
            continue;
        int code = 0;
        ConvertFileInfo info;
        cd_import::CheckMp3Stream(file, mode, &code, &info);
        fclose(file);
    }
    // FOURCC_MEM makes mmioOpenA read from `bytes` instead of a file, so the vector has to live
    // until mmioClose.
    MMIOINFO memory{};
    memory.fccIOProc = FOURCC_MEM;
    memory.pchBuffer = bytes.data();
    memory.cchBuffer = static_cast<LONG>(bytes.size());
    HMMIO mmio = mmioOpenA(nullptr, &memory, MMIO_READ);
    if (mmio != nullptr) {
        int code = 0;
        ConvertFileInfo info;
        cd_import::CheckWaveReader(mmio, &code, &info);
        mmioClose(mmio, 0);
    }
    return 0;
}
