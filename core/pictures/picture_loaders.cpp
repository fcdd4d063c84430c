/*
 * Chooses the loader for a picture type and moves the region into it; GIF, XPM and unknown types
 * yield null, which callers must check for.
 */
#include "core/pictures/picture_loaders.h"

namespace zov::pictures {

int32_t CBmpLoader::Load(const char* path)
{
    if (path != nullptr)
        region_.path = path;
    // No bitmap is ever made here, so a BMP ends like a failed load.
    return 0;
}

std::unique_ptr<CImageFile> MakePictureLoader(PictureType type, PictureRegion region)
{
    switch (type) {
    case kPictureBmp: return std::make_unique<CBmpLoader>(std::move(region));
    case kPictureJpeg: return std::make_unique<CJpegLoader>(std::move(region));
    case kPicturePng: return std::make_unique<CPngLoader>(std::move(region));
    case kPictureTiff: return std::make_unique<CTiffLoader>(std::move(region));
    default: return nullptr;
    }
}

}  // namespace zov::pictures
