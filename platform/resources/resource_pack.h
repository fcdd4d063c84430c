// The resource pack: the resources of one module (texts by id, bitmaps by name or id, and any other
// typed data) in one little-endian blob that our build tools write and the layer reads:
//
//   "ORSP" u32 count, then count entries of
//   u16 type, u16 name kind (0 = numeric id, 1 = text name), then either u32 id or u32 length + name
//   bytes, then u32 size + data bytes.
//
// A module hands its pack out through ORVELLA_RESOURCE_PACK; the program registers its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PlatformResourcePack {
    const unsigned char* data;
    size_t size;
};

#define ORVELLA_RESOURCE_PACK(begin, end)                                                               \
    extern "C" __attribute__((visibility("default"))) const PlatformResourcePack* orvella_resources() { \
        static const PlatformResourcePack pack = {begin, static_cast<size_t>((end) - (begin))};         \
        return &pack;                                                                                   \
    }

namespace platform::resources {

struct Entry {
    uint16_t type = 0;
    bool named = false;
    uint32_t id = 0;
    std::string name;  // upper case, for a named entry
    std::string_view data;
};

// The entries of a pack, or nullopt when the blob is not a well-formed pack.
std::optional<std::vector<Entry>> ParsePack(std::string_view blob);

// Builds a pack (for the build tools and tests).
class PackWriter {
public:
    void Add(uint16_t type, uint32_t id, std::string_view data);
    void Add(uint16_t type, std::string_view name, std::string_view data);
    const std::string& Bytes();

private:
    std::vector<std::string> entries_;
    std::string bytes_;
};

}  // namespace platform::resources
