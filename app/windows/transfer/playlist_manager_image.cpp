#include "app/windows/transfer/playlist_manager_image.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "big_endian.h"

namespace {

namespace plm = sdaudio::plm;
namespace plrec = sdaudio::plrec;
using sdaudio::kPlaylistRecordSize;
using sdaudio::kPlmHeaderSize;

constexpr char kHeaderTag[] = "A1";
constexpr char kFormatName[] = "SD-AUDIO";
constexpr char kBlockTag[] = "A2";
constexpr char kRecordTag[] = "A3";

// Name codes given to a record the fixup accepts: JIS X 0201 for the single-byte text, Shift-JIS for the
// double-byte one. Each code is the low byte of its 16-bit field.
constexpr uint8_t kSingleByteCode = 0x02;
constexpr uint8_t kDoubleByteCode = 0x81;
constexpr size_t kSingleByteCodeAt = plrec::kNameCode1 + 1;
constexpr size_t kDoubleByteCodeAt = plrec::kNameCode2 + 1;

// The default name of playlist p: "ﾌﾟﾚｲﾘｽﾄ" and p in digits, then "プレイリスト" and p in full-width
// digits, in code page 932.
constexpr uint8_t kDefaultSingleByteName[] = {0xCC, 0xDF, 0xDA, 0xB2, 0xD8, 0xBD, 0xC4};
constexpr uint8_t kDefaultDoubleByteName[] = {0x83, 0x76, 0x83, 0x8C, 0x83, 0x43, 0x83, 0x8A, 0x83, 0x58, 0x83, 0x67};
constexpr uint8_t kFullWidthDigitLead = 0x82;
constexpr uint8_t kFullWidthZeroTrail = 0x4F;

bool HasTag(const uint8_t* at, const char* tag, size_t length) { return std::memcmp(at, tag, length) == 0; }

// Codes a named playlist can carry: a single-byte set from 0 to 3 and a double-byte set of 0 or Shift-JIS.
// They say how its own name reads, so they are kept; only codes that no name can have are replaced.
bool AreNameCodes(uint8_t single, uint8_t dual) { return single <= 3 && (dual == 0 || dual == kDoubleByteCode); }

// At most a few dozen bytes, well inside the 200-byte name field.
void WriteDefaultName(uint8_t* record, unsigned p)
{
    const std::string digits = std::to_string(p);
    uint8_t* out = record + plrec::kName;
    out = std::copy(std::begin(kDefaultSingleByteName), std::end(kDefaultSingleByteName), out);
    out = std::copy(digits.begin(), digits.end(), out);
    *out++ = 0;
    out = std::copy(std::begin(kDefaultDoubleByteName), std::end(kDefaultDoubleByteName), out);
    for (char digit : digits) {
        *out++ = kFullWidthDigitLead;
        *out++ = uint8_t(kFullWidthZeroTrail + (digit - '0'));
    }
    *out++ = 0;
    *out = 0;
}

// Whole records in the bytes after the header area, and the bytes left over after the last.
size_t WholeRecords(size_t size) { return (size - kPlmHeaderSize) / kPlaylistRecordSize; }
size_t LeftOver(size_t size) { return (size - kPlmHeaderSize) % kPlaylistRecordSize; }

// Enough bytes for the header and the block: the first record could begin.
bool ReachesFirstRecord(size_t size) { return size >= kPlmHeaderTagsSize && size - kPlmHeaderTagsSize >= kPlmBlockSize; }

} // namespace

bool IsPlaylistManagerHeaderValid(const uint8_t* header)
{
    return HasTag(header + plm::kId, kHeaderTag, 2) && HasTag(header + plm::kFormatName, kFormatName, 8);
}

bool IsPlaylistManagerBlockValid(const uint8_t* block) { return HasTag(block, kBlockTag, 2); }

PlaylistRecordState GetPlaylistRecordState(unsigned k, const uint8_t* record)
{
    if (!HasTag(record + plrec::kId, kRecordTag, 2) || be::Load16(record + plrec::kEntryCount) == 0)
        return kPlaylistRecordBad;
    if (be::Load16(record + plrec::kNumber) != k + 1)
        return kPlaylistRecordWrongNumber;
    return kPlaylistRecordSound;
}

void RepairPlaylistManagerHeader(uint8_t* header)
{
    std::memcpy(header + plm::kId, kHeaderTag, 2);
    std::memcpy(header + plm::kFormatName, kFormatName, 8);
}

void RepairPlaylistManagerBlock(uint8_t* block) { std::memcpy(block, kBlockTag, 2); }

void RepairPlaylistRecord(unsigned k, uint8_t* record)
{
    std::memcpy(record + plrec::kId, kRecordTag, 2);
    be::Store16(record + plrec::kNumber, uint16_t(k + 1));
}

unsigned CheckPlaylistManagerImage(const uint8_t* file, size_t size)
{
    if (size > kPlmLargestFile)
        return kPlmDamaged;
    if (size < kPlmHeaderTagsSize || !IsPlaylistManagerHeaderValid(file))
        return kPlmDamaged;
    const unsigned count = be::Load16(file + plm::kPlaylistCount);
    if (size < kPlmHeaderSize || !IsPlaylistManagerBlockValid(file + kPlmHeaderTagsSize))
        return kPlmDamaged;
    const size_t records = WholeRecords(size);
    for (size_t k = 0; k < records; ++k) {
        if (GetPlaylistRecordState(unsigned(k), file + kPlmHeaderSize + k * kPlaylistRecordSize) != kPlaylistRecordSound)
            return kPlmDamaged;
    }
    if (LeftOver(size) != 0 || records != count)
        return kPlmDamaged;
    return kPlmFileSound;
}

unsigned FixupPlaylistManagerImage(uint8_t* file, size_t size)
{
    if (!ReachesFirstRecord(size))
        return kPlmDamaged;
    const size_t records = WholeRecords(size);
    for (size_t k = 0; k < records; ++k) {
        uint8_t* record = file + kPlmHeaderSize + k * kPlaylistRecordSize;
        if (GetPlaylistRecordState(unsigned(k), record) == kPlaylistRecordBad)
            continue;
        const bool unnamed = record[kSingleByteCodeAt] == 0 && record[kDoubleByteCodeAt] == 0;
        if (unnamed)
            WriteDefaultName(record, unsigned(k + 1));
        if (unnamed || !AreNameCodes(record[kSingleByteCodeAt], record[kDoubleByteCodeAt])) {
            record[kSingleByteCodeAt] = kSingleByteCode;
            record[kDoubleByteCodeAt] = kDoubleByteCode;
        }
    }
    return kPlmFileSound;
}

unsigned RebuildPlaylistManagerImage(const uint8_t* file, size_t size, uint8_t* image, size_t* newSize)
{
    if (!ReachesFirstRecord(size))
        return kPlmDamaged;
    std::memset(image, 0, kPlmLargestFile);
    std::memcpy(image, file, kPlmHeaderSize);
    RepairPlaylistManagerHeader(image);
    RepairPlaylistManagerBlock(image + kPlmHeaderTagsSize);
    // The image holds no more records than a file may have.
    const size_t records = WholeRecords(std::min(size, kPlmLargestFile));
    unsigned kept = 0;
    for (size_t k = 0; k < records; ++k) {
        const uint8_t* record = file + kPlmHeaderSize + k * kPlaylistRecordSize;
        const PlaylistRecordState state = GetPlaylistRecordState(kept, record);
        if (state == kPlaylistRecordBad)
            continue;
        uint8_t* into = image + kPlmHeaderSize + size_t(kept) * kPlaylistRecordSize;
        std::memcpy(into, record, kPlaylistRecordSize);
        if (state == kPlaylistRecordWrongNumber)
            RepairPlaylistRecord(kept, into);
        ++kept;
    }
    if (be::Load16(image + plm::kPlaylistCount) != kept)
        be::Store16(image + plm::kPlaylistCount, uint16_t(kept));
    *newSize = kPlmHeaderSize + size_t(kept) * kPlaylistRecordSize;
    return kPlmFileSound;
}
