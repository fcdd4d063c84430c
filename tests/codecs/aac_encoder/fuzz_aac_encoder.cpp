// Fuzz target: arbitrary PCM through every setting the encoder accepts, looking for reads or
// writes outside the encoder's tables and buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codecs/aac/encoder/aac_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const int kRates[] = {32000, 44100, 48000};
    static const int kBitRates[] = {16000, 48000, 64000, 96000, 128000, 192000, 320000, 576000};
    const int channels = (data[0] & 1) + 1;
    const int sampleRate = kRates[(data[0] >> 1) % 3];
    const int bitRate = kBitRates[data[1] % 8];
    const int flags = data[2] & 3;
    if (!AacEncoderStart(flags, bitRate, sampleRate, channels))
        return 0;
    data += 3;
    size -= 3;
    const uint32_t blockBytes = static_cast<uint32_t>(channels) * 2048;
    // Up to four blocks; the input repeats with a gain that grows per block, to reach loud levels.
    const size_t blocks = std::min<size_t>(4, size / 64 + 1);
    AspFrameListBuffer in(static_cast<uint32_t>(blocks), blockBytes), out(static_cast<uint32_t>(blocks), 4096);
    for (size_t b = 0; b < blocks; ++b) {
        for (uint32_t i = 0; i < blockBytes; ++i)
            in[static_cast<uint32_t>(b)].data[i] = static_cast<uint8_t>(data[(b * blockBytes + i) % size] * (b + 1));
        in[static_cast<uint32_t>(b)].length = blockBytes;
    }
    in->count = static_cast<uint32_t>(blocks);
    out->capacity = static_cast<uint32_t>(blocks);
    AacEncodeFrames(in.get(), out.get());
    return 0;
}
