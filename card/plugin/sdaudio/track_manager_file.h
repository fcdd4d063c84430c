// SD_AUDIO.TKM: one 1,024-byte entry per audio object (part), with its chain link, times, coding,
// attributes, text, ISRC, picture references and the time map of its units.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sdaudio {

constexpr size_t kTkmEntrySize = 1024;
constexpr size_t kTkmImageSize = 999 * kTkmEntrySize;
constexpr int kMaxUnitsPerPart = 252;
constexpr int kPictureSlots = 20;
constexpr size_t kTextRecordSize = 256;
constexpr size_t kIsrcSize = 10;

namespace tkm {
constexpr size_t kId = 0;            // "A4"
constexpr size_t kNumber = 2;
constexpr size_t kKind = 4;
constexpr size_t kNext = 6;
constexpr size_t kValue8 = 8;        // 1,024
constexpr size_t kTime = 12;
constexpr size_t kCoding = 16;       // 4 bytes: 0, type, parameter, frequency code and channels
constexpr size_t kCodingType = 17;
constexpr size_t kCodingParameter = 18;
constexpr size_t kCodingFormat = 19;
constexpr size_t kAttributes = 24;
constexpr size_t kTextCode1 = 36;
constexpr size_t kTextCode2 = 38;
constexpr size_t kValue40 = 40;      // 512
constexpr size_t kIsrc = 44;
constexpr size_t kValue54 = 54;      // 1
constexpr size_t kFirstUnitOffset = 60;
constexpr size_t kUnitBytes = 64;
constexpr size_t kUnitCount = 68;
constexpr size_t kFirstUnitFrames = 72;
constexpr size_t kLastUnitFrames = 74;
constexpr size_t kFramesPerUnit = 76;
constexpr size_t kUnitDuration = 78;
constexpr size_t kPictureRefs = 176;
constexpr size_t kText = 256;
constexpr size_t kMapId = 512;       // "A5"
constexpr size_t kMapUnitCount = 516;
constexpr size_t kTimeMap = 520;
} // namespace tkm

uint8_t* TrackEntry(uint8_t* tkmImage, unsigned number);
const uint8_t* TrackEntry(const uint8_t* tkmImage, unsigned number);
unsigned EntryKind(const uint8_t* entry);
unsigned EntryNext(const uint8_t* entry);

// The values of a new card in all 999 entries.
void InitNewTrackManager(uint8_t* tkmImage);

// h: the highest entry number whose kind is not 5 (0 when all are unused). The file holds 1,024 × h bytes.
unsigned HighestWrittenEntry(const uint8_t* tkmImage);

// Track-manager checks made after the playlist manager passed its own: the size, the chain order
// (the used part of the index is rewritten so that every first part is followed by its later parts)
// and the identifiers of every used entry. kSdOk or kSdInvalidFile.
int CheckTrackManager(uint8_t* plmImage, const uint8_t* tkmImage, size_t bytesRead);
// Re-orders the used part of the index so that each first part is followed by its later parts in
// chain order. kSdOk or kSdInvalidFile.
int OrderIndexChains(uint8_t* plmImage, const uint8_t* tkmImage);

// Picture reference word of a slot. Empty when the number is 0 or above 999.
struct PictureReference {
    uint16_t number = 0;
    uint8_t display1 = 0; // bits 11-8
    uint8_t display2 = 0; // bits 7-6
    uint8_t display3 = 0; // bits 5-4
    uint8_t display4 = 0; // bits 3-0
};
bool DecodePictureReference(uint32_t word, PictureReference* out);
uint32_t EncodePictureReference(const PictureReference& ref);
uint32_t PictureReferenceWord(const uint8_t* entry, int slot); // slot 1..20

// Coding tables and the unit and time formulas.
enum CodingType : unsigned { kCodingAac = 0, kCodingMpeg = 1 };
int SamplingFrequencyCode(uint32_t hz);        // -1 when not one of the six
uint32_t SamplingFrequencyOfCode(unsigned code); // 0 when unknown
unsigned FramesPerSecond(unsigned codingType, uint32_t hz); // 0 when unknown
unsigned SamplesPerFrame(unsigned frameKind);   // 1 MPEG-1, 2 MPEG-2, otherwise AAC
unsigned FramesPerUnit(unsigned unitDurationMs, unsigned framesPerSecond);
unsigned UnitDurationFor(unsigned codingParameter); // 1,500 ms for 255, else 2,000 ms

// Layout of one part of a track of `totalFrames` frames cut into units of `framesPerUnit`.
struct PartLayout {
    uint32_t units = 0;
    uint32_t timeMs = 0;          // the whole track's time for the first part
    uint16_t firstUnitFrames = 0; // byte 72
    uint16_t lastUnitFrames = 0;  // byte 74
    uint64_t frames = 0;          // frames the part holds
};
// Number of parts, or 0 when the request is empty or needs more than `maxParts`.
unsigned PartCount(uint64_t totalFrames, unsigned framesPerUnit);
// Fills `out[0..parts-1]`; returns the part count (0 on a bad request or too small an array).
unsigned LayoutParts(uint64_t totalFrames, unsigned framesPerUnit, unsigned samplesPerFrame, uint32_t hz,
                     PartLayout* out, unsigned maxParts);

// Parts of the track whose first index entry is at `indexPosition`: the entries from there up to and
// including the first of kind 0 or 3. Returns the count, or -1 on a free entry or a broken chain.
int ListTrackParts(const uint8_t* plmImage, int indexPosition, uint16_t* numbers, int maxNumbers);

// Position to offset: the part and byte offset in its object file of time `timeMs`. False when the
// time is not below the track's time or the map does not reach it.
bool PositionToOffset(const uint8_t* plmImage, const uint8_t* tkmImage, int indexPosition, uint32_t timeMs,
                      unsigned* partNumber, uint32_t* offset);

// True when all parts hold the same coding bytes 16-19.
bool CodingConsistent(const uint8_t* plmImage, const uint8_t* tkmImage, int indexPosition);

} // namespace sdaudio
