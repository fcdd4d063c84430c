/*
 * Edits and checks the picture manager as a 2048-byte big-endian image, and decodes the header and
 * link path of an SP1 object. An entry's state and the separate picture count have to agree, so
 * the functions that take or free a number change both, and CheckPictureManager refuses an image
 * where they differ. For a link, ParseSp1Header gives the length and Sp1LinkTarget then gets the
 * bytes behind the header, which SplitPath cuts into parts.
 */
#include "card/plugin/sdaudio/picture_manager_file.h"

#include <cstring>
#include <vector>

#include "big_endian.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"
#include "card/plugin/sdaudio/text_records.h"

namespace sdaudio {

void InitNewPictureManager(uint8_t* image)
{
    std::memset(image, 0, kPomImageSize);
    std::memcpy(image + pom::kId, "A6", 2);
}

// number is not checked and must be 1..999: entry 1 is at byte 8, entry 999 at byte 2004.
uint16_t PictureEntry(const uint8_t* image, unsigned number)
{
    return be::Load16(image + pom::kEntries + 2 * size_t(number - 1));
}

void SetPictureEntry(uint8_t* image, unsigned number, uint16_t entry)
{
    be::Store16(image + pom::kEntries + 2 * size_t(number - 1), entry);
}

unsigned PictureCount(const uint8_t* image) { return be::Load16(image + pom::kCount) & 0x3FF; }

void SetPictureCount(uint8_t* image, unsigned count)
{
    const uint16_t word = be::Load16(image + pom::kCount);
    be::Store16(image + pom::kCount, uint16_t((word & 0xFC00) | (count & 0x3FF)));
}

int CheckPictureManager(const uint8_t* image, size_t bytesRead)
{
    if (bytesRead != kPomImageSize || std::memcmp(image + pom::kId, "A6", 2) != 0)
        return kSdInvalidFile;
    // The word is compared whole, so a set bit among 15-10 also makes it exceed 999.
    const unsigned count = be::Load16(image + pom::kCount);
    if (count > kMaxPictures)
        return kSdInvalidFile;
    unsigned used = 0;
    for (unsigned n = 1; n <= kMaxPictures; ++n) {
        const uint16_t entry = PictureEntry(image, n);
        if (PictureEntryInUse(entry)) {
            if (PictureEntryUses(entry) >= kMaxPictureUses)
                return kSdInvalidFile;
            ++used;
        } else if ((entry & 0xC000) == 0 && (entry & 0x7FF) != 0) {
            // An entry with 00 in its top bits must have no uses left over; top bits 10 and 11
            // pass without being counted.
            return kSdInvalidFile;
        }
    }
    return used == count ? kSdOk : kSdInvalidFile;
}

unsigned AttachPictureUse(uint8_t* image, unsigned number)
{
    const unsigned uses = PictureEntryUses(PictureEntry(image, number)) + 1;
    SetPictureEntry(image, number, uint16_t(0x4000 | (uses & 0x7FF)));
    return uses;
}

// A stored count of 0 is handled like 1, so the subtraction cannot go below zero. From 0x4002 the
// entry becomes 0x4001; from 0x4001 it becomes 0 and the number is free.
unsigned DetachPictureUse(uint8_t* image, unsigned number)
{
    const unsigned uses = PictureEntryUses(PictureEntry(image, number));
    if (uses <= 1) {
        SetPictureEntry(image, number, 0);
        const unsigned count = PictureCount(image);
        SetPictureCount(image, count > 0 ? count - 1 : 0);
        return 0;
    }
    SetPictureEntry(image, number, uint16_t(0x4000 | (uses - 1)));
    return uses - 1;
}

// The new entry is in use with no uses, 0x4000; the first AttachPictureUse makes it 0x4001.
void AddPictureEntry(uint8_t* image, unsigned number)
{
    SetPictureEntry(image, number, 0x4000);
    SetPictureCount(image, PictureCount(image) + 1);
}

void DeletePictureEntry(uint8_t* image, unsigned number)
{
    SetPictureEntry(image, number, 0);
    const unsigned count = PictureCount(image);
    SetPictureCount(image, count > 0 ? count - 1 : 0);
}

int ParseSp1Header(const uint8_t* data, size_t size, Sp1Header* out)
{
    if (size < kSp1HeaderSize || be::Load16(data) != kSp1Marker)
        return kSdInvalidFile;
    out->isLink = (data[3] & 1) != 0;
    out->leadingLength = be::Load32(data + 4);
    return kSdOk;
}

static bool IsShiftJisTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Splits a Shift-JIS path at '\' and '/', keeping a lead byte and its trail byte together. An empty
// list for a path that is not valid Shift-JIS or holds a control character.
static std::vector<std::string> SplitPath(const uint8_t* path, size_t size)
{
    // Starts with one empty part, so back() is valid from the first byte and a leading separator
    // leaves "" in front.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = path[i];
        if (c < 0x20)
            return {};
        if (IsShiftJisLeadByte(c)) {
            if (i + 1 >= size || !IsShiftJisTrailByte(path[i + 1]))
                return {};
            parts.back().push_back(char(c));
            parts.back().push_back(char(path[++i]));
        } else if (c == '\\' || c == '/') {
            parts.emplace_back();
        } else {
            parts.back().push_back(char(c));
        }
    }
    return parts;
}

static bool EqualsNoCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (x != b[i])
            return false;
    }
    return true;
}

// The path ends at the first zero byte or at size. For "a:/sd_audio/POB001.JPG" the parts are
// "a:", "sd_audio" and the name; a trailing separator would add a fourth part and is refused.
bool Sp1LinkTarget(const uint8_t* path, size_t size, std::string* fileName)
{
    size_t length = 0;
    while (length < size && path[length] != 0)
        ++length;
    const std::vector<std::string> parts = SplitPath(path, length);
    // Either "X:", "SD_AUDIO", name or "", "SD_AUDIO", name.
    if (parts.size() != 3)
        return false;
    const std::string& root = parts[0];
    const bool driveRoot = root.size() == 2 && root[1] == ':' &&
                           ((root[0] >= 'A' && root[0] <= 'Z') || (root[0] >= 'a' && root[0] <= 'z'));
    if (!(driveRoot || root.empty()) || !EqualsNoCase(parts[1], "SD_AUDIO"))
        return false;
    const std::string& name = parts[2];
    // A dot name or a colon could lead out of the folder that the caller puts in front of the
    // name.
    if (name.empty() || name == "." || name == ".." || name.find(':') != std::string::npos)
        return false;
    *fileName = name;
    return true;
}

} // namespace sdaudio
