/*
 * Parses arbitrary bytes as a cue sheet and, when a layout comes out, queries its track ends and a
 * track lookup.
 */
#include "platform/cdrom/disc_layout.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // Three bytes give a count of up to 16777215; the rest is the sheet.
    uint32_t sectors = uint32_t(data[0]) << 16 | uint32_t(data[1]) << 8 | data[2];
    cdrom::DiscLayout layout;
    std::string file, error;
    if (cdrom::ParseCueSheet(std::string(reinterpret_cast<const char*>(data + 3), size - 3), sectors, &layout, &file,
                             &error)) {
        for (size_t i = 0; i < layout.tracks.size(); ++i)
            (void)layout.TrackEnd(i);
        (void)layout.TrackAt(layout.leadOut / 2);
    }
    return 0;
}
