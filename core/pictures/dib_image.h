// The decoded picture: a packed device-independent bitmap (a 40-byte info header, the colour table and
// the pixel rows, bottom row first, each row padded to 4 bytes) in one zero-filled block, so that it
// can be handed on as it stands. Colour pictures are 24 bits per pixel in blue-green-red order; grey and
// palette pictures hold indices into the colour table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/pictures/color_palette.h"
#include "core/pictures/zeroed_block.h"

namespace zov::pictures {

constexpr size_t kInfoHeaderSize = 40;
// Bitmaps larger than this are refused: a picture of a menu page is a screen, not a poster.
constexpr uint64_t kMaxPixelBytes = 256ull << 20;

enum DibFlags : int32_t {
    kDibIndexed = 1,      // colour writes pick the nearest palette entry
    kDibHasPalette = 2,
};

class CDibImage {
public:
    CDibImage() = default;
    virtual ~CDibImage();
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;

    virtual bool IsInside(int32_t x, int32_t y) const;
    // Makes a new zero-filled bitmap; the stride, or 0 when the size is refused or cannot be allocated.
    virtual int32_t Create(int32_t width, int32_t height, int32_t bits, int32_t flags);
    virtual int32_t GetPixelIndex(int32_t x, int32_t y) const;
    virtual int32_t GetPixelRGB(int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b) const;
    virtual int32_t SetPixelIndex(int32_t x, int32_t y, uint8_t value);
    virtual int32_t SetPixelRGB(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
    // Decodes the picture; 1 when decoded. The base decodes nothing.
    virtual int32_t Load(const char* path);
    virtual int32_t Reserved() { return 0; }

    // Missing green or blue arrays repeat red.
    void SetPalette(int32_t count, const uint8_t* red, const uint8_t* green, const uint8_t* blue);
    // Packed red-green-blue triples; only when no palette exists yet.
    void SetPaletteRGB(int32_t count, const uint8_t* triples);
    void SetGrayPalette(int32_t count);

    bool HasBits() const { return pixels_ != nullptr; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Bits() const { return bits_; }
    int32_t Flags() const { return flags_; }
    int32_t Stride() const { return stride_; }
    uint8_t* Pixels() { return pixels_; }
    const uint8_t* Pixels() const { return pixels_; }
    // Stored row r (0 = the bottom line of the picture).
    uint8_t* Row(int32_t r) { return pixels_ + static_cast<size_t>(r) * static_cast<size_t>(stride_); }
    const uint8_t* Row(int32_t r) const { return pixels_ + static_cast<size_t>(r) * static_cast<size_t>(stride_); }
    // The whole packed block: header, colour table, pixels.
    const ZeroedBlock& Block() const { return block_; }
    uint32_t ColorTableEntries() const { return tableEntries_; }
    // Colour table entry i as blue, green, red, 0.
    const uint8_t* ColorTableEntry(uint32_t i) const { return block_.data() + kInfoHeaderSize + 4 * i; }
    const ColorPalette* Palette() const { return palette_.get(); }

    static int32_t StrideFor(int32_t width, int32_t bits);

private:
    void Free();

    ZeroedBlock block_;
    uint8_t* pixels_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bits_ = 0;
    int32_t flags_ = 0;
    int32_t stride_ = 0;
    uint32_t tableEntries_ = 0;
    std::unique_ptr<ColorPalette> palette_;
};

}  // namespace zov::pictures
