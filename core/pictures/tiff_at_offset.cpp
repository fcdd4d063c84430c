#include "core/pictures/tiff_at_offset.h"

#include "core/pictures/dib_image.h"
#include "core/pictures/tiff_library.h"

#include <algorithm>
#include <cstring>

namespace zov::pictures {
namespace {

// The client handle: one per open TIFF, so that several may be open at once.
struct TiffRegion {
    IPackageDataSource* source;
    int64_t offset;    // where the TIFF begins in the file
    int64_t size;      // bytes of the TIFF
    int64_t position;  // relative to offset
};

TiffRegion* RegionOf(thandle_t handle)
{
    return static_cast<TiffRegion*>(handle);
}

tmsize_t ReadRegion(thandle_t handle, void* buffer, tmsize_t size)
{
    TiffRegion* region = RegionOf(handle);
    if (size <= 0 || region->position >= region->size)
        return 0;
    const int64_t count = std::min<int64_t>(size, region->size - region->position);
    const int64_t at = region->offset + region->position;
    if (at > INT32_MAX || count > INT32_MAX - at)
        return 0;
    int32_t read = 0;
    region->source->ReadAt(static_cast<int32_t>(at), static_cast<int32_t>(count), &read, buffer);
    region->position += std::max<int32_t>(read, 0);
    return read;
}

tmsize_t WriteRegion(thandle_t, void*, tmsize_t)
{
    return 0;  // read-only
}

toff_t SeekRegion(thandle_t handle, toff_t position, int whence)
{
    TiffRegion* region = RegionOf(handle);
    int64_t target = static_cast<int64_t>(position);
    if (whence == SEEK_CUR)
        target += region->position;
    else if (whence == SEEK_END)
        target += region->size;
    if (target < 0 || position > static_cast<toff_t>(INT64_MAX / 2))
        return static_cast<toff_t>(-1);
    region->position = target;
    return static_cast<toff_t>(target);
}

int CloseRegion(thandle_t handle)
{
    TiffRegion* region = RegionOf(handle);
    region->source->Close();
    delete region;
    return 0;
}

toff_t SizeOfRegion(thandle_t handle)
{
    return static_cast<toff_t>(RegionOf(handle)->size);
}

// Never mapped: the region is read through its source.
int MapRegion(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapRegion(thandle_t, void*, toff_t) {}

}  // namespace

TIFF* TiffOpenAt(IPackageDataSource& source, const char* name, const char* mode, uint32_t offset, uint32_t size)
{
    const TiffLibrary* library = Tiff();
    if (library == nullptr || name == nullptr || mode == nullptr || mode[0] != 'r' || std::strchr(mode, '+') != nullptr)
        return nullptr;
    if (source.Open(name) != S_OK) {
        library->ErrorExt(nullptr, "TIFFOpen", "%s: Cannot open", name);
        return nullptr;
    }
    int64_t length = size;
    if (length == 0) {
        int32_t fileSize = 0;
        source.GetSize(&fileSize);
        length = std::max<int64_t>(0, static_cast<int64_t>(fileSize) - offset);
    }
    auto* region = new TiffRegion{&source, offset, length, 0};
    // A crafted directory can make the library ask for gigabytes for one strip; no picture we show needs a
    // block larger than the largest bitmap we accept.
    TIFFOpenOptions* options = library->OpenOptionsAlloc();
    if (options != nullptr)
        library->OpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxPixelBytes));
    TIFF* tiff = library->ClientOpenExt(name, mode, region, ReadRegion, WriteRegion, SeekRegion, CloseRegion,
                                        SizeOfRegion, MapRegion, UnmapRegion, options);
    library->OpenOptionsFree(options);
    if (tiff == nullptr) {
        // A refused open does not call the close procedure.
        source.Close();
        delete region;
    }
    return tiff;
}

}  // namespace zov::pictures
