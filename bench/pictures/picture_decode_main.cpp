// picture-decode IN OUT.ppm: decodes a JPEG, PNG or TIFF picture through the core's picture loading
// and writes it as a binary PPM, top line first. IN@OFFSET reads a picture stored at that byte offset
// inside a larger file (a block of a package). Exit code 1 when no bitmap was made.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/pictures/picture_loaders.h"
#include "core/pictures/plain_file_source.h"
#include "core/pictures/ppm_writer.h"
#include "core/pictures/zov_picture.h"

namespace {

using namespace zov::pictures;

// "name@123" names a region at offset 123; a name whose text after the last '@' is not a number is
// a plain path.
bool SplitOffset(const std::string& arg, std::string& path, uint32_t& offset)
{
    path = arg;
    offset = 0;
    const size_t at = arg.rfind('@');
    if (at == std::string::npos || at + 1 == arg.size())
        return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(arg.c_str() + at + 1, &end, 10);
    if (*end != '\0' || value > 0x7FFFFFFF)
        return false;
    path = arg.substr(0, at);
    offset = static_cast<uint32_t>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture-decode IN[@OFFSET] OUT.ppm\n");
        return 2;
    }
    std::string path;
    uint32_t offset = 0;
    std::shared_ptr<CImageFile> image;
    if (SplitOffset(argv[1], path, offset)) {
        CPlainFileSource source;
        const PictureType type = DetectPictureType(source, path.c_str(), offset);
        std::unique_ptr<CImageFile> loader = MakePictureLoader(type, PictureRegion{path, offset, 0, nullptr});
        if (loader != nullptr)
            loader->Load(path.c_str());
        image = std::move(loader);
    } else {
        CZovPicture picture(nullptr, path, kPictureNone);
        image = picture.Image();
    }
    if (image == nullptr || !image->HasBits()) {
        std::fprintf(stderr, "picture-decode: no picture decoded from %s\n", argv[1]);
        return 1;
    }
    if (!WritePpm(*image, argv[2])) {
        std::fprintf(stderr, "picture-decode: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
