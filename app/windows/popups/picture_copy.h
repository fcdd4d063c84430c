// Copying the changed part of a page's picture into the pop-up's bitmap section. The core hands a
// rectangle's pixels as a block of 24-bit rows, bottom row first, each padded to 4 bytes; the section is
// the kit's own 32-bit pixels, bottom-up, so rows are widened while they are copied (a 24-bit section
// would be converted again by the kit at every paint). Every rectangle is clipped to the picture and to the section before a byte moves,
// so a rectangle past an edge, or a page resized since the section was made, writes nothing outside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

struct PictureSection {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    size_t stride = 0;  // bytes per row: 4 a pixel
};

inline constexpr int kPictureBitsPerPixel = 24;
inline constexpr int kSectionBitsPerPixel = 32;

// Bytes per row of a 24-bit picture `width` pixels wide, padded to 4.
size_t PictureRowBytes(int width);
// Bytes per row of the 32-bit section.
inline size_t SectionRowBytes(int width)
{
    return static_cast<size_t>(width > 0 ? width : 0) * 4;
}
// `dirty` within (0, 0, pictureWidth, pictureHeight) and within the section; empty (all zero) when
// nothing is left.
RECT ClipDirtyRect(const RECT& dirty, int pictureWidth, int pictureHeight, const PictureSection& section);
// Puts the block of `clipped` (as ClipDirtyRect gives it) at its place in the section.
void CopyBlockToSection(const uint8_t* block, size_t blockStride, const RECT& clipped, const PictureSection& section);
