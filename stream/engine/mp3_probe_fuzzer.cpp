// Fuzz target: the MP3 probe and frame count over arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "stream/engine/mp3_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::tmpfile();
    if (!file)
        return 0;
    if (size > 0)  // an empty input may come without a buffer
        std::fwrite(data, 1, size, file);
    std::fseek(file, 0, SEEK_SET);
    int length = static_cast<int>(size);
    Mp3ProbeResult probe;
    if (ProbeMp3File(file, &length, &probe))
        CountMp3Frames(file, probe.version, probe.layer, probe.sampleRate);
    std::fclose(file);
    return 0;
}
