// aac-decode IN.aac OUT.wav: decodes an ADTS file through the decoder's entry points into a
// 16-bit WAV file, reading and writing as it goes. Exit status 1 with a one-line reason on any
// failure.
#include <cstdio>
#include <string>

#include "adts_file.h"
#include "codecs/aac/decoder/aac_decoder_api.h"
#include "tests/support/wav_stream.h"

namespace {

int Fail(const std::string& reason)
{
    std::fprintf(stderr, "aac-decode: %s\n", reason.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: aac-decode IN.aac OUT.wav\n");
        return 2;
    }
    aacbench::AdtsReader reader;
    std::string error;
    if (!reader.Open(argv[1], &error))
        return Fail(error);
    const aacbench::AdtsHeader& first = reader.First();
    if (first.channels < 1 || first.channels > 2)
        return Fail("unsupported channel configuration " + std::to_string(first.channels));
    AacLibInit();
    if (!AacDecoderInit(first.sampleRate, 16, first.channels))
        return Fail("unsupported sampling rate " + std::to_string(first.sampleRate));
    testsupport::WavFileWriter wav;
    if (!wav.Open(argv[2], first.sampleRate, static_cast<uint16_t>(first.channels), &error))
        return Fail(error);

    // Sixteen frames per call, as the decoding unit hands them over.
    constexpr uint32_t kBatch = 16;
    AspFrameListBuffer in(kBatch, 8192);
    AspFrameListBuffer out(kBatch, 4096);
    size_t decoded = 0;
    for (bool end = false; !end;) {
        uint32_t count = 0;
        while (count < kBatch) {
            const int got = reader.Next(in[count].data, in[count].capacity, &in[count].length, &error);
            if (got < 0)
                return Fail(error);
            if (got == 0) {
                end = true;
                break;
            }
            in[count].flags = kAspFrameWholeFrame;
            ++count;
        }
        if (count == 0)
            break;
        in->count = count;
        const int result = AacDecodeFrames(in.get(), out.get());
        if (result != 0)
            return Fail("frames from " + std::to_string(decoded) + " failed (result " + std::to_string(result) + ")");
        for (uint32_t i = 0; i < out->count; ++i)
            wav.Write(out[i].data, out[i].length);
        decoded += count;
    }
    AacDecoderEnd();
    if (!wav.Finish(&error))
        return Fail(error);
    return 0;
}
