/*
 * Finds a picture's type in two independent ways: from the extension in its path, looked up in a
 * sorted table, or from its leading bytes. DetectPictureType supplies those bytes from a data
 * source, which it opens and closes itself. Neither way falls back on the other; the caller picks.
 */
#include "core/pictures/picture_type.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/util/text_utils.h"

namespace zov::pictures {
namespace {

struct ExtensionEntry {
    const char* extension;
    PictureType type;
};

// Sorted by name for the binary search.
constexpr ExtensionEntry kExtensions[] = {
    {"BMP", kPictureBmp}, {"GIF", kPictureGif}, {"JPG", kPictureJpeg},
    {"PNG", kPicturePng}, {"TIF", kPictureTiff}, {"XPM", kPictureXpm},
};

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

}  // namespace

PictureType PictureTypeFromPath(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == path.size())
        return kPictureNone;
    // "a.jpg:2" gives "jpg:2" here and "jpg" after the cut. A dot in a folder name, as in "a.b/c",
    // gives "b/c", which matches nothing.
    std::string extension(path.substr(dot + 1));
    const size_t colon = extension.find(':');
    if (colon != std::string::npos)
        extension.resize(colon);
    const auto* begin = std::begin(kExtensions);
    const auto* end = std::end(kExtensions);
    const auto* found = std::lower_bound(begin, end, extension, [](const ExtensionEntry& e, const std::string& x) {
        return CompareNoCase(e.extension, x.c_str(), kCompareWholeOfB) < 0;
    });
    // The search yields the first entry not below the extension, which need not be equal. The
    // lengths must agree as well, so "jpeg" is not taken for JPG.
    if (found != end && CompareNoCase(found->extension, extension.c_str(), kCompareWholeOfB) == 0 &&
        std::strlen(found->extension) == extension.size())
        return found->type;
    return kPictureNone;
}

PictureType PictureTypeFromSignature(const uint8_t* bytes, size_t count)
{
    // Even the two-byte marks below need all 8 bytes, so the later checks can index freely.
    if (count < 8)
        return kPictureNone;
    if (std::memcmp(bytes, kPngSignature, 8) == 0)
        return kPicturePng;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8)
        return kPictureJpeg;
    if (bytes[0] == 'B' && bytes[1] == 'M')
        return kPictureBmp;
    // TIFF states its byte order first: after II the number 42 is stored low byte first, after MM
    // high byte first.
    if (bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0)
        return kPictureTiff;
    if (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42)
        return kPictureTiff;
    return kPictureNone;
}

PictureType DetectPictureType(IPackageDataSource& source, const char* path, uint32_t offset)
{
    if (source.Open(path) != S_OK)
        return kPictureNone;
    uint8_t head[8] = {};
    int32_t read = 0;
    // At a larger offset nothing is read, the count stays 0 and the answer is kPictureNone.
    if (offset <= INT32_MAX - 8)
        source.ReadAt(static_cast<int32_t>(offset), 8, &read, head);
    source.Close();
    return PictureTypeFromSignature(head, read == 8 ? 8 : 0);
}

}  // namespace zov::pictures
