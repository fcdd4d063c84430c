// asp-convert IN OUT.aac: converts an MP3 or a WAV file to an ADTS stream through the stream processor's
// conversion operations, and prints the operation's answers.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/asp/harness_sink.h"
#include "core/library/wave_probe.h"
#include "output_file.h"
#include "platform/win32.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: asp-convert IN OUT.aac\n");
        return 2;
    }
    zov::WaveDataChunk wave;
    // The probe alone decides the path, not the file name: whatever it does not accept goes to the
    // MP3 converter. The fields of wave are used only when it succeeded.
    const bool isWave = zov::ProbeWaveFile(argv[1], &wave);
    FILE* input = std::fopen(argv[1], "rb");
    if (input == nullptr) {
        std::fprintf(stderr, "asp-convert: cannot read %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    std::fseek(input, 0, SEEK_END);
    const long inputSize = std::ftell(input);
    // An empty file gives 0 and a failed ftell gives -1; both end here, before the output is
    // opened.
    if (inputSize <= 0) {
        std::fprintf(stderr, "asp-convert: %s holds no audio (it is empty or a folder)\n", argv[1]);
        return 1;
    }
    OutputFile outputFile;
    std::string error;
    if (!outputFile.Open(argv[2], &error)) {
        std::fprintf(stderr, "asp-convert: %s\n", error.c_str());
        return 1;
    }
    FILE* output = outputFile.get();
    // The converter reads from the current position, so a WAV file must stand at its first sample,
    // past the chunk headers, and an MP3 file at its beginning.
    std::fseek(input, isWave ? static_cast<long>(wave.offset) : 0, SEEK_SET);

    HMODULE module = LoadLibraryA("OV004.dll");
    const int ordinal = isWave ? 9 : 3;  // the WAV or the MP3 converter
    auto factory = module ? reinterpret_cast<HRESULT (*)(IAspOperation**)>(
                                GetProcAddress(module, MAKEINTRESOURCEA(ordinal)))
                          : nullptr;
    IAspOperation* converter = nullptr;
    if (factory == nullptr || factory(&converter) != S_OK) {
        std::fprintf(stderr, "asp-convert: the stream processor cannot be loaded\n");
        return 1;
    }
    // The harness holds a reference of its own, since the sink's flags are still read after the
    // converter has been released.
    auto* sink = new asp_harness::HarnessSink();
    sink->AddRef();
    converter->Init(isWave ? "WAVE Ripping file" : "MP3 Ripping file", sink, 0);
    const int32_t bitRate = 128000;
    // For a WAV file the size is that of the data chunk and the rate comes from the probe; for MP3
    // the size is the whole file and the rate is passed as 0.
    const HRESULT started =
        isWave ? converter->Convert(output, input, static_cast<int32_t>(wave.size),
                                    static_cast<int32_t>(wave.sampleRate), 1, &bitRate)
               : converter->Convert(output, input, static_cast<int32_t>(inputSize), 0, 1, &bitRate);
    if (started != S_OK) {
        std::fprintf(stderr, "asp-convert: the converter does not take %s as %s (0x%08X)\n", argv[1],
                     isWave ? "16-bit PCM WAVE" : "an MP3 stream", static_cast<unsigned>(started));
        return 1;
    }
    // OnNotify of the sink sets finished. The wait ends at a message or after 100 ms, so the flag
    // is looked at again even when no message comes.
    while (!sink->finished) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        platform::test::PumpUntilIdle();
    }
    int32_t rate = 0, rateOut = 0, channels = 0, frames = 0, variable = 0;
    // The format and length have to be asked for before Release, after which the pointer may no
    // longer be used; the module is freed last because the converter's code lies in it.
    converter->GetFormat(&rate, &rateOut, &channels, nullptr, nullptr, nullptr);
    converter->GetOutputLength(&frames, &variable);
    converter->Stop();
    converter->Release();
    std::fclose(input);
    FreeLibrary(module);
    // A reported stream error counts as failure even if the run ended normally. Returning before
    // Commit is what leaves the output unwritten.
    if (sink->abnormal || sink->errors) {
        std::fprintf(stderr, "asp-convert: the conversion of %s stopped before its end; nothing was written\n", argv[1]);
        return 1;
    }
    if (!outputFile.Commit(&error)) {
        std::fprintf(stderr, "asp-convert: %s\n", error.c_str());
        return 1;
    }
    std::printf("rate=%d bitrate=%d channels=%d frames=%d vbr=%d\n", rate, rateOut, channels, frames, variable);
    return 0;
}
