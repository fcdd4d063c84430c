// Runs the three effects over a 16-bit stereo WAV file, as the rate converter would, so that the result
// can be compared with other tools from the shell.
//
//   effects_harness in.wav out.wav [preset level filter [b0,b1,...,b9]]
// Defaults: preset 0, level 0, filter 0, every band at gain index 12. The file's rate sets the reverb's.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "codecs/effects/sound_effect_chain.h"
#include "tests/support/wav_io.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s in.wav out.wav [preset level filter [b0,...,b9]]\n", argv[0]);
        return 2;
    }
    int preset = argc > 3 ? std::atoi(argv[3]) : 0;
    int level = argc > 4 ? std::atoi(argv[4]) : 0;
    int filter = argc > 5 ? std::atoi(argv[5]) : 0;
    int bands[10] = {12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
    if (argc > 6) {
        std::istringstream list(argv[6]);
        std::string item;
        for (int k = 0; k < 10 && std::getline(list, item, ','); ++k)
            bands[k] = std::atoi(item.c_str());
    }

    testsupport::WavData wav;
    std::string error;
    if (!testsupport::ReadWav(argv[1], &wav, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (wav.channels != 2) {
        std::fprintf(stderr, "%s: the effects run on stereo audio only\n", argv[1]);
        return 1;
    }
    auto chain = std::make_unique<codecs::SoundEffectChain>();
    if (!chain->Configure(bands, preset, level, filter))
        std::fprintf(stderr, "some settings were out of range and were refused or clamped\n");
    chain->Reverb().SetSampleRate(static_cast<int>(wav.sampleRate));
    chain->SetEnabled(1);
    chain->ProcessBlock(wav.samples.data(), wav.samples.size() / 2);
    if (!testsupport::WriteWav(argv[2], wav, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
