// Resource packs and the bitmaps and icons inside them come from library files on disk.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gdi/gdi.h"
#include "platform/input/input.h"
#include "platform/resources/resource_pack.h"
#include "platform/resources/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view blob(reinterpret_cast<const char*>(data), size);
    if (auto entries = platform::resources::ParsePack(blob)) {
        // Icons (one picture, or PNGs one after another) load through the program's pack; numbered ones
        // only, as each name would stay in the icon table.
        platform::resources::RegisterProgramPack(blob);
        for (const auto& entry : *entries)
            if (entry.type == 3 && !entry.named && entry.id > 0 && entry.id <= 0xFFFF)
                LoadIconA(nullptr, MAKEINTRESOURCEA(entry.id));
        platform::resources::RegisterProgramPack({});
        for (const auto& entry : *entries) {
            if (entry.type != 2)
                continue;
            HBITMAP bitmap = platform::resources::BitmapFromDib(entry.data);
            if (!bitmap)
                bitmap = platform::resources::BitmapFromPng(entry.data);
            if (bitmap)
                DeleteObject(bitmap);
        }
    }
    if (HBITMAP bitmap = platform::resources::BitmapFromDib(blob))
        DeleteObject(bitmap);
    return 0;
}
