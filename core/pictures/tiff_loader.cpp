// TIFF through libtiff's RGBA interface, read through the region's data source at its offset.
#include <new>
#include <vector>

#include "core/pictures/picture_loaders.h"
#include "core/pictures/tiff_at_offset.h"
#include "core/pictures/tiff_library.h"

namespace zov::pictures {

// A null path keeps the one already in region_. The result is 1 only once a bitmap has been filled
// from the raster.
int32_t CTiffLoader::Load(const char* path)
{
    if (path != nullptr)
        region_.path = path;
    const TiffLibrary* library = Tiff();
    if (library == nullptr)
        return 0;
    // The "m" asks libtiff not to map the file, which suits a region that is read through
    // callbacks.
    TIFF* tiff = TiffOpenAt(Source(), region_.path.c_str(), "rm", region_.offset, region_.size);
    if (tiff == nullptr)
        return 0;
    int32_t result = 0;
    char message[1024] = {};
    TIFFRGBAImage reader{};
    // The 0 tells libtiff not to stop at the first read error, so a damaged picture can still give
    // its readable part.
    if (library->RGBAImageOK(tiff, message) && library->RGBAImageBegin(&reader, tiff, 0, message)) {
        // Widened before multiplying: 70000 x 70000 is 4,900,000,000, which in 32 bits would wrap
        // to 605,032,704 and could slip under the limit below.
        const uint64_t pixels = static_cast<uint64_t>(reader.width) * reader.height;
        if (pixels * 3 <= kMaxPixelBytes &&
            Create(static_cast<int32_t>(reader.width), static_cast<int32_t>(reader.height), 24, -1) != 0) {
            std::vector<uint32_t> raster;
            try {
                // The raster takes four bytes a pixel against the bitmap's three, so it can fail
                // to fit even after Create succeeded.
                raster.resize(static_cast<size_t>(pixels));
            } catch (const std::bad_alloc&) {
                raster.clear();
            }
            // The raster starts with the bottom line, as the bitmap does. A picture that fails part way
            // keeps what was read; the rest stays black.
            if (!raster.empty()) {
                reader.req_orientation = ORIENTATION_BOTLEFT;
                library->RGBAImageGet(&reader, raster.data(), reader.width, reader.height);
                for (int32_t r = 0; r < Height(); ++r) {
                    const uint32_t* in = raster.data() + static_cast<size_t>(r) * reader.width;
                    uint8_t* out = Row(r);
                    for (int32_t x = 0; x < Width(); ++x, out += 3) {
                        // libtiff packs red in the lowest byte and the bitmap stores blue first:
                        // 0xFF332211 is written as 33 22 11, and the alpha byte is dropped.
                        out[0] = static_cast<uint8_t>(TIFFGetB(in[x]));
                        out[1] = static_cast<uint8_t>(TIFFGetG(in[x]));
                        out[2] = static_cast<uint8_t>(TIFFGetR(in[x]));
                    }
                }
                result = 1;
            } else {
                Create(0, 0, 0, 0);
            }
        }
        // Only a reader that Begin accepted is ended, and before the TIFF it refers to is closed.
        library->RGBAImageEnd(&reader);
    }
    library->Close(tiff);
    return result;
}

}  // namespace zov::pictures
