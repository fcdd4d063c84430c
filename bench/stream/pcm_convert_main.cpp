// Converts the rate of a 16-bit PCM WAV file through the stream engine's chain (WAV reader -> rate
// converter -> file writer), or with --bare through the converter alone, block by block. Both read the
// input's data chunk from the file and write the output's PCM after a header filled in at the end, so
// that the two differ only in the chain.
//
//   pcm-convert [--bare] in.wav out.wav output-rate
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/mp3/mp3_resampler.h"
#include "little_endian.h"
#include "output_file.h"
#include "platform/win32.h"
#include "stream/engine/stream_graph.h"
#include "stream/units/file_writer.h"
#include "stream/units/pcm_freq_converter.h"
#include "stream/units/wave_reader.h"
#include "tests/support/row_graph.h"

namespace {

// WAV reader, converter, file writer.
constexpr GraphTemplateRow kConvertRows[] = {
    {kAspuWaveReader, {0}, {1}}, {kAspuPcmFreqConverter, {1}, {2}}, {kAspuFileWriter, {2}, {0}}, {0, {0}, {0}}};

HANDLE g_done = nullptr;
std::atomic<int> g_error{0};  // the engine's first error, from its threads
void OnStatus(int code, const void*, intptr_t)
{
    if (code == kAspuStatusFinished)
        SetEvent(g_done);
}
void OnError(int code, const char*, intptr_t)
{
    int none = 0;
    g_error.compare_exchange_strong(none, code);
    SetEvent(g_done);
}

struct Input {
    int channels = 0;
    int rate = 0;
    uint32_t dataSize = 0;
};

// Leaves the file at the first PCM byte of a 16-bit PCM WAV file.
bool OpenWav(FILE* file, Input* out)
{
    uint8_t riff[12];
    if (std::fread(riff, 1, 12, file) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    uint8_t chunk[8];
    while (std::fread(chunk, 1, 8, file) == 8) {
        const uint32_t size = le::Load32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            uint8_t fmt[16];
            if (std::fread(fmt, 1, 16, file) != 16 || le::Load16(fmt) != 1 || le::Load16(fmt + 14) != 16)
                return false;
            out->channels = le::Load16(fmt + 2);
            out->rate = static_cast<int>(le::Load32(fmt + 4));
            std::fseek(file, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            out->dataSize = size;
            return out->channels != 0;
        } else {
            std::fseek(file, static_cast<long>(size + (size & 1)), SEEK_CUR);
        }
    }
    return false;
}

void WriteHeader(FILE* file, int channels, int rate, uint32_t dataSize)
{
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    le::Store32(h + 4, 36 + dataSize);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    le::Store32(h + 16, 16);
    le::Store16(h + 20, 1);
    le::Store16(h + 22, static_cast<uint16_t>(channels));
    le::Store32(h + 24, static_cast<uint32_t>(rate));
    le::Store32(h + 28, static_cast<uint32_t>(rate * channels * 2));
    le::Store16(h + 32, static_cast<uint16_t>(channels * 2));
    le::Store16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    le::Store32(h + 40, dataSize);
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof(h), file);
}

// The converter's own loop without the engine. Its file reads and writes are as large as the chain's
// reader and writer make them, so that the two differ in the hand-offs alone, not in system calls. False
// when the input's data ends before the size its header gives; it stops at the first failed write.
bool ConvertBare(FILE* in, FILE* out, const Input& input, int outputRate)
{
    mp3::Mp3Resampler resampler;
    const int code = resampler.Create(input.rate, outputRate);
    const int channels = input.channels;
    const size_t blockBytes = 1024 * static_cast<size_t>(channels) * 2;
    std::vector<uint8_t> read(CAspuWaveReader::kBlockBytes);
    size_t readHeld = 0;
    size_t readAt = 0;
    std::vector<uint8_t> pending;
    pending.reserve(CAspuFileWriter::kCopyBytes + 3200 * 4);
    std::vector<int16_t> block(1024 * static_cast<size_t>(channels));
    std::vector<int16_t> converted16(3200 * static_cast<size_t>(channels));
    float split[2][1024];
    float converted[2][3200];
    uint32_t remaining = input.dataSize;
    for (;;) {
        // One block of 1024 frames, from as many file reads as it spans.
        size_t got = 0;
        while (got < blockBytes) {
            if (readAt == readHeld) {
                readHeld = remaining > 0 ? std::fread(read.data(), 1, std::min<size_t>(remaining, read.size()), in) : 0;
                readAt = 0;
                if (readHeld == 0)
                    break;
                remaining -= static_cast<uint32_t>(readHeld);
            }
            const size_t take = std::min(blockBytes - got, readHeld - readAt);
            std::memcpy(reinterpret_cast<uint8_t*>(block.data()) + got, read.data() + readAt, take);
            readAt += take;
            got += take;
        }
        if (got == 0)
            break;
        std::memset(reinterpret_cast<uint8_t*>(block.data()) + got, 0, blockBytes - got);
        for (int i = 0; i < 1024; ++i)
            for (int c = 0; c < channels; ++c)
                split[c][i] = block[static_cast<size_t>(i) * channels + c];
        int produced[2] = {0, 0};
        for (int c = 0; c < channels; ++c)
            resampler.Resample(split[c], converted[c], 3200, code, c, 1024, &produced[c]);
        for (int i = 0; i < produced[0]; ++i)
            for (int c = 0; c < channels; ++c)
                converted16[static_cast<size_t>(i) * channels + c] = CAspuPcmFreqConverter::ToPcm16(converted[c][i]);
        const auto* bytes = reinterpret_cast<const uint8_t*>(converted16.data());
        pending.insert(pending.end(), bytes, bytes + static_cast<size_t>(produced[0]) * channels * 2);
        if (pending.size() >= CAspuFileWriter::kCopyBytes) {
            if (std::ferror(out))
                break;
            std::fwrite(pending.data(), 1, pending.size(), out);
            pending.clear();
        }
    }
    std::fwrite(pending.data(), 1, pending.size(), out);
    return remaining == 0 || std::ferror(out) != 0;  // a failed write is the output's to report
}

bool ConvertChain(FILE* in, FILE* out, const Input& input, int outputRate)
{
    int channels = input.channels;
    int inputRate = input.rate;
    int dataSize = static_cast<int>(input.dataSize);
    int interval = 1000;
    const int ids[] = {33000, 33001, 33002, 16000, 16001, 16002, 7000};
    void* values[] = {in, &dataSize, &interval, &inputRate, &outputRate, &channels, out};
    g_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    test_support::RowGraph graph(kConvertRows);
    graph.SetStatusCallback(&OnStatus, 0);
    graph.SetErrCallback(&OnError, 0);
    graph.SetParam(7, ids, values);
    g_error = 0;
    bool ok = graph.Open() == 0 && graph.Start() == 0;
    if (ok)
        WaitForSingleObject(g_done, INFINITE);
    graph.End();
    graph.Close();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool bare = argc > 1 && std::strcmp(argv[1], "--bare") == 0;
    if (argc != (bare ? 5 : 4)) {
        std::fprintf(stderr, "usage: pcm-convert [--bare] in.wav out.wav output-rate\n");
        return 2;
    }
    const char* rateText = argv[bare ? 4 : 3];
    char* rest = nullptr;
    const long parsedRate = std::strtol(rateText, &rest, 10);
    if (rest == rateText || *rest != '\0' || parsedRate <= 0 || parsedRate > 1000000) {
        std::fprintf(stderr, "pcm-convert: the output rate \"%s\" is no rate in Hz\n", rateText);
        return 2;
    }
    const int outputRate = static_cast<int>(parsedRate);
    FILE* in = std::fopen(argv[bare ? 2 : 1], "rb");
    Input input;
    if (!in || !OpenWav(in, &input)) {
        std::fprintf(stderr, "pcm-convert: cannot read the input as 16-bit PCM WAVE\n");
        return 1;
    }
    if (CAspuPcmFreqConverter::ModeFor(input.rate, outputRate) < 0) {
        std::fprintf(stderr, "pcm-convert: the converter does not take %d Hz to %d Hz\n", input.rate, outputRate);
        return 1;
    }
    // A header that promises more data than the file holds would end in a cut output.
    const long dataStart = std::ftell(in);
    std::fseek(in, 0, SEEK_END);
    const long inputEnd = std::ftell(in);
    std::fseek(in, dataStart, SEEK_SET);
    if (inputEnd - dataStart < static_cast<long>(input.dataSize)) {
        std::fprintf(stderr, "pcm-convert: the input is cut: its data chunk holds %ld of %u bytes\n",
                     inputEnd - dataStart, input.dataSize);
        return 1;
    }
    OutputFile output;
    std::string error;
    if (!output.Open(argv[bare ? 3 : 2], &error)) {
        std::fprintf(stderr, "pcm-convert: %s\n", error.c_str());
        return 1;
    }
    FILE* out = output.get();
    WriteHeader(out, input.channels, outputRate, 0);
    if (bare) {
        if (!ConvertBare(in, out, input, outputRate)) {
            std::fprintf(stderr, "pcm-convert: the input's data could not be read whole\n");
            return 1;
        }
    } else if (!ConvertChain(in, out, input, outputRate)) {
        std::fprintf(stderr, "pcm-convert: the chain did not start\n");
        return 1;
    } else if (g_error != 0) {
        std::fprintf(stderr, "pcm-convert: the chain stopped with error %d; nothing was written\n", g_error.load());
        return 1;
    }
    std::fseek(out, 0, SEEK_END);
    const long size = std::ftell(out);
    WriteHeader(out, input.channels, outputRate, static_cast<uint32_t>(size - 44));
    std::fclose(in);
    if (!output.Commit(&error)) {
        std::fprintf(stderr, "pcm-convert: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
