// A palette of up to 256 colours with the nearest-colour search that colour writes into an indexed
// bitmap use.
#pragma once

#include <array>
#include <cstdint>

namespace zov::pictures {

struct PaletteColor {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

class ColorPalette {
public:
    // Missing green or blue arrays repeat red; at most 256 entries are kept.
    ColorPalette(int32_t count, const uint8_t* red, const uint8_t* green, const uint8_t* blue);

    int32_t Count() const { return count_; }
    // The entry closest to the colour by squared distance; the first of equals. 0 for an empty palette.
    int32_t Nearest(uint8_t red, uint8_t green, uint8_t blue) const;
    // Black outside the palette.
    PaletteColor Entry(int32_t index) const;

private:
    std::array<PaletteColor, 256> entries_{};
    int32_t count_ = 0;
};

}  // namespace zov::pictures
