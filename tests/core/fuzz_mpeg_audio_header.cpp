// MPEG audio streams: walks the frames of the input with the frame-header parser.
#include <cstddef>
#include <cstdint>

#include "core/util/mpeg_audio_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t p = 0;
    int32_t version = 0;
    while (p + 4 <= size) {
        int32_t length = 0;
        if (zov::ParseMpegAudioHeader(&version, data + p, &length) && length >= 4)
            p += static_cast<size_t>(length);
        else
            ++p;
    }
    return 0;
}
