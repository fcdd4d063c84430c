// PNG files of kit bitmaps (libpng), for the headless presenter's screenshots and golden images.
#pragma once

#include <string>

#include "platform/gdi/bitmap.h"

namespace platform::gdi {

// Writes the bitmap as an 8-bit RGB PNG; false when the file cannot be written.
bool WritePng(const Bitmap& bitmap, const std::string& path);
// Reads an 8-bit RGB or RGBA PNG (alpha dropped); false when the file is missing or not such a PNG.
bool ReadPng(const std::string& path, Bitmap& out);

}  // namespace platform::gdi
