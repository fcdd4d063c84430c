// Which kind of picture a file holds: by the extension of its name, or by its first bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "package_registry.h"

namespace zov::pictures {

enum PictureType : int32_t {
    kPictureNone = -1,
    kPictureBmp = 0,
    kPictureJpeg = 1,
    kPictureGif = 2,
    kPictureXpm = 3,
    kPicturePng = 4,
    kPictureTiff = 5,
};

// The text after the last dot, cut at a colon within it; kPictureNone without a known extension.
PictureType PictureTypeFromPath(std::string_view path);

// The type that the first 8 bytes name; kPictureNone when fewer than 8 bytes could be read.
PictureType PictureTypeFromSignature(const uint8_t* bytes, size_t count);

// Opens the path through the source, reads 8 bytes at the offset and closes.
PictureType DetectPictureType(IPackageDataSource& source, const char* path, uint32_t offset);

}  // namespace zov::pictures
