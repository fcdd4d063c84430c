// For the kit's test programs that show a window on a real X display and report to a driving script on
// stdout: the start-up they share, their printed lines and the icons they register.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/png_file.h"
#include "platform/present/present.h"

namespace kit_x11 {

// Checks the command line (the work folder) and starts the X presenter. Returns -1 to go on, or the
// exit code: 2 for a wrong command line, 77 (skipped) without an X display.
inline int BeginKitProgram(int argc, const char* name)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <work folder>\n", name);
        return 2;
    }
    if (platform::present::Start() != platform::present::Kind::x11) {
        std::fprintf(stderr, "no X display\n");
        return 77;
    }
    return -1;
}

inline void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A square of one colour as PNG bytes, through a file of the work folder.
inline std::string SquarePng(const std::string& folder, int size, uint32_t pixel)
{
    platform::gdi::Bitmap square(size, size);
    square.Fill(pixel);
    const std::string path = folder + "/square" + std::to_string(size) + "-" + std::to_string(pixel) + ".png";
    if (!platform::gdi::WritePng(square, path))
        return {};
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace kit_x11
