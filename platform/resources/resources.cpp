/*
 * Answers the Win32 resource calls from the packs of the program and its loaded modules.
 * FindResourceA, LoadStringA and LoadBitmapA all go through Find, which works under g_lock and
 * parses a pack when it is first needed. A resource handle is a pointer to a cached Entry, and its
 * data points straight into the pack, so neither is allocated for the caller. Bitmap data is then
 * decoded as PNG or DIB, judged by its first bytes.
 */
#include "platform/resources/resources.h"

#include <dlfcn.h>
#include "platform/gdi/png_functions.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/errors.h"
#include "platform/resources/resource_pack.h"

using namespace platform;
using namespace platform::resources;

namespace {

struct Source {
    // Compared with the current pack address to tell whether the parsed entries still belong to
    // it.
    const void* identity = nullptr;  // the pack's bytes
    std::vector<Entry> entries;
};

// Guards the program pack and both caches. Find takes it before calling SourceOf and
// ProgramPackSource, which must not lock it again because std::mutex is not recursive.
std::mutex g_lock;
// Only a view is kept, so the registered bytes must stay in place while lookups can reach them.
std::string_view g_programPack;
std::map<HMODULE, std::unique_ptr<Source>>& Cache()
{
    // Allocated once and never destroyed, so a lookup made while static objects are being torn
    // down still finds a live map.
    static auto* cache = new std::map<HMODULE, std::unique_ptr<Source>>;
    return *cache;
}
std::unique_ptr<Source>& ProgramSource()
{
    static auto* source = new std::unique_ptr<Source>;
    return *source;
}

// The pack of a module, parsed once; null for a module without a (well-formed) pack.
const Source* SourceOf(HMODULE module)
{
    using PackFunction = const PlatformResourcePack* (*)();
    // The string must match the function name that ORVELLA_RESOURCE_PACK exports.
    void* symbol = dlsym(loader::NativeHandle(module), "orvella_resources");
    if (!symbol)
        return nullptr;
    const PlatformResourcePack* pack = reinterpret_cast<PackFunction>(symbol)();
    if (!pack)
        return nullptr;
    auto& slot = Cache()[module];
    // A module handle can be reused after an unload, so the pack address must match too. A pack
    // that failed to parse stays cached with no entries and is not parsed again on each lookup.
    if (slot && slot->identity == pack->data)
        return slot->entries.empty() ? nullptr : slot.get();
    slot = std::make_unique<Source>();
    slot->identity = pack->data;
    if (auto entries = ParsePack(std::string_view(reinterpret_cast<const char*>(pack->data), pack->size)))
        slot->entries = std::move(*entries);
    return slot->entries.empty() ? nullptr : slot.get();
}

const Source* ProgramPackSource()
{
    auto& slot = ProgramSource();
    if (g_programPack.empty())
        return nullptr;
    // Registering a pack at another address replaces the parsed source, which ends the life of
    // entries handed out from the old one.
    if (!slot || slot->identity != g_programPack.data()) {
        slot = std::make_unique<Source>();
        slot->identity = g_programPack.data();
        if (auto entries = ParsePack(g_programPack))
            slot->entries = std::move(*entries);
    }
    return slot.get();
}

bool Matches(const Entry& entry, uint16_t type, LPCSTR name)
{
    if (entry.type != type)
        return false;
    // This test must come first: a small integer passed as a name is not an address, and reading
    // name[0] would crash.
    if (IS_INTRESOURCE(name))
        return !entry.named && entry.id == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name));
    if (name[0] == '#')  // "#123" names the id 123
        return !entry.named && entry.id == static_cast<uint32_t>(std::strtoul(name + 1, nullptr, 10));
    if (!entry.named || entry.name.size() != std::strlen(name))
        return false;
    // The stored name is already upper case, so only the asked name is folded: "logo" finds LOGO.
    for (size_t i = 0; i < entry.name.size(); ++i)
        if (entry.name[i] != std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

const Entry* FindIn(const Source* source, uint16_t type, LPCSTR name)
{
    if (!source)
        return nullptr;
    // With duplicate entries the first one in the pack wins.
    for (const Entry& entry : source->entries)
        if (Matches(entry, type, name))
            return &entry;
    return nullptr;
}

// The asked module, then the program, then every loaded module in load order. Modules no longer
// loaded leave the cache first, so no entry points into unmapped memory.
const Entry* Find(HMODULE module, uint16_t type, LPCSTR name)
{
    if (!name)
        return nullptr;
    const std::vector<HMODULE> loaded = loader::LoadedModules();
    std::lock_guard<std::mutex> guard(g_lock);
    for (auto it = Cache().begin(); it != Cache().end();) {
        // erase returns the next iterator; advancing an erased one would be undefined.
        if (std::find(loaded.begin(), loaded.end(), it->first) == loaded.end())
            it = Cache().erase(it);
        else
            ++it;
    }
    // An unknown or null module is never passed to dlsym; the search then starts with the program
    // pack.
    const bool moduleLoaded = module && std::find(loaded.begin(), loaded.end(), module) != loaded.end();
    if (moduleLoaded)
        if (const Entry* e = FindIn(SourceOf(module), type, name))
            return e;
    if (const Entry* e = FindIn(ProgramPackSource(), type, name))
        return e;
    for (HMODULE m : loaded)
        if (const Entry* e = FindIn(SourceOf(m), type, name))
            return e;
    return nullptr;
}

uint16_t TypeOf(LPCSTR type)
{
    // A type given as text becomes 0, so it can match only entries stored with type 0.
    return IS_INTRESOURCE(type) ? static_cast<uint16_t>(reinterpret_cast<uintptr_t>(type)) : 0;
}

// Does no bounds check: the caller must make sure that four bytes exist from at onwards.
uint32_t Le32(std::string_view d, size_t at)
{
    return static_cast<unsigned char>(d[at]) | (static_cast<unsigned char>(d[at + 1]) << 8) |
           (static_cast<unsigned char>(d[at + 2]) << 16) | (static_cast<uint32_t>(static_cast<unsigned char>(d[at + 3])) << 24);
}

uint16_t Le16(std::string_view d, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) | (static_cast<unsigned char>(d[at + 1]) << 8));
}

}  // namespace

namespace platform::resources {

void RegisterProgramPack(std::string_view blob)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_programPack = blob;
}

// Expects a DIB without a file header, uncompressed, at 24 or 32 bits with no palette. Anything
// else gives null, as does a size beyond 8192 either way.
HBITMAP BitmapFromDib(std::string_view dib)
{
    if (dib.size() < 40)
        return nullptr;
    const uint32_t headerSize = Le32(dib, 0);
    const int32_t width = static_cast<int32_t>(Le32(dib, 4));
    const int32_t rawHeight = static_cast<int32_t>(Le32(dib, 8));
    const uint16_t bits = Le16(dib, 14);
    const uint32_t compression = Le32(dib, 16);
    // The height is range-checked before it is negated below, so the lowest int32_t, which has no
    // positive counterpart, never gets that far.
    if (headerSize < 40 || headerSize > dib.size() || width <= 0 || width > 8192 || rawHeight == 0 ||
        rawHeight < -8192 || rawHeight > 8192 || (bits != 24 && bits != 32) || compression != 0)
        return nullptr;
    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) &
    // ~3 gives 16.
    const uint64_t stride = (static_cast<uint64_t>(width) * bits / 8 + 3) & ~uint64_t(3);
    // The sum is made in 64 bits, so it cannot wrap and let a short blob through to the copy loop.
    if (headerSize + stride * static_cast<uint64_t>(height) > dib.size())
        return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
    gdi::Bitmap* pixels = gdi::PixelsOf(bitmap);
    if (!pixels)
        return nullptr;
    const size_t bytesPerPixel = bits / 8;
    for (int y = 0; y < height; ++y) {
        // A positive height means the bottom row is stored first: with height 10, output row 0 is
        // read from stored row 9.
        const int row = rawHeight < 0 ? y : height - 1 - y;
        const size_t at = headerSize + static_cast<size_t>(stride) * static_cast<size_t>(row);
        uint32_t* out = pixels->Row(y);
        for (int x = 0; x < width; ++x) {
            const size_t p = at + static_cast<size_t>(x) * bytesPerPixel;
            // The bytes are stored blue, green, red and become 0x00RRGGBB. The fourth byte of a
            // 32-bit pixel is dropped.
            out[x] = static_cast<unsigned char>(dib[p]) | (static_cast<unsigned char>(dib[p + 1]) << 8) |
                     (static_cast<uint32_t>(static_cast<unsigned char>(dib[p + 2])) << 16);
        }
    }
    return bitmap;
}

HBITMAP BitmapFromPng(std::string_view png)
{
    // The PNG library is loaded on demand, so this check has to precede the first png_ call.
    if (!lazy::Available(ORVELLA_PNG_SONAME))
        return nullptr;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return nullptr;
    // Blue first in memory reads as 0xAARRGGBB on a little-endian machine, the same colour order
    // that BitmapFromDib produces.
    image.format = PNG_FORMAT_BGRA;
    if (image.width == 0 || image.height == 0 || image.width > 8192 || image.height > 8192) {
        png_image_free(&image);
        return nullptr;
    }
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, static_cast<int>(image.width), static_cast<int>(image.height));
    gdi::Bitmap* pixels = gdi::PixelsOf(bitmap);
    // A row stride of 0 tells libpng that rows are packed without gaps, so Bits() must be one
    // top-down block of width times height pixels.
    if (!pixels || !png_image_finish_read(&image, nullptr, pixels->Bits(), 0, nullptr)) {
        png_image_free(&image);
        DeleteObject(bitmap);
        return nullptr;
    }
    // Alpha is cleared without blending: 0x80FF0000 becomes 0x00FF0000, full red.
    for (int y = 0; y < pixels->Height(); ++y)
        for (int x = 0; x < pixels->Width(); ++x)
            pixels->Row(y)[x] &= 0xFFFFFF;
    return bitmap;
}

// Writes the form that BitmapFromDib reads: a 40-byte header, then 32-bit pixels, whose rows need
// no padding.
std::string MakeDib(int width, int height, const uint32_t* pixels)
{
    std::string out(40, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(width));
    // The negative height marks the rows as top-down, so the pixels can be written in the order
    // given.
    put32(8, static_cast<uint32_t>(-height));
    out[12] = 1;
    out[14] = 32;
    put32(20, static_cast<uint32_t>(width * height * 4));
    out.reserve(40 + static_cast<size_t>(width) * height * 4);
    // Each pixel goes out as blue, green, red and a zero byte, whatever its top byte held.
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<char>(k == 3 ? 0 : (pixels[i] >> (8 * k)) & 0xFF));
    return out;
}

}  // namespace platform::resources

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    const Entry* entry = Find(module, TypeOf(type), name);
    if (!entry)
        return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HRSRC(nullptr));
    return reinterpret_cast<HRSRC>(const_cast<Entry*>(entry));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource)
        return nullptr;
    // This points into the pack itself. The const is cast away only to fit the handle type, so
    // callers must not write through it.
    return const_cast<char*>(reinterpret_cast<const Entry*>(resource)->data.data());
}

LPVOID LockResource(HGLOBAL data)
{
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource ? static_cast<DWORD>(reinterpret_cast<const Entry*>(resource)->data.size()) : 0;
}

BOOL FreeResource(HGLOBAL)
{
    // In the Win32 contract FALSE means success here, and there is nothing to free because no copy
    // was made.
    return FALSE;
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    // Each text is an entry of its own under type 6, looked up directly by its id.
    const Entry* entry = Find(module, 6, MAKEINTRESOURCEA(id));
    if (!entry)
        return 0;
    // One byte is kept for the terminator: with size 5, "Settings" is cut to "Sett" and 4 is
    // returned.
    const size_t count = std::min(entry->data.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, entry->data.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name)
{
    const Entry* entry = Find(module, 2, name);
    if (!entry)
        return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND, HBITMAP(nullptr));
    return entry->data.substr(0, 4) == "\x89PNG" ? BitmapFromPng(entry->data) : BitmapFromDib(entry->data);
}

HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int, int, UINT flags)
{
    // Only bitmaps from a pack are served. The requested width and height are ignored, so the
    // image keeps its stored size.
    if (type != IMAGE_BITMAP || (flags & LR_LOADFROMFILE))
        return nullptr;
    return LoadBitmapA(module, name);
}
