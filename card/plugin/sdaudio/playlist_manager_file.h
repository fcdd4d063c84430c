// SD_AUDIO.PLM: the catalogue header, the track index of all parts and up to 99 playlist records.
// The image is kept whole in memory; every field is big-endian and reached through these offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sdaudio {

constexpr size_t kPlmImageSize = 53248;
constexpr size_t kPlmHeaderSize = 2560;
constexpr size_t kPlaylistRecordSize = 512;
constexpr int kMaxPlaylists = 99;
constexpr int kMaxPlaylistEntries = 99;
constexpr int kMaxParts = 999; // index entries, part numbers, track-manager entries
constexpr int kMaxTracks = 999;

// Header fields.
namespace plm {
constexpr size_t kId = 0;              // "A1"
constexpr size_t kFormatName = 4;      // "SD-AUDIO"
constexpr size_t kValue12 = 12;        // 16
constexpr size_t kPlaylistCount = 14;
constexpr size_t kValue28 = 28;        // 1
constexpr size_t kTrackCount = 32;
constexpr size_t kIndexId = 36;        // "A2"
constexpr size_t kUsedCount = 40;
constexpr size_t kTotalTime = 44;
constexpr size_t kValue48 = 48;        // 1
constexpr size_t kNameCode1 = 52;
constexpr size_t kNameCode2 = 54;
constexpr size_t kName = 56;
constexpr size_t kIndex = 512;
} // namespace plm

// Playlist record fields.
namespace plrec {
constexpr size_t kId = 0;       // "A3"
constexpr size_t kNumber = 2;
constexpr size_t kEntryCount = 4;
constexpr size_t kTotalTime = 8;
constexpr size_t kCreated = 12; // 1
constexpr size_t kNameCode1 = 16;
constexpr size_t kNameCode2 = 18;
constexpr size_t kName = 20;
constexpr size_t kEntries = 312;
} // namespace plrec

// Part kinds, shared by the track index and the track manager.
enum PartKind : unsigned {
    kOnlyPart = 0,
    kFirstPart = 1,
    kMiddlePart = 2,
    kLastPart = 3,
    kDeletedPart = 4,
    kUnusedPart = 5,
};

// One 16-bit track index entry: kind in bits 15-13, part number in bits 9-0.
constexpr unsigned IndexKind(uint16_t entry) { return entry >> 13; }
constexpr unsigned IndexNumber(uint16_t entry) { return entry & 0x3FF; }
constexpr uint16_t MakeIndexEntry(unsigned number, unsigned kind) { return static_cast<uint16_t>((kind << 13) | (number & 0x3FF)); }
constexpr bool IsUsedKind(unsigned kind) { return kind <= kLastPart; }
constexpr bool IsTrackStartKind(unsigned kind) { return kind == kOnlyPart || kind == kFirstPart; }
constexpr bool IsFreeKind(unsigned kind) { return kind == kDeletedPart || kind == kUnusedPart; }

uint16_t IndexEntry(const uint8_t* plmImage, int position);
void SetIndexEntry(uint8_t* plmImage, int position, uint16_t entry);

// Record of playlist n (1..99).
uint8_t* PlaylistRecord(uint8_t* plmImage, int n);
const uint8_t* PlaylistRecord(const uint8_t* plmImage, int n);

// The values of a new card: identifiers, constants, zero counts and the free pool 1..999 in order.
void InitNewPlaylistManager(uint8_t* plmImage);

// The format checks made on reading `bytesRead` bytes into the image: kSdOk or kSdInvalidFile.
int CheckPlaylistManager(const uint8_t* plmImage, size_t bytesRead);

// Bytes written back: the header area and the records in use.
size_t PlaylistManagerFileSize(const uint8_t* plmImage);

} // namespace sdaudio
