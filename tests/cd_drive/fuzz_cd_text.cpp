/*
 * Hands arbitrary bytes to the CD-TEXT pack parser as one buffer.
 */
#include "app/cd/drive/cd_drive_manager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<CDDBTrackText> texts;
    ParseCdTextPacks(data, size, &texts);
    return 0;
}
