// Fuzz target: a card's playlist manager file as the program checks and repairs it on arrival.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/windows/transfer/playlist_manager_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const unsigned checked = CheckPlaylistManagerImage(data, size);
    if (checked != kPlmFileSound && checked != kPlmDamaged)
        __builtin_trap();
    if (checked == kPlmFileSound && size > kPlmLargestFile)
        __builtin_trap();
    // The repairs see at most what a file may hold, as they read it from the card.
    const size_t read = size < kPlmLargestFile ? size : kPlmLargestFile;
    std::vector<uint8_t> file(data, data + read);
    if (FixupPlaylistManagerImage(file.data(), file.size()) == kPlmFileSound && checked == kPlmFileSound) {
        // A sound file's records keep their tags, numbers and counts through the fixup.
        if (CheckPlaylistManagerImage(file.data(), file.size()) != kPlmFileSound)
            __builtin_trap();
    }
    std::vector<uint8_t> image(kPlmLargestFile);
    size_t rebuiltSize = 0;
    if (RebuildPlaylistManagerImage(file.data(), file.size(), image.data(), &rebuiltSize) == kPlmFileSound) {
        // Whatever it was given, the rebuild makes a file that checks sound.
        if (rebuiltSize > kPlmLargestFile || CheckPlaylistManagerImage(image.data(), rebuiltSize) != kPlmFileSound)
            __builtin_trap();
    }
    return 0;
}
