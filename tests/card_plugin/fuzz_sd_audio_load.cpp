// Fuzz target: the whole load of a card's management files, then a save and a second load. Input:
// three files, each a 4-byte big-endian length and its bytes (SD_AUDIO.PLM, SD_AUDIO.TKM, POB000.POM),
// and the rest as POB001.SP1.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "big_endian.h"
#include "card/plugin/sdaudio/sd_audio_info.h"
#include "tests/card_plugin/memory_card_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sdaudio;
    MemoryCardFiles files;
    const char* names[] = {"A:\\SD_AUDIO\\SD_AUDIO.PLM", "A:\\SD_AUDIO\\SD_AUDIO.TKM", "A:\\SD_AUDIO\\POB000.POM"};
    size_t at = 0;
    for (const char* name : names) {
        if (size - at < 4)
            break;
        const uint64_t length = be::Load32(data + at);
        at += 4;
        if (length > size - at)
            break;
        files.Put(name, std::vector<uint8_t>(data + at, data + at + length));
        at += size_t(length);
    }
    files.Put("A:\\SD_AUDIO\\POB001.SP1", std::vector<uint8_t>(data + at, data + size));

    CSdAudioInfo* info = nullptr;
    if (SdAudioInfoCreate(1, {}, &info, &files) == kSdInfoOk && info != nullptr) {
        if (SdAudioInfoSave(info, 1) == kSdInfoOk) {
            CSdAudioInfo* again = nullptr;
            if (SdAudioInfoCreate(1, {}, &again, &files) != kSdInfoOk)
                __builtin_trap(); // what was saved must load
            SdAudioInfoFree(again);
        }
    }
    SdAudioInfoFree(info);
    return 0;
}
