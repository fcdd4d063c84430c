// Reading the PNM files that the outside tools write (P5 grey, P6 colour, maxval 255 or 65535) as
// 8-bit red-green-blue triples, top line first; 16-bit samples keep their high byte.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace core_pictures_test {

struct Pnm {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    bool ok = false;
};

inline Pnm ReadPnm(const std::string& path)
{
    Pnm pnm;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> pnm.width >> pnm.height >> maxval;
    in.get();
    if (!in || (magic != "P5" && magic != "P6") || (maxval != 255 && maxval != 65535))
        return pnm;
    const int channels = magic == "P6" ? 3 : 1;
    const int sampleBytes = maxval == 255 ? 1 : 2;
    std::vector<uint8_t> raw(static_cast<size_t>(pnm.width) * pnm.height * channels * sampleBytes);
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    if (!in)
        return pnm;
    pnm.rgb.resize(static_cast<size_t>(pnm.width) * pnm.height * 3);
    for (size_t p = 0; p < static_cast<size_t>(pnm.width) * pnm.height; ++p)
        for (int c = 0; c < 3; ++c)
            pnm.rgb[3 * p + c] = raw[(p * channels + (channels == 3 ? c : 0)) * sampleBytes];
    pnm.ok = true;
    return pnm;
}

}  // namespace core_pictures_test
