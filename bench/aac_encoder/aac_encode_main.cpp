// Harness: encodes a 16-bit WAV file into an ADTS file through the encoder's frame-list entry,
// appending the two silent blocks that flush the encoder's delay.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/aac/encoder/aac_encoder.h"
#include "tests/support/wav_io.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: aac-encode [-b BITRATE] [--threshold] IN.wav OUT.aac\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int bitRate = 128000;
    int flags = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-b") && i + 1 < argc)
            bitRate = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--threshold"))
            flags |= 1;
        else if (argv[i][0] == '-')
            return Usage();
        else
            files.emplace_back(argv[i]);
    }
    if (files.size() != 2)
        return Usage();
    testsupport::WavData wav;
    std::string error;
    if (!testsupport::ReadWav(files[0], &wav, &error)) {
        std::fprintf(stderr, "aac-encode: %s\n", error.c_str());
        return 1;
    }
    if (!AacEncoderStart(flags, bitRate, static_cast<int32_t>(wav.sampleRate), wav.channels)) {
        std::fprintf(stderr, "aac-encode: settings refused\n");
        return 1;
    }
    std::FILE* out = std::fopen(files[1].c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "aac-encode: cannot write %s\n", files[1].c_str());
        return 1;
    }
    const uint32_t channels = wav.channels;
    const uint32_t blockBytes = channels * 2048;
    const size_t frames = wav.samples.size() / channels;
    const size_t blocks = (frames + 1023) / 1024 + 2;
    constexpr uint32_t kSlots = 64;
    AspFrameListBuffer in(kSlots, blockBytes), outList(kSlots, 4096);
    int rc = 0;
    for (size_t first = 0; first < blocks && rc == 0; first += kSlots) {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(kSlots, blocks - first));
        for (uint32_t k = 0; k < count; ++k) {
            AspFrameEntry& e = in[k];
            std::memset(e.data, 0, blockBytes);
            const size_t start = (first + k) * 1024 * channels;
            for (size_t s = 0; s < 1024 * channels && start + s < wav.samples.size(); ++s) {
                const uint16_t v = static_cast<uint16_t>(wav.samples[start + s]);
                e.data[2 * s] = static_cast<uint8_t>(v & 0xFF);
                e.data[2 * s + 1] = static_cast<uint8_t>(v >> 8);
            }
            e.length = blockBytes;
        }
        in->count = count;
        outList->capacity = kSlots;
        if (AacEncodeFrames(in.get(), outList.get()) != 0) {
            std::fprintf(stderr, "aac-encode: encoding failed\n");
            rc = 1;
        }
        for (uint32_t k = 0; k < outList->count; ++k)
            std::fwrite(outList[k].data, 1, outList[k].length, out);
    }
    std::fclose(out);
    return rc;
}
