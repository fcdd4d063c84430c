// The base of the picture loaders: a bitmap decoded from a region of a file (the whole file, or a block
// of a package) read through a data source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/pictures/dib_image.h"
#include "core/pictures/plain_file_source.h"
#include "package_registry.h"

namespace zov::pictures {

// Whole-file reads stop here: no picture a page shows comes near it.
constexpr int64_t kMaxPictureFileBytes = 64ll << 20;

struct PictureRegion {
    std::string path;
    uint32_t offset = 0;
    uint32_t size = 0;                     // 0: to the end of the file
    IPackageDataSource* source = nullptr;  // null: the plain file source
};

class CImageFile : public CDibImage {
public:
    explicit CImageFile(PictureRegion region) : region_(std::move(region)) {}

    const PictureRegion& Region() const { return region_; }

protected:
    // The region's bytes as far as they could be read; false when nothing could be read.
    bool ReadWhole(std::vector<uint8_t>& out);
    // For decoders that read piece by piece: opens the source and answers the region's size, or 0 (source
    // closed) when it cannot be opened or its size is refused.
    int64_t OpenRegion();
    // Up to count bytes from position on within the opened region; the count that arrived (a short read
    // ends the region).
    size_t ReadRegion(int64_t position, uint8_t* buffer, size_t count);
    void CloseRegion() { Source().Close(); }
    IPackageDataSource& Source();

    PictureRegion region_;

private:
    std::unique_ptr<CPlainFileSource> plain_;
};

}  // namespace zov::pictures
