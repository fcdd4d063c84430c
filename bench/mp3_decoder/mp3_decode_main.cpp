// mp3-decode IN.mp3 OUT.wav: decodes an MP3 file through the decoder's entry points into a 16-bit
// WAV file, for comparisons with the outside decoders. Exit status 1 with a one-line reason on any
// error.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/mp3_decoder/mp3_file.h"
#include "tests/support/wav_io.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mp3-decode IN.mp3 OUT.wav\n");
        return 2;
    }
    std::vector<uint8_t> bytes = testsupport::ReadFileBytes(argv[1]);
    if (bytes.empty()) {
        std::fprintf(stderr, "mp3-decode: cannot read %s\n", argv[1]);
        return 1;
    }
    mp3tools::Mp3File file;
    std::string error;
    testsupport::WavData wav;
    if (!mp3tools::SplitFrames(std::move(bytes), &file, &error) || !mp3tools::DecodeFile(file, &wav.samples, &error)) {
        std::fprintf(stderr, "mp3-decode: %s\n", error.c_str());
        return 1;
    }
    wav.sampleRate = static_cast<uint32_t>(file.sampleRate);
    wav.channels = static_cast<uint16_t>(file.channels);
    if (!testsupport::WriteWav(argv[2], wav, &error)) {
        std::fprintf(stderr, "mp3-decode: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
