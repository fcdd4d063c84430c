// Texts of the SD-Audio files: the 200-byte name field, the 256-byte track text record, the validity
// of characters per character-set code, and the conversion of single-byte text (ASCII and half-width
// katakana) into the double-byte codes of a text's double-byte part.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sdaudio {

constexpr size_t kNameFieldSize = 200;
constexpr size_t kTrackTextSize = 256;
constexpr int kTextItems = 20;
constexpr uint8_t kAbsentItem = 0xFF;

enum CharsetCode : unsigned {
    kCharsetNone = 0,
    kCharsetIso646 = 1,
    kCharsetJisX0201 = 2,
    kCharsetIso8859_1 = 3,
    kCharsetShiftJis = 0x81,
};

// Result codes of PackTrackText besides 0.
enum : int {
    kTextDoesNotFit = 8,
    kTextBadFirstCode = 678,
    kTextBadSecondCode = 680,
};

constexpr bool IsShiftJisLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Whether a character (for 0x81: its first byte) is valid in the character set `code`.
bool CharacterValid(uint8_t character, unsigned code);

// Name field check; `length` is the field's size (200).
bool NameFieldValid(const uint8_t* field, size_t length, unsigned code1, unsigned code2);

// Track text check over a text whose item number bytes are still zero; positions 0xFF are absent.
bool TrackTextValid(const uint8_t* text, const uint8_t* singlePositions, const uint8_t* doublePositions,
                    unsigned code1, unsigned code2);

// Writes the item numbers into `text` (256 bytes) and gives the codes to store (0 for a kind without
// items). 0, or kTextBadFirstCode, kTextBadSecondCode, kTextDoesNotFit; `text` is unchanged on failure.
int PackTrackText(uint8_t* text, const uint8_t* singlePositions, const uint8_t* doublePositions, unsigned code1,
                  unsigned code2, unsigned* storedCode1, unsigned* storedCode2);

// 2 when any byte is a Shift-JIS first byte, otherwise 1.
int ClassifyText(size_t length, const uint8_t* bytes);

// Length in bytes of the double-byte conversion of `bytes`.
size_t ConvertedLength(size_t length, const uint8_t* bytes);

// The double-byte conversion, zero-terminated and cut at `destinationLength` (a two-byte code is never
// split). Returns the bytes written before the terminator.
size_t ConvertToDoubleByte(size_t length, const uint8_t* bytes, size_t destinationLength, uint8_t* destination);

} // namespace sdaudio
