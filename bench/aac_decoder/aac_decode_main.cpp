// aac-decode IN.aac OUT.wav: decodes an ADTS file through the decoder's entry points into a
// 16-bit WAV file. Exit status 1 with a one-line reason on any failure.
#include <cstdio>
#include <string>
#include <vector>

#include "adts_file.h"
#include "codecs/aac/decoder/aac_decoder_api.h"
#include "tests/support/wav_io.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: aac-decode IN.aac OUT.wav\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = testsupport::ReadFileBytes(argv[1]);
    aacbench::AdtsStream stream;
    std::string error;
    if (!aacbench::SplitAdts(bytes, &stream, &error)) {
        std::fprintf(stderr, "aac-decode: %s\n", error.c_str());
        return 1;
    }
    if (stream.channels < 1 || stream.channels > 2) {
        std::fprintf(stderr, "aac-decode: unsupported channel configuration %u\n", stream.channels);
        return 1;
    }
    AacLibInit();
    if (!AacDecoderInit(stream.sampleRate, 16, stream.channels)) {
        std::fprintf(stderr, "aac-decode: unsupported sampling rate %u\n", stream.sampleRate);
        return 1;
    }
    testsupport::WavData wav;
    wav.sampleRate = stream.sampleRate;
    wav.channels = static_cast<uint16_t>(stream.channels);

    // One frame per call, as the units hand over one list at a time.
    AspFrameListBuffer in(1, 8192);
    AspFrameListBuffer out(1, 4096);
    for (size_t i = 0; i < stream.frames.size(); ++i) {
        const std::vector<uint8_t>& frame = stream.frames[i];
        if (frame.size() > in[0].capacity) {
            std::fprintf(stderr, "aac-decode: frame %zu too large\n", i);
            return 1;
        }
        std::copy(frame.begin(), frame.end(), in[0].data);
        in[0].length = static_cast<uint32_t>(frame.size());
        in->count = 1;
        const int result = AacDecodeFrames(in.get(), out.get());
        if (result != 0) {
            std::fprintf(stderr, "aac-decode: frame %zu failed (result %d)\n", i, result);
            return 1;
        }
        const uint8_t* pcm = out[0].data;
        for (uint32_t b = 0; b + 1 < out[0].length; b += 2)
            wav.samples.push_back(static_cast<int16_t>(pcm[b] | (pcm[b + 1] << 8)));
    }
    AacDecoderEnd();
    if (!testsupport::WriteWav(argv[2], wav, &error)) {
        std::fprintf(stderr, "aac-decode: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
