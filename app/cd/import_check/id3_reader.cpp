/*
 * Fills title, artist and album of a file row from its ID3 tag. ReadTags opens the file and
 * ReadTagsFromStream looks for a version 2 tag at the start; only when there is none does it try
 * the version 1 block at the end. Both paths cut the texts to the same byte limit and strip half
 * characters and trailing blanks. The answer 1 means the file was readable, even without a usable
 * tag; 0 means it could not be opened or read, or was too short.
 */
#include "app/cd/import_check/id3_reader.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/cd/import_check/blank_text.h"
#include "include/big_endian.h"
#include "platform/files/files.h"
#include "platform/text/codepage.h"

namespace cd_import {
namespace {

constexpr size_t kHeaderSize = 10;
constexpr uint8_t kFlagUnsynchronisation = 0x80;
constexpr uint8_t kFlagExtendedHeader = 0x40;  // version 2.3; in version 2.2 the bit marks compression

// Text frames are rarely longer; a longer one is converted only this far.
constexpr size_t kMaxWideTextBytes = 1024;

// Pairs a frame id with the field it fills, so that one loop serves both tag versions.
struct FrameKind {
    const char* id;
    std::string ConvertFileInfo::*member;
};

// StoreFrame walks exactly three rows, so both tables must keep that size.
constexpr FrameKind kV23Frames[] = {
    {"TIT2", &ConvertFileInfo::title}, {"TPE1", &ConvertFileInfo::artist}, {"TALB", &ConvertFileInfo::album}};
constexpr FrameKind kV22Frames[] = {
    {"TT2", &ConvertFileInfo::title}, {"TP1", &ConvertFileInfo::artist}, {"TAL", &ConvertFileInfo::album}};

// Each byte carries seven bits: 00 00 02 01 is 2 * 128 + 1 = 257.
uint32_t SynchSafe(const uint8_t* p)
{
    return (uint32_t{p[0] & 0x7Fu} << 21) | (uint32_t{p[1] & 0x7Fu} << 14) | (uint32_t{p[2] & 0x7Fu} << 7) |
           uint32_t{p[3] & 0x7Fu};
}

// The bytes up to the first zero, at most `limit`.
std::string ZeroEnded(const uint8_t* data, size_t size, size_t limit)
{
    const size_t n = std::min(size, limit);
    const void* zero = std::memchr(data, 0, n);
    return std::string(reinterpret_cast<const char*>(data),
                       zero != nullptr ? static_cast<const uint8_t*>(zero) - data : n);
}

// UTF-16 text (encodings 1 with a byte-order mark, 2 big-endian) to the system's code page.
std::string WideText(const uint8_t* data, size_t size, bool bigEndian)
{
    // Rounded down to an even number, so a stray last byte is never taken for half a unit.
    size = std::min(size, kMaxWideTextBytes) & ~size_t{1};
    size_t i = 0;
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        // A byte-order mark overrides the order the caller passed and is not part of the text.
        bigEndian = data[0] == 0xFE;
        i = 2;
    }
    std::u16string wide;
    for (; i + 1 < size; i += 2) {
        const char16_t unit = bigEndian ? static_cast<char16_t>((data[i] << 8) | data[i + 1])
                                        : static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0)
            break;
        wide.push_back(unit);
    }
    if (wide.empty())
        return {};
    const int wideLength = static_cast<int>(wide.size());
    // The first call only measures, the second converts. The length is passed explicitly, so no
    // terminator is counted; a failure gives 0 and an empty text.
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, out.data(), length, nullptr, nullptr);
    return out;
}

std::string Utf8Text(const uint8_t* data, size_t size)
{
    const std::string utf8 = ZeroEnded(data, size, kMaxWideTextBytes);
    const auto wide = platform::text::ToUtf16(utf8, CP_UTF8);
    if (!wide || wide->empty())
        return {};
    // The units already lie in memory in little-endian order, so they can go through the same
    // conversion as bytes. Its 1024-byte limit applies again, which is 512 units.
    return WideText(reinterpret_cast<const uint8_t*>(wide->data()), wide->size() * 2, false);
}

// The text of a text frame's data (encoding byte first), at most 30 bytes, never ending inside a character.
// Texts in the system's own code page are taken as they stand; Unicode texts are converted to it.
std::string FrameText(const uint8_t* data, size_t size)
{
    // Nothing follows the encoding byte.
    if (size <= 1)
        return {};
    std::string text;
    switch (data[0]) {
    case 1: text = WideText(data + 1, size - 1, false); break;
    case 2: text = WideText(data + 1, size - 1, true); break;
    case 3: text = Utf8Text(data + 1, size - 1); break;
    default: text = ZeroEnded(data + 1, size - 1, kId3TextLimit); break;
    }
    // The order matters. The cut can split a double-byte character: with a limit of 30, one that
    // starts at the 30th byte leaves its lead byte behind, which is then dropped. Blanks go last,
    // because that drop can expose one.
    if (text.size() > kId3TextLimit)
        text.resize(kId3TextLimit);
    DropDanglingLeadByte(text);
    TrimTrailingBlanks(text);
    return text;
}

// Ids without a row are ignored. When a frame occurs twice the later one wins, and an empty one
// clears the field.
void StoreFrame(const FrameKind* kinds, size_t idLength, const uint8_t* frame, const uint8_t* data, size_t size,
                ConvertFileInfo* info)
{
    for (size_t k = 0; k < 3; ++k) {
        if (std::memcmp(frame, kinds[k].id, idLength) == 0) {
            info->*kinds[k].member = FrameText(data, size);
            return;
        }
    }
}

// Reverses the unsynchronisation scheme: every 0xFF 0x00 pair loses its zero.
std::vector<uint8_t> Resynchronise(const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        out.push_back(body[i]);
        // Only the zero directly behind 0xFF goes: FF 00 00 41 becomes FF 00 41.
        if (body[i] == 0xFF && i + 1 < body.size() && body[i + 1] == 0x00)
            ++i;
    }
    return out;
}

}  // namespace

// Walks the frames from one header to the next and stops at padding or at the first frame that
// does not fit. Fields without a frame keep their value.
void ReadId3v2Frames(int majorVersion, size_t bodyLength, const uint8_t* body, ConvertFileInfo* info)
{
    const bool v22 = majorVersion == 2;
    if (!v22 && majorVersion != 3)
        return;
    const size_t headerSize = v22 ? 6 : 10;
    const size_t idLength = v22 ? 3 : 4;
    const FrameKind* kinds = v22 ? kV22Frames : kV23Frames;
    uint64_t p = 0;
    while (p < bodyLength) {
        const uint8_t* frame = body + p;
        // Only the first byte is looked at, which p < bodyLength already guarantees; the full
        // header is checked next.
        if (v22 ? frame[0] == 0x00 : frame[0] < 0x0A)
            break;  // padding
        if (p + headerSize > bodyLength)
            break;
        // Version 2.2 has a 3-byte id and a 3-byte size, version 2.3 a 4-byte id, a plain 32-bit
        // size and two flag bytes. In 64 bits the sums below cannot wrap, even for a size of
        // 0xFFFFFFFF.
        const uint64_t size = v22 ? be::Load(frame + 3, 3) : be::Load32(frame + 4);
        if (p + headerSize + size > bodyLength)
            break;
        StoreFrame(kinds, idLength, frame, frame + headerSize, static_cast<size_t>(size), info);
        // Moves on by at least the header, so a frame of size 0 cannot stall the loop.
        p += headerSize + size;
    }
}

void ReadId3v1Tag(const uint8_t block[kId3v1BlockSize], ConvertFileInfo* info)
{
    // The fields lie back to back behind the 3 bytes of "TAG", 30 bytes each: 3, 33, 63.
    const struct {
        size_t offset;
        std::string ConvertFileInfo::*member;
    } fields[] = {{3, &ConvertFileInfo::title}, {33, &ConvertFileInfo::artist}, {63, &ConvertFileInfo::album}};
    for (const auto& field : fields) {
        // A text that fills its field has no terminating zero, so the limit has to end it.
        std::string text = ZeroEnded(block + field.offset, kId3TextLimit, kId3TextLimit);
        DropDanglingLeadByte(text);
        TrimTrailingBlanks(text);
        // Stored even when empty, unlike a version 2 tag, where a missing frame leaves the field
        // alone.
        info->*field.member = text;
    }
}

int ReadTagsFromStream(FILE* file, ConvertFileInfo* info)
{
    uint8_t header[kHeaderSize];
    if (fseeko(file, 0, SEEK_SET) != 0 || fread(header, 1, sizeof header, file) != sizeof header)
        return 0;
    if (std::memcmp(header, "ID3", 3) == 0) {
        // The size does not include the 10 header bytes.
        const uint32_t size = SynchSafe(header + 6);
        const int major = header[3];
        const uint8_t flags = header[5];
        // A version 2 tag that is empty or of another major version ends the search; the version 1
        // block is not consulted.
        if (size == 0 || (major != 2 && major != 3))
            return 1;
        // A body longer than the file is a short read; find that out before allocating it.
        if (fseeko(file, 0, SEEK_END) != 0 || ftello(file) < static_cast<off_t>(kHeaderSize + uint64_t{size}) ||
            fseeko(file, kHeaderSize, SEEK_SET) != 0)
            return 0;
        std::vector<uint8_t> body(size);
        if (fread(body.data(), 1, size, file) != size)
            return 0;
        if (major == 2 && (flags & kFlagExtendedHeader) != 0)
            return 1;  // a compressed version 2.2 tag has no readable frames
        // Has to come before the extended header is read, whose bytes are covered by the scheme
        // too. The body can shrink here, so body.size() counts from now on, not size.
        if ((flags & kFlagUnsynchronisation) != 0)
            body = Resynchronise(body);
        size_t start = 0;
        if (major == 3 && (flags & kFlagExtendedHeader) != 0) {
            // The extended header: its own size (without these 4 bytes), then flags and padding size.
            if (body.size() < 4)
                return 1;
            // Added in 64 bits so that a huge size cannot wrap past the check. A stored size of 6
            // puts the first frame at offset 10.
            const uint64_t extended = 4 + uint64_t{be::Load32(body.data())};
            if (extended > body.size())
                return 1;
            start = static_cast<size_t>(extended);
        }
        ReadId3v2Frames(major, body.size() - start, body.data() + start, info);
        return 1;
    }
    uint8_t block[kId3v1BlockSize];
    // The seek fails when the file is shorter than the block, which gives 0.
    if (fseeko(file, -static_cast<off_t>(kId3v1BlockSize), SEEK_END) != 0 ||
        fread(block, 1, sizeof block, file) != sizeof block)
        return 0;
    if (std::memcmp(block, "TAG", 3) == 0)
        ReadId3v1Tag(block, info);
    return 1;
}

int ReadTags(const char* path, ConvertFileInfo* info)
{
    FILE* file = win_fopen(path, "rb");
    if (file == nullptr)
        return 0;
    // The stream's early returns all come back here, so the file is closed in one place.
    const int result = ReadTagsFromStream(file, info);
    fclose(file);
    return result;
}

}  // namespace cd_import
