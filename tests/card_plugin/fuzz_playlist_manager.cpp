// Fuzz target: SD_AUDIO.PLM as read from a card.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "card/plugin/sdaudio/playlist_manager_file.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"

// Lays the input over a playlist manager image and traps if the check accepts one whose computed
// file size exceeds the image.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sdaudio;
    std::vector<uint8_t> image(kPlmImageSize);
    InitNewPlaylistManager(image.data());
    const size_t n = size < kPlmImageSize ? size : kPlmImageSize;
    if (n != 0)
        std::memcpy(image.data(), data, n);
    // Everything behind the input becomes zero; a full-size input leaves 0 bytes to clear.
    std::memset(image.data() + n, 0, kPlmImageSize - n);
    if (CheckPlaylistManager(image.data(), n) == kSdOk && PlaylistManagerFileSize(image.data()) > kPlmImageSize)
        __builtin_trap();
    return 0;
}
