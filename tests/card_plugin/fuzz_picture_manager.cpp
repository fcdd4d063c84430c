// Fuzz target: POB000.POM, and the same bytes as the header and link path of a POB%03d.SP1 file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "card/plugin/sdaudio/picture_manager_file.h"
#include "card/plugin/sdaudio/sd_audio_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sdaudio;
    std::vector<uint8_t> image(kPomImageSize);
    const size_t n = size < kPomImageSize ? size : kPomImageSize;
    if (n != 0)
        std::memcpy(image.data(), data, n);
    if (CheckPictureManager(image.data(), n) == kSdOk && PictureCount(image.data()) > kMaxPictures)
        __builtin_trap();

    Sp1Header header;
    if (ParseSp1Header(data, size, &header) == kSdOk && header.isLink) {
        std::string name;
        // A followed name is one plain file name of the folder (a 0x5C may only be a trail byte).
        if (Sp1LinkTarget(data + kSp1HeaderSize, size - kSp1HeaderSize, &name) &&
            (name.empty() || name == "." || name == ".." || name.find(':') != std::string::npos ||
             name.find('/') != std::string::npos || name[0] == '\\'))
            __builtin_trap();
    }
    return 0;
}
