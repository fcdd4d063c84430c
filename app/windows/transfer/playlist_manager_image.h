// The check and repair of a card's playlist manager file, over its bytes in memory. The program looks at
// the few fields it needs before the card device plug-in opens the card: the header and block tags, the
// playlist count and, per playlist record, its tag, number, track count and name codes. The layout is the
// plug-in's; its offsets come from the plug-in's own description of the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "card/plugin/sdaudio/playlist_manager_file.h"

// Results of the check and of the repairs.
inline constexpr unsigned kPlmFileSound = 0;
inline constexpr unsigned kPlmNoMemory = 0x10;
inline constexpr unsigned kPlmUnreadable = 0x40; // missing, size unknown, or not read whole
inline constexpr unsigned kPlmDamaged = 0x100;   // damaged (check), or the repair could not be written

// The header's tag and identifier end here; the block that follows runs to the first playlist record.
inline constexpr size_t kPlmHeaderTagsSize = sdaudio::plm::kIndexId;
inline constexpr size_t kPlmBlockSize = sdaudio::kPlmHeaderSize - kPlmHeaderTagsSize;
// Never more is read: the plug-in's image of 99 records. A longer file is damaged.
inline constexpr size_t kPlmLargestFile = sdaudio::kPlmImageSize;

enum PlaylistRecordState : int {
    kPlaylistRecordSound = 1,
    kPlaylistRecordWrongNumber = 2,
    kPlaylistRecordBad = 3, // not tagged, or without tracks
};

// "A1" and "SD-AUDIO" in the first 36 bytes.
bool IsPlaylistManagerHeaderValid(const uint8_t* header);
// "A2" at the start of the 2524 bytes from offset 36.
bool IsPlaylistManagerBlockValid(const uint8_t* block);
// The state of the 512-byte record found at index k (its number should be k + 1).
PlaylistRecordState GetPlaylistRecordState(unsigned k, const uint8_t* record);
void RepairPlaylistManagerHeader(uint8_t* header);
void RepairPlaylistManagerBlock(uint8_t* block);
// Tags the record and numbers it k + 1.
void RepairPlaylistRecord(unsigned k, uint8_t* record);

// The file's `size` bytes: kPlmFileSound or kPlmDamaged. A file longer than kPlmLargestFile is damaged.
unsigned CheckPlaylistManagerImage(const uint8_t* file, size_t size);

// Gives every usable record without a name the default name of its place and the name codes, and a
// usable record whose codes no name can have the same codes, in the `size` bytes read (at most
// kPlmLargestFile); the header is left alone. kPlmDamaged when the bytes end before the first record.
unsigned FixupPlaylistManagerImage(uint8_t* file, size_t size);

// A new file from the `size` bytes read (at most kPlmLargestFile) into `image` (kPlmLargestFile bytes):
// the header with its tags put right, then the usable records renumbered in order, the count made theirs;
// bad records and a short tail are dropped. `*newSize` is the new file's length. kPlmDamaged when the
// bytes end before the first record.
unsigned RebuildPlaylistManagerImage(const uint8_t* file, size_t size, uint8_t* image, size_t* newSize);
