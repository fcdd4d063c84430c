// A bitmap as a binary PPM (top line first, red-green-blue), for outside tools to judge.
#pragma once

#include <string>
#include <vector>

#include "core/pictures/dib_image.h"

namespace zov::pictures {

// Line y of the picture (0 = top) as red-green-blue triples.
void TopDownLine(const CDibImage& image, int32_t y, uint8_t* out);
// The picture's pixels top line first as red-green-blue triples.
std::vector<uint8_t> TopDownRgb(const CDibImage& image);
bool WritePpm(const CDibImage& image, const std::string& path);

}  // namespace zov::pictures
