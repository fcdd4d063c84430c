// The text forms of track references and their resolution through the package registry:
//   pack reference    "pack://" + 64 hex digits of the package id + "," + 64 hex digits of the block id
//   card reference    "sdcard://" + device and track number as "%08x,%08x" (read back as "%x,%x")
// Anything else is a plain file path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

class IEventManager;

namespace zov {

constexpr size_t kReferenceIdSize = 32;
constexpr size_t kCardUrlBufferSize = 27;  // "sdcard://" + 17 characters + the terminating 0

void BuildPackUrl(std::string& out, const uint8_t* packageId, const uint8_t* blockId, size_t count, size_t width);
void BuildPackUrl32(std::string& out, const uint8_t* packageId, const uint8_t* blockId);

// False unless the text begins with "pack://" (exact case); the ids themselves are not judged. The
// block id is read after the first "," behind the prefix; without one `blockId` is left as it was.
bool ParsePackUrl(std::string_view text, uint8_t* packageId, size_t packageIdSize, uint8_t* blockId,
                  size_t blockIdSize);

// The package file's path from the registry, or "" when there is none.
HRESULT ResolvePackIds(std::string& out, const uint8_t* packageId, size_t idLength, IEventManager* eventManager);
// A pack reference gives its package file's path ("" when unresolved); any other text is copied.
HRESULT ResolvePackUrlPath(std::string& out, std::string_view reference, IEventManager* eventManager);

struct ResolvedPackUrl {
    std::string path;  // "" when the package is not known or no registry is reachable
    uint32_t offset = 0;
    uint32_t size = 0;
    bool found = false;  // the registry was asked
    bool blockFound = false;  // the registry knows the block (offset and size are its own)
    uintptr_t source = 0;     // the package's data source handle (0: a plain file)
    uint8_t packageId[kReferenceIdSize] = {};
    uint8_t blockId[kReferenceIdSize] = {};
};
// False when the text is not a pack reference. Otherwise true with every field written: from the
// registry when one is reachable (found set), else the neutral values above.
bool ResolvePackUrl(std::string_view reference, ResolvedPackUrl& out, IEventManager* eventManager);

bool IsCardUrl(std::string_view text);
// True when both numbers were read and are non-zero.
bool ParseCardUrl(std::string_view text, uint32_t* device, uint32_t* track);
// The card picture form: true when four numbers were read and the first, second and fourth are non-zero.
bool ParseCardUrl4(std::string_view text, uint32_t values[4]);
// Writes the reference into `buffer` (at least kCardUrlBufferSize bytes) and returns it.
char* FormatCardUrl(char* buffer, uint32_t device, uint32_t track);

}  // namespace zov
