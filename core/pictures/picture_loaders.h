// The loaders of the picture types: each decodes its region into the bitmap it is. Load answers 1 when
// a bitmap was made, 0 when not; a refused or broken picture leaves no bitmap behind.
#pragma once

#include <memory>

#include "core/pictures/image_file.h"
#include "core/pictures/picture_type.h"

namespace zov::pictures {

// Recognised only: records the path.
class CBmpLoader final : public CImageFile {
public:
    using CImageFile::CImageFile;
    int32_t Load(const char* path) override;
};

class CJpegLoader final : public CImageFile {
public:
    using CImageFile::CImageFile;
    int32_t Load(const char* path) override;

private:
    class RegionInput;
};

class CPngLoader final : public CImageFile {
public:
    using CImageFile::CImageFile;
    int32_t Load(const char* path) override;
};

class CTiffLoader final : public CImageFile {
public:
    using CImageFile::CImageFile;
    int32_t Load(const char* path) override;
};

// The loader of a type (BMP, JPEG, PNG, TIFF); null for the others.
std::unique_ptr<CImageFile> MakePictureLoader(PictureType type, PictureRegion region);

// The decoders over bytes in memory, shared by the loaders and the fuzz targets; 1 when decoded.
int32_t DecodeJpeg(const uint8_t* data, size_t size, CDibImage& image);
int32_t DecodePng(const uint8_t* data, size_t size, CDibImage& image);

}  // namespace zov::pictures
