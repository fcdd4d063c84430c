// Harness: encodes a 16-bit WAV file into an ADTS file through the encoder's frame-list entry,
// reading and writing as it goes and appending the two silent blocks that flush the encoder's delay.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/aac/encoder/aac_encoder.h"
#include "output_file.h"
#include "tests/support/wav_stream.h"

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
    testsupport::WavFileReader wav;
    std::string error;
    if (!wav.Open(files[0], &error)) {
        std::fprintf(stderr, "aac-encode: %s\n", error.c_str());
        return 1;
    }
    if (!AacEncoderStart(flags, bitRate, static_cast<int32_t>(wav.SampleRate()), wav.Channels())) {
        std::fprintf(stderr, "aac-encode: settings refused\n");
        return 1;
    }
    OutputFile output;
    if (!output.Open(files[1], &error)) {
        std::fprintf(stderr, "aac-encode: %s\n", error.c_str());
        return 1;
    }
    std::FILE* out = output.get();
    // Blocks of 1024 sample frames are read as they are needed; the last one is padded with silence
    // and two silent blocks follow it.
    const uint32_t blockBytes = wav.Channels() * 2048u;
    constexpr uint32_t kSlots = 64;
    AspFrameListBuffer in(kSlots, blockBytes), outList(kSlots, 4096);
    int rc = 0;
    int flushBlocks = 2;
    while (flushBlocks > 0 && rc == 0) {
        uint32_t count = 0;
        for (; count < kSlots && flushBlocks > 0; ++count) {
            AspFrameEntry& e = in[count];
            const size_t got = wav.Read(e.data, blockBytes);
            std::memset(e.data + got, 0, blockBytes - got);
            e.length = blockBytes;
            if (got == 0)
                --flushBlocks;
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
    if (rc != 0)
        return rc;
    if (wav.Cut()) {
        std::fprintf(stderr, "aac-encode: %s is cut: it ends before the end of its data chunk\n", files[0].c_str());
        return 1;
    }
    if (!output.Commit(&error)) {
        std::fprintf(stderr, "aac-encode: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
