/*
 * Copies up to 256 colours from separate channel arrays and finds the nearest one by a linear
 * search. count_ bounds both the search and Entry.
 */
#include "core/pictures/color_palette.h"

#include <algorithm>

namespace zov::pictures {

ColorPalette::ColorPalette(int32_t count, const uint8_t* red, const uint8_t* green, const uint8_t* blue)
{
    // A count of 300 becomes 256 and -5 becomes 0. Without red the palette is empty, so the loop
    // below touches no array.
    count_ = red == nullptr ? 0 : std::clamp(count, 0, 256);
    if (green == nullptr)
        green = red;
    if (blue == nullptr)
        blue = red;
    for (int32_t i = 0; i < count_; ++i)
        entries_[static_cast<size_t>(i)] = {red[i], green[i], blue[i]};
}

int32_t ColorPalette::Nearest(uint8_t red, uint8_t green, uint8_t blue) const
{
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < count_; ++i) {
        const PaletteColor& c = entries_[static_cast<size_t>(i)];
        const int32_t dr = c.red - red;
        const int32_t dg = c.green - green;
        const int32_t db = c.blue - blue;
        // At most 3 * 255 * 255 = 195075, well within int32_t.
        const int32_t distance = dr * dr + dg * dg + db * db;
        // Strictly less, so the lowest index wins a tie.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}

PaletteColor ColorPalette::Entry(int32_t index) const
{
    if (index < 0 || index >= count_)
        return {0, 0, 0};
    return entries_[static_cast<size_t>(index)];
}

}  // namespace zov::pictures
