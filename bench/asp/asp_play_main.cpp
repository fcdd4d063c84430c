// asp-play [--sim OUT.wav] FILE: plays a content file (.sdi), an ADTS stream or an MP3 file through the
// stream processor's player operations, to the sound card or, with --sim, to the simulated device on the
// layer's clock, writing what the device played to OUT.wav.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/asp/harness_sink.h"
#include "core/util/references.h"
#include "platform/wave/wave.h"
#include "platform/win32.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/wav_io.h"

namespace {

using Source = test_support::ContentAudio;

// Returns at most count bytes from the start of the file. A shorter file gives a shorter vector
// and one that cannot be opened an empty one, so callers must check the size before indexing.
std::vector<uint8_t> Head(const std::string& path, size_t count)
{
    std::vector<uint8_t> bytes(count);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return {};
    bytes.resize(std::fread(bytes.data(), 1, count, file));
    std::fclose(file);
    return bytes;
}

// An MP3 file: the frames after any ID3v2 tag, with the format of the first frame header.
bool FromMp3(const std::string& path, test_support::MapPackageRegistry& registry, Source& source)
{
    // The tag and the first frame header must both lie within these 65536 bytes; with a longer tag
    // the search below does not run and the file is refused.
    const std::vector<uint8_t> head = Head(path, 1 << 16);
    size_t at = 0;
    // The tag size is stored with 7 bits in each byte and leaves out the 10-byte tag header: size
    // bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the search starts at 267.
    if (head.size() >= 10 && std::memcmp(head.data(), "ID3", 3) == 0)
        at = 10 + ((head[6] & 0x7F) << 21 | (head[7] & 0x7F) << 14 | (head[8] & 0x7F) << 7 | (head[9] & 0x7F));
    // Looks for 11 set bits, the MPEG audio sync. The bound keeps all four header bytes readable
    // for the fields taken below.
    while (at + 4 <= head.size() && !(head[at] == 0xFF && (head[at + 1] & 0xE0) == 0xE0))
        ++at;
    if (at + 4 > head.size())
        return false;
    static constexpr int32_t kRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};
    // This bit picks the row of the table and the next field the column: for header bytes FF FB 90
    // they are 1 and 0, which gives 44100 Hz.
    const int mpeg1 = (head[at + 1] >> 3) & 1;
    const int rateIndex = (head[at + 2] >> 2) & 3;
    // Value 3 is reserved in the header and would index past the end of a row.
    if (rateIndex == 3)
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    uint8_t packageId[32] = {}, blockId[32] = {};
    // The ids only have to be the same in the registry and in the URL built from them. The player
    // asks the sink's registry for that URL's package and so gets this file's path and the range
    // from the first frame to the end.
    packageId[31] = 1;
    blockId[31] = 1;
    registry.AddPackage(packageId, 32, path.c_str(), 0);
    registry.AddEntry(packageId, 32, blockId, 32, static_cast<uint32_t>(at), static_cast<uint32_t>(size - at));
    zov::BuildPackUrl32(source.label, packageId, blockId);
    source.ordinal = 10;
    source.formatSet = true;
    source.rate = kRates[mpeg1][rateIndex];
    // Channel mode 3 is mono; the other three modes all carry two channels.
    source.channels = (head[at + 3] >> 6) == 3 ? 1 : 2;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string simulatedOut;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--sim") == 0) {
        simulatedOut = argv[arg + 1];
        arg += 2;
    }
    if (arg + 1 != argc) {
        std::fprintf(stderr, "usage: asp-play [--sim OUT.wav] FILE\n");
        return 2;
    }
    const std::string path = argv[arg];
    auto* sink = new asp_harness::HarnessSink();
    // This extra reference keeps the sink alive past the player's Release, as its flags are read
    // after that.
    sink->AddRef();
    Source source;
    const std::vector<uint8_t> head = Head(path, 4);
    bool known = true;
    if (head.size() == 4 && std::memcmp(head.data(), "CARF", 4) == 0)
        known = test_support::RegisterContentAudio(path, sink->registry, source);
    else if (head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xF6) == 0xF0)
        source.ordinal = 1;  // ADTS: the player probes its header
    else
        known = FromMp3(path, sink->registry, source);
    if (!known) {
        std::fprintf(stderr, "asp-play: %s holds no audio this player knows\n", path.c_str());
        return 1;
    }

    // The manual clock and the simulated device are put in place before the player exists, so that
    // it never meets the real ones.
    if (!simulatedOut.empty()) {
        platform::clock::UseManualClock();
        platform::wave::UseSimulatedWaveOut();
    }
    HMODULE module = LoadLibraryA("OV004.dll");
    auto factory = module ? reinterpret_cast<HRESULT (*)(IAspOperation**)>(
                                GetProcAddress(module, MAKEINTRESOURCEA(source.ordinal)))
                          : nullptr;
    IAspOperation* player = nullptr;
    if (factory == nullptr || factory(&player) != S_OK) {
        std::fprintf(stderr, "asp-play: the stream processor cannot be loaded\n");
        return 1;
    }
    // Content and MP3 files are named by the package URL in label, which is resolved through the
    // sink's registry. An ADTS file has no label and is passed by its path.
    player->Init(source.label.empty() ? path.c_str() : source.label.c_str(), sink, 0);
    if (source.formatSet)
        player->SetFormat(source.rate, source.bits, source.channels, source.bitRate, 0);
    const HRESULT played = player->Play("", 0, 0, -1, -1);
    if (played != S_OK) {
        std::fprintf(stderr, "asp-play: Play answered 0x%08X\n", static_cast<unsigned>(played));
        player->Release();
        return 1;
    }
    while (!sink->finished) {
        if (simulatedOut.empty()) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            platform::test::PumpUntilIdle();
        } else {
            // Nothing else moves the manual clock, so without the advance at the end of each turn
            // the simulated device would stand still and the loop would not end. Outstanding
            // callbacks and messages are dealt with first, so the player can refill before more
            // time passes.
            platform::wave::test::WaitForCallbacks();
            platform::test::PumpUntilIdle();
            platform::test::AdvanceClock(20);
        }
    }
    player->Stop();
    player->Release();
    int status = sink->abnormal || sink->errors ? 1 : 0;
    if (status != 0)
        std::fprintf(stderr, "asp-play: %s did not play to its end%s\n", path.c_str(),
                     simulatedOut.empty() ? "" : "; nothing was written");
    // The WAV file is made only after a run that ended normally and without stream errors, so a
    // partial recording is not left behind.
    if (!simulatedOut.empty() && status == 0) {
        const std::vector<uint8_t> played = platform::wave::test::TakePlayedBytes();
        const WAVEFORMATEX format = platform::wave::test::LastOpenedFormat();
        testsupport::WavData wav;
        wav.sampleRate = format.nSamplesPerSec;
        wav.channels = format.nChannels;
        // The device's bytes are taken as 16-bit samples, two bytes each, with the rate and
        // channel count the player last opened the device with.
        wav.samples.resize(played.size() / 2);
        std::memcpy(wav.samples.data(), played.data(), wav.samples.size() * 2);
        std::string error;
        if (!testsupport::WriteWav(simulatedOut, wav, &error)) {
            std::fprintf(stderr, "asp-play: %s\n", error.c_str());
            status = 1;
        }
    }
    FreeLibrary(module);
    return status;
}
