// The user folder settings are the desktop's file: whatever its bytes, reading the music folder from it
// ends, and what it gives is a path from the root.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/shell/known_folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto music = platform::shell::MusicFolderFromUserDirs(text, "/home/me");
    if (music && (music->empty() || (*music)[0] != '/'))
        std::abort();
    return 0;
}
