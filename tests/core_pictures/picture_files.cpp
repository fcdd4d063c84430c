/*
 * Makes, once per process, the pictures that the tests read, along with the reference images that
 * outside tools decode from them. Shared() checks that the tools exist, writes the PPM and PGM
 * sources with the helpers at the top, then runs shell steps in the temporary folder, later ones
 * reading what earlier ones wrote. A missing tool or a failed step ends the work before ready is
 * set and puts its text into missing, so callers have to look at ready before they use a path.
 * ReadBytes and WriteBytes move whole files and work without the tools.
 */
#include "tests/core_pictures/picture_files.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "tests/support/outside_tool.h"

namespace core_pictures_test {
namespace {

// Neither side is a multiple of 8 or 4, which leaves partial JPEG blocks at the edges and rows
// that need padding. The decoding tests spell out 61 and 47, so the numbers have to change
// together.
constexpr int kWidth = 61;
constexpr int kHeight = 47;

// Colour ramps with a few sharp edges; `maxval` 255 or 65535.
void WriteSource(const std::string& path, int maxval)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << ' ' << kHeight << '\n' << maxval << '\n';
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Red runs from 0 to 255 across and green from 0 to 255 down; blue jumps between 35
            // and 220 in squares of 8 pixels.
            const int rgb[3] = {x * 255 / (kWidth - 1), y * 255 / (kHeight - 1), (x / 8 + y / 8) % 2 ? 220 : 35};
            for (int v : rgb) {
                if (maxval == 255) {
                    out.put(static_cast<char>(v));
                } else {
                    // Times 257 stretches 0..255 to 0..65535. The addition of up to 199 could pass
                    // 65535, so the value is capped before it is split into bytes.
                    const int deep = v * 257 + (x * 37 + y * 11) % 200;  // low bytes that differ
                    // A PNM with a maxval above 255 has two bytes a sample, high byte first.
                    out.put(static_cast<char>(std::min(deep, 65535) >> 8));
                    out.put(static_cast<char>(std::min(deep, 65535) & 0xFF));
                }
            }
        }
    }
}

// Noise, 401 x 301: its JPEG is some hundred kilobytes, so a decoder reading a file in pieces reads
// many of them.
void WriteNoise(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n401 301\n255\n";
    uint32_t seed = 12345;
    for (int i = 0; i < 401 * 301 * 3; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after a short
        // while.
        out.put(static_cast<char>(seed >> 24));
    }
}

// Five colours, for a 4-bit palette.
void WriteFiveColours(const std::string& path)
{
    // Five is one more than 2 bits can number, so the smallest palette depth that PNG offers for
    // them is 4 bits.
    static const unsigned char kColours[5][3] = {{0, 0, 0}, {255, 255, 255}, {200, 30, 40}, {10, 160, 90}, {40, 60, 250}};
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            out.write(reinterpret_cast<const char*>(kColours[(x / 5 + y / 3) % 5]), 3);
}

// A soft alpha ramp with fully clear and fully opaque corners.
void WriteMask(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << kWidth << ' ' << kHeight << "\n255\n";
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            out.put(static_cast<char>(x < 5 ? 0 : x > 55 ? 255 : (x * 4 + y) % 256));
}

}  // namespace

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

PictureFiles& PictureFiles::Shared()
{
    static PictureFiles files;
    static bool made = false;
    if (made)
        return files;
    // Set before the work starts, so a failure is remembered and not tried again by each test.
    made = true;
    for (const char* tool : {"cjpeg", "djpeg", "pnmtopng", "pngtopnm", "pnmtotiff", "tiffcp", "tiff2rgba",
                             "tifftopnm", "ppmtobmp", "pamtogif", "ppmtopgm", "pnmdepth"}) {
        if (!test_support::HaveTool(tool)) {
            files.missing = tool;
            return files;
        }
    }
    const std::string d = files.folder.path() + "/";
    WriteSource(d + "source.ppm", 255);
    WriteSource(d + "deep.ppm", 65535);
    WriteFiveColours(d + "five.ppm");
    WriteMask(d + "mask.pgm");
    WriteNoise(d + "noise.ppm");
    // The order matters: plain.tif comes before the two TIFFs copied from it, noise.jpg before its
    // cut copy, and each picture before its reference.
    const char* steps[] = {
        "cjpeg -quality 85 source.ppm > colour.jpg",
        "cjpeg -grayscale -quality 85 source.ppm > grey.jpg",
        "head -c 700 colour.jpg > truncated.jpg",
        "cjpeg -quality 95 noise.ppm > noise.jpg",
        "head -c 150000 noise.jpg > noise-cut.jpg",
        "pnmtopng source.ppm > rgb.png",
        "pnmtopng -alpha=mask.pgm source.ppm > rgba.png",
        "pnmtopng five.ppm > palette4.png",
        "pnmtopng -interlace source.ppm > interlaced.png",
        "pnmtopng deep.ppm > deep.png",
        "ppmtopgm source.ppm | pnmdepth 3 | pnmtopng > grey2.png",
        "pnmtotiff source.ppm > plain.tif",
        "tiffcp -L plain.tif little.tif",
        "tiffcp -B plain.tif big.tif",
        "ppmtobmp source.ppm > picture.bmp",
        "pamtogif five.ppm > picture.gif",
        // What the tools make of them.
        "djpeg -pnm colour.jpg > colour.jpg.pnm",
        "djpeg -pnm grey.jpg > grey.jpg.pnm",
        "djpeg -pnm truncated.jpg > truncated.jpg.pnm || test -s truncated.jpg.pnm",  // 2: warnings
        "djpeg -pnm noise.jpg > noise.jpg.pnm",
        "djpeg -pnm noise-cut.jpg > noise-cut.jpg.pnm || test -s noise-cut.jpg.pnm",
        "pngtopnm rgb.png > rgb.png.pnm",
        "pngtopnm -mix -background rgb:1f/7f/ff rgba.png > rgba.png.pnm",
        "pngtopnm palette4.png > palette4.png.pnm",
        "pngtopnm interlaced.png > interlaced.png.pnm",
        "pngtopnm deep.png > deep.png.pnm",
        "pngtopnm grey2.png | pnmdepth 255 > grey2.png.pnm",
        "tiff2rgba -n little.tif little-rgba.tif && tifftopnm little-rgba.tif > little.tif.pnm",
        "tiff2rgba -n big.tif big-rgba.tif && tifftopnm big-rgba.tif > big.tif.pnm",
    };
    for (const char* step : steps) {
        // The braces tie the whole step to the cd. Without them a failed cd would still run what
        // follows the || in some steps.
        if (!test_support::RunQuietly("cd '" + d + "' && { " + step + "; }")) {
            files.missing = step;
            return files;
        }
    }
    // Reached only when every step has succeeded, so ready means that the whole set is there.
    files.ready = true;
    return files;
}

}  // namespace core_pictures_test
