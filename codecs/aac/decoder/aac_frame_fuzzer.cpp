// Feeds arbitrary bytes to the frame decoder: the first byte picks the configuration, the rest
// is split into frames at 0xFF 0xF1 boundaries so that whole-stream state is exercised too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/aac/decoder/aac_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const uint32_t kRates[] = {48000, 44100, 32000, 24000, 22050, 16000, 48000, 44100};
    const uint8_t config = data[0];
    codecs::aac::AacDecoder decoder;
    decoder.Init(kRates[config & 7], (config & 0x40) ? 8 : 16, (config & 0x08) ? 1 : 2 + ((config >> 4) & 3));
    std::vector<uint8_t> pcm(codecs::aac::AacDecoder::kMaxFramePcmBytes);
    size_t start = 1;
    while (start < size) {
        size_t end = start + 1;
        while (end + 1 < size && !(data[end] == 0xFF && (data[end + 1] & 0xF6) == 0xF0))
            ++end;
        if (end + 1 >= size)
            end = size;
        uint32_t written = 0;
        decoder.DecodeFrame(data + start, static_cast<uint32_t>(end - start), pcm.data(), static_cast<uint32_t>(pcm.size()),
                            &written);
        if (written > pcm.size())
            __builtin_trap();
        start = end;
    }
    return 0;
}
