// The package reader of the card transfer: a description object holds the tracks that a package's
// CARAF description lists (their audio block references, durations, ISRCs and texts); a block object,
// opened on the same package with a description object as its parent, holds the package's audio blocks
// and streams their data. Containers are read with the shared CARF codec and descriptions with the
// shared CARAF reader. Results are decimal codes, 100 for success.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/carf/carf_package.h"
#include "platform/types.h"

namespace cardplug {

enum PkgResult : uint32_t {
    kPkgOk = 100,
    kPkgCannotOpen = 110,
    kPkgNoSource = 120,
    kPkgSeekFailed = 140,
    kPkgOutOfMemory = 150,
    kPkgNoDescription = 200,
    kPkgNoPlaylist = 210,  // also a null description object
    kPkgDamaged = 220,     // also a null block object
    kPkgBadDescription = 230,
    kPkgNoSuchId = 300,
    kPkgBadReference = 310,
    kPkgBadPosition = 320,
};

constexpr size_t kPkgIdSize = 32;
constexpr int kPkgTextKeys = 18;
constexpr int kPkgTextSlots = 2 * kPkgTextKeys;

// A block of a package: package id, then block id.
struct PkgEntryId {
    uint8_t packageId[kPkgIdSize] = {};
    uint8_t blockId[kPkgIdSize] = {};
    bool operator==(const PkgEntryId&) const = default;
};

struct PkgCounts {
    uint32_t trackIds = 0;
    uint32_t zero1 = 0;
    uint32_t playlistSlideshows = 0;
    uint32_t zero2 = 0, zero3 = 0, zero4 = 0;
};

struct PkgTrackAudioInfo {
    int32_t duration = 0;
    uint32_t codec = 0;
    uint32_t bitsPerSample = 0;
    uint32_t channels = 0;
    uint32_t samplingFrequency = 0;
    uint32_t bitRate = 0;
    uint32_t reserved = 0;
    uint8_t isrc[12] = {};
    uint32_t dataOffset = 0;
    uint32_t dataLength = 0;
};

struct PkgTextSlot {
    char* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t length = 0;
};

// Slot 2k is the value of key k, slot 2k+1 its romanized value.
struct PkgTrackTextRequest {
    PkgTextSlot slots[kPkgTextSlots];
    uint8_t charset = 0;
};

// The metadata keys in the order of the text slots.
extern const char* const kPkgTextKeyNames[kPkgTextKeys];

struct PkgTrackRecord {
    std::string id;
    PkgEntryId entry;
    int32_t duration = 0;
    std::string isrc;
    std::array<std::string, kPkgTextSlots> texts;
};

struct PkgAudioBlock {
    uint8_t blockId[kPkgIdSize] = {};
    uint32_t codec = 0, quantization = 0, channelIndex = 0, rateIndex = 0, bitRate = 0;
    uint32_t dataOffset = 0, dataLength = 0;
};

class CarfPackage {
public:
    ~CarfPackage();

    uint8_t packageId[kPkgIdSize] = {};
    CarfPackage* parent = nullptr;
    uint32_t opened = 0;
    uint32_t charset = 0;
    std::vector<std::string> trackIds;
    std::vector<PkgTrackRecord> tracks;
    uint32_t playlistSlideshows = 0;

    enum class Source { None, File, Memory } source = Source::None;
    std::string path;
    const uint8_t* memory = nullptr;
    uint32_t memorySize = 0;
    std::vector<PkgAudioBlock> audioBlocks;

    HANDLE cursorFile = INVALID_HANDLE_VALUE;
    uint32_t cursorPosition = 0;
    uint32_t cursorRemaining = 0;
    // Whether cursorFile's own position is cursorPosition, so that the next read needs no seek.
    bool cursorFileAtPosition = false;
};

// The description charset of a description's declared encoding: 1, 2 or 3; 0 for a refused encoding.
uint32_t DescriptionCharset(const uint8_t* text, size_t size);

uint32_t PKG_OpenDescriptionFile(const char* path, CarfPackage** out);
uint32_t PKG_OpenDescriptionMemory(uint32_t size, const void* data, CarfPackage** out);
uint32_t PKG_OpenBlocksFile(const char* path, CarfPackage* description, CarfPackage** out);
uint32_t PKG_OpenBlocksMemory(uint32_t size, const void* data, CarfPackage* description, CarfPackage** out);
// The block table of a package whose first `size` bytes are at hand (the first chunk of a package that
// arrives in pieces): the header, block headers and attribute areas must lie in them, the blocks' data
// only within the size the header declares. The object streams no data.
uint32_t PKG_OpenBlocksPrefix(uint32_t size, const void* data, CarfPackage* description, CarfPackage** out);
uint32_t PKG_CloseDescription(CarfPackage* description);
uint32_t PKG_CloseBlocks(CarfPackage* blocks);

uint32_t PKG_GetCounts(CarfPackage* description, PkgCounts* out);
uint32_t PKG_GetTrackIdLength(CarfPackage* description, uint32_t position, uint32_t* length);
uint32_t PKG_GetTrackId(CarfPackage* description, uint32_t position, char* destination);
uint32_t PKG_FindTrackById(CarfPackage* description, uint32_t length, const char* id, PkgEntryId* out);

uint32_t PKG_GetTrackTextSizes(CarfPackage* blocks, const PkgEntryId& id, PkgTrackTextRequest* request);
uint32_t PKG_GetTrackTexts(CarfPackage* blocks, const PkgEntryId& id, PkgTrackTextRequest* request);
uint32_t PKG_GetTrackAudioInfo(CarfPackage* blocks, const PkgEntryId& id, PkgTrackAudioInfo* info);

uint32_t PKG_OpenBlockData(CarfPackage* blocks, const PkgEntryId& id);
uint32_t PKG_ReadBlockData(CarfPackage* blocks, const PkgEntryId& id, uint32_t count, void* buffer, uint32_t* read);
uint32_t PKG_CloseBlockData(CarfPackage* blocks);
// For a package in memory, in place of PKG_ReadBlockData: the next `count` bytes at most of the data
// opened by PKG_OpenBlockData as they lie in the caller's package (`*view` null and `*length` 0 at the
// end of the data). A package file answers 120 with nothing taken: its data is read.
uint32_t PKG_ViewBlockData(CarfPackage* blocks, uint32_t count, const uint8_t** view, uint32_t* length);

// A cel reference text (zero-terminated, `length` characters): 100, or 310 for a text beginning with "?".
uint32_t PKG_ParseCelReference(const char* text, uint32_t length, PkgEntryId* out);

uint32_t PKG_ResetParser();
uint32_t PKG_ShutdownParser();

} // namespace cardplug
