/*
 * Checks, packs and converts the texts stored in SD-Audio files. NameFieldValid and TrackTextValid
 * first settle whether both character-set codes are known, then walk the bytes with shared
 * scanners that accept a text only when a terminator stands inside the field. PackTrackText stamps
 * item numbers into bytes that must still be zero, so TrackTextValid has to see the text before it
 * is packed. ConvertedLength and ConvertToDoubleByte run the same Convert walk with different
 * callbacks, which keeps measured and written lengths in step.
 */
#include "card/plugin/sdaudio/text_records.h"

#include <cstring>

#include "card/plugin/sdaudio/halfwidth_katakana_table.h"

namespace sdaudio {

bool CharacterValid(uint8_t c, unsigned code)
{
    switch (code) {
    case kCharsetIso646:
        return c >= 0x20 && c <= 0x7E;
    case kCharsetJisX0201:
        return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
    case kCharsetIso8859_1:
        return (c >= 0x20 && c <= 0x7E) || c >= 0xA1;
    case kCharsetShiftJis:
        return IsShiftJisLeadByte(c);
    default:
        return false;
    }
}

static bool FirstCodeKnown(unsigned code) { return code <= kCharsetIso8859_1; }
static bool SecondCodeKnown(unsigned code) { return code == kCharsetNone || code == kCharsetShiftJis; }

// Single-byte characters from `pos` up to a zero byte; returns the zero's position or -1 when a
// character is invalid or no zero comes before `limit`.
static int ScanSingleByte(const uint8_t* text, size_t pos, size_t limit, unsigned code)
{
    for (; pos < limit; ++pos) {
        // Zero is tested first because no character set accepts it as a character; an empty text
        // therefore ends at `pos` itself.
        if (text[pos] == 0)
            return int(pos);
        if (!CharacterValid(text[pos], code))
            return -1;
    }
    return -1;
}

// Two-byte characters from `pos` in steps of two up to a zero first byte; returns its position or -1.
// With `pairEnd` the end is two zero bytes and the second must stand before `limit`.
static int ScanDoubleByte(const uint8_t* text, size_t pos, size_t limit, bool pairEnd)
{
    for (; pos < limit; pos += 2) {
        if (text[pos] == 0) {
            if (!pairEnd)
                return int(pos);
            // A zero first byte with a nonzero second is refused, so a single zero cannot end the
            // text in this mode.
            if (pos + 1 < limit && text[pos + 1] == 0)
                return int(pos);
            return -1;
        }
        // The second byte only has to lie before the limit; its value is not examined.
        if (!IsShiftJisLeadByte(text[pos]) || pos + 1 >= limit)
            return -1;
    }
    return -1;
}

bool NameFieldValid(const uint8_t* field, size_t length, unsigned code1, unsigned code2)
{
    if (!FirstCodeKnown(code1) || !SecondCodeKnown(code2) || length < kNameFieldSize)
        return false;
    const size_t n = kNameFieldSize;
    if (code1 == kCharsetNone && code2 == kCharsetNone) {
        for (size_t i = 0; i < n; ++i) {
            if (field[i] != 0)
                return false;
        }
        return true;
    }
    if (code1 == kCharsetNone) {
        // Without single-byte text its terminator still occupies byte 0, so the double-byte text
        // starts at byte 1. An end at 3 is the lowest that leaves one character, in bytes 1 and 2.
        if (field[0] != 0)
            return false;
        const int end = ScanDoubleByte(field, 1, n, true);
        return end >= 3;
    }
    const int zero = ScanSingleByte(field, 0, n, code1);
    if (zero < 1)
        return false;
    // Bytes behind the zero are not looked at when there is no second code.
    if (code2 == kCharsetNone)
        return true;
    // 195 is the last terminator position that leaves room for one double-byte character (196,
    // 197) and two zero bytes (198, 199).
    if (zero > 195)
        return false;
    return ScanDoubleByte(field, size_t(zero) + 1, n, true) >= 0;
}

// The byte at `pos` is reserved for the item number and must still be zero. An empty text passes,
// and the zero that ends one item may be the number byte of the next.
static bool SingleItemValid(const uint8_t* text, uint8_t pos, unsigned code)
{
    if (text[pos] != 0)
        return false;
    return ScanSingleByte(text, size_t(pos) + 1, kTrackTextSize, code) >= 0;
}

// Two bytes are reserved: the first stays zero and the second later takes the item number. One
// zero is enough to end the text, since a following double-byte item itself begins with a zero
// byte.
static bool DoubleItemValid(const uint8_t* text, uint8_t pos)
{
    if (size_t(pos) + 1 >= kTrackTextSize || text[pos] != 0 || text[pos + 1] != 0)
        return false;
    return ScanDoubleByte(text, size_t(pos) + 2, kTrackTextSize, false) >= 0;
}

static bool AnyPosition(const uint8_t* positions)
{
    for (int i = 0; i < kTextItems; ++i) {
        if (positions[i] != kAbsentItem)
            return true;
    }
    return false;
}

static bool DoubleItemsValid(const uint8_t* text, const uint8_t* positions)
{
    for (int i = 0; i < kTextItems; ++i) {
        if (positions[i] != kAbsentItem && !DoubleItemValid(text, positions[i]))
            return false;
    }
    return true;
}

bool TrackTextValid(const uint8_t* text, const uint8_t* singlePositions, const uint8_t* doublePositions,
                    unsigned code1, unsigned code2)
{
    if (!FirstCodeKnown(code1) || !SecondCodeKnown(code2))
        return false;
    if (code1 == kCharsetNone) {
        if (code2 != kCharsetNone)
            return !AnyPosition(singlePositions) && DoubleItemsValid(text, doublePositions);
        // With neither code the whole record must be blank and no item may have a position.
        for (size_t i = 0; i < kTrackTextSize; ++i) {
            if (text[i] != 0)
                return false;
        }
        return !AnyPosition(singlePositions) && !AnyPosition(doublePositions);
    }
    for (int i = 0; i < kTextItems; ++i) {
        if (singlePositions[i] != kAbsentItem && !SingleItemValid(text, singlePositions[i], code1))
            return false;
    }
    if (code2 != kCharsetNone)
        return DoubleItemsValid(text, doublePositions);
    return !AnyPosition(doublePositions);
}

int PackTrackText(uint8_t* text, const uint8_t* singlePositions, const uint8_t* doublePositions, unsigned code1,
                  unsigned code2, unsigned* storedCode1, unsigned* storedCode2)
{
    if (!FirstCodeKnown(code1))
        return kTextBadFirstCode;
    if (!SecondCodeKnown(code2))
        return kTextBadSecondCode;
    if (text[kTrackTextSize - 1] != 0)
        return kTextDoesNotFit;
    bool anyDouble = false;
    for (int i = 0; i < kTextItems; ++i) {
        const uint8_t p = doublePositions[i];
        // 0xFC is the highest start accepted; it puts the number byte at 0xFD, ahead of the
        // closing bytes 0xFE and 0xFF.
        if (p != kAbsentItem && p > 0xFC)
            return kTextDoesNotFit;
        anyDouble = anyDouble || p != kAbsentItem;
    }
    if (anyDouble && text[kTrackTextSize - 2] != 0)
        return kTextDoesNotFit;

    // All marks go into a copy, so a clash found at a late item leaves the caller's text and
    // stored codes untouched.
    uint8_t packed[kTrackTextSize];
    std::memcpy(packed, text, kTrackTextSize);
    bool anySingle = false;
    for (int i = 0; i < kTextItems; ++i) {
        const uint8_t p = singlePositions[i];
        if (p == kAbsentItem)
            continue;
        // A nonzero byte is either text or a number set earlier, so overlapping and duplicate
        // positions fail here. Numbers start at 1 because zero means unoccupied.
        if (packed[p] != 0)
            return kTextDoesNotFit;
        packed[p] = uint8_t(i + 1);
        anySingle = true;
    }
    for (int i = 0; i < kTextItems; ++i) {
        const uint8_t p = doublePositions[i];
        if (p == kAbsentItem)
            continue;
        if (packed[p] != 0 || packed[p + 1] != 0)
            return kTextDoesNotFit;
        // Item index 2 at position 40 leaves byte 40 zero and puts 3 into byte 41.
        packed[p + 1] = uint8_t(i + 1);
    }
    std::memcpy(text, packed, kTrackTextSize);
    *storedCode1 = anySingle ? code1 : kCharsetNone;
    *storedCode2 = anyDouble ? code2 : kCharsetNone;
    return 0;
}

// Half-width katakana, 0xA1 to 0xDF, lie outside both lead-byte ranges and so count as single-byte
// text.
int ClassifyText(size_t length, const uint8_t* bytes)
{
    for (size_t i = 0; i < length; ++i) {
        if (IsShiftJisLeadByte(bytes[i]))
            return 2;
    }
    return 1;
}

namespace {

// What this rejects, 0x20 to 0x7F and 0xA1 to 0xDF, is converted as a single byte; bytes below
// 0x20 pass through unchanged together with their successor.
bool StartsTwoByteCharacter(uint8_t b) { return b < 0x20 || (b >= 0x80 && b <= 0xA0) || b >= 0xE0; }

bool TakesVoicedMark(uint8_t b) { return b == 0xB3 || (b >= 0xB6 && b <= 0xC4) || (b >= 0xCA && b <= 0xCE); }
bool TakesSemiVoicedMark(uint8_t b) { return b >= 0xCA && b <= 0xCE; }

// One converted character: its two bytes, or 0 when it has no code.
uint16_t SingleCharacterCode(uint8_t b)
{
    // Tested before the next range, which also contains 0x5C and would give it another code.
    if (b == 0x5C)
        return 0xF8A5;
    if (b >= 0x20 && b <= 0x5E)
        return uint16_t(0xF800 | (b + 0x20));
    // The offset grows by one to step over low byte 0x7F, which Shift-JIS does not allow as a
    // second byte: 0x5E gives 0xF87E and 0x5F gives 0xF880.
    if (b >= 0x5F && b <= 0x7E)
        return uint16_t(0xF800 | (b + 0x21));
    if (b >= kHalfwidthFirst && b <= kSemiVoicedMark)
        return kHalfwidthCodes[b - kHalfwidthFirst];
    return 0;
}

// Walks the conversion, handing each two-byte result to `emit`; stops early when `emit` returns false.
template <typename Emit>
void Convert(size_t length, const uint8_t* bytes, Emit emit)
{
    size_t i = 0;
    while (i < length) {
        const uint8_t b = bytes[i];
        if (StartsTwoByteCharacter(b)) {
            // A first byte without its second at the end of the text is left out.
            if (i + 1 >= length)
                return;
            if (!emit(b, bytes[i + 1]))
                return;
            i += 2;
            continue;
        }
        uint16_t code = SingleCharacterCode(b);
        ++i;
        if (code == 0)
            continue;
        if (i < length) {
            const uint8_t mark = bytes[i];
            if (mark == kVoicedMark && TakesVoicedMark(b)) {
                // Adding 1 or 2 relies on the table giving such kana a code directly followed by
                // its voiced and semi-voiced forms; 0xB3 needs its own constant. A mark after any
                // other character is not merged and is converted by itself on the next round.
                code = b == 0xB3 ? kVoicedU : uint16_t(code + 1);
                ++i;
            } else if (mark == kSemiVoicedMark && TakesSemiVoicedMark(b)) {
                code = uint16_t(code + 2);
                ++i;
            }
        }
        if (!emit(uint8_t(code >> 8), uint8_t(code)))
            return;
    }
}

} // namespace

size_t ConvertedLength(size_t length, const uint8_t* bytes)
{
    size_t n = 0;
    Convert(length, bytes, [&](uint8_t, uint8_t) {
        n += 2;
        return true;
    });
    return n;
}

size_t ConvertToDoubleByte(size_t length, const uint8_t* bytes, size_t destinationLength, uint8_t* destination)
{
    if (destinationLength == 0)
        return 0;
    size_t n = 0;
    Convert(length, bytes, [&](uint8_t hi, uint8_t lo) {
        // One byte is held back for the terminator: with a destination of 6, two pairs fill bytes
        // 0 to 3, a third is refused, and the zero goes to byte 4.
        if (n + 2 > destinationLength - 1)
            return false;
        destination[n++] = hi;
        destination[n++] = lo;
        return true;
    });
    destination[n] = 0;
    return n;
}

} // namespace sdaudio
