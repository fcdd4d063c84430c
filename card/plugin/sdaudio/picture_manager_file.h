// POB000.POM: which picture numbers 1..999 are in use and by how many tracks; and the header of the
// POB%03d.SP1 picture object, which holds a picture or leads to another file of the card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sdaudio {

constexpr size_t kPomImageSize = 2048;
constexpr unsigned kMaxPictures = 999;
constexpr unsigned kMaxPictureUses = 1100; // a reference count must stay below this

namespace pom {
constexpr size_t kId = 0; // "A6"
constexpr size_t kCount = 4;
constexpr size_t kEntries = 8;
} // namespace pom

void InitNewPictureManager(uint8_t* pomImage);

uint16_t PictureEntry(const uint8_t* pomImage, unsigned number);
void SetPictureEntry(uint8_t* pomImage, unsigned number, uint16_t entry);
// Bits 15-14 = 01.
constexpr bool PictureEntryInUse(uint16_t entry) { return (entry & 0xC000) == 0x4000; }
constexpr unsigned PictureEntryUses(uint16_t entry) { return entry & 0x7FF; }

// The picture count (bits 9-0 of the word at byte 4); setting it keeps bits 15-10.
unsigned PictureCount(const uint8_t* pomImage);
void SetPictureCount(uint8_t* pomImage, unsigned count);

// Checks on reading `bytesRead` bytes. kSdOk or kSdInvalidFile.
int CheckPictureManager(const uint8_t* pomImage, size_t bytesRead);

// Reference counting of the entries; each returns the picture's new number of uses. Detaching the last
// use frees the number and lowers the picture count.
unsigned AttachPictureUse(uint8_t* pomImage, unsigned number);
unsigned DetachPictureUse(uint8_t* pomImage, unsigned number);
void AddPictureEntry(uint8_t* pomImage, unsigned number);
void DeletePictureEntry(uint8_t* pomImage, unsigned number);

// The 8-byte header of an .SP1 file.
constexpr size_t kSp1HeaderSize = 8;
constexpr uint16_t kSp1Marker = 0xFFE0;
constexpr uint32_t kSp1MaxLinkLength = 267; // header plus a path of at most 259 bytes
struct Sp1Header {
    bool isLink = false;
    uint32_t leadingLength = 0;
};
// kSdOk, or kSdInvalidFile for a short header or a wrong marker.
int ParseSp1Header(const uint8_t* data, size_t size, Sp1Header* out);

// The file name inside the card's SD_AUDIO folder that a link path names. Only "[X:]\SD_AUDIO\name"
// (either separator, any case) is followed, so a card file cannot lead the plug-in to other files;
// false for anything else. The path is Shift-JIS: a trail byte 0x5C is not a separator.
bool Sp1LinkTarget(const uint8_t* path, size_t size, std::string* fileName);

} // namespace sdaudio
