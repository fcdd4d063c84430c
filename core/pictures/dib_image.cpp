/*
 * Builds a packed bitmap in one block and reads and writes its pixels as indices or colours.
 * Create comes first: it drops the old block and the palette, so a palette has to be set after it.
 * The pixel methods check the coordinates and then reach the data through Row, so y = 0 is the
 * bottom line. SetPalette keeps a ColorPalette for lookups, copies it into the block's colour
 * table and sets the flag that sends SetPixelRGB through the nearest-colour search.
 */
#include "core/pictures/dib_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "little_endian.h"

namespace zov::pictures {
namespace {

// The 16 standard VGA colours as 0x00RRGGBB, repeated through a new colour table.
constexpr uint32_t kVgaColors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// 4 bits give 16 entries and 8 bits give 256; deeper pictures have no table.
uint32_t TableEntriesFor(int32_t bits)
{
    return bits <= 8 ? 1u << bits : 0u;
}

}  // namespace

CDibImage::~CDibImage() = default;

int32_t CDibImage::StrideFor(int32_t width, int32_t bits)
{
    // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which take 4
    // words or 16 bytes. The product is formed in 64 bits so that a large width cannot overflow
    // it.
    return static_cast<int32_t>((static_cast<int64_t>(bits) * width + 31) / 32 * 4);
}

void CDibImage::Free()
{
    block_.Reset();
    pixels_ = nullptr;
    width_ = height_ = bits_ = flags_ = stride_ = 0;
    tableEntries_ = 0;
    palette_.reset();
}

bool CDibImage::IsInside(int32_t x, int32_t y) const
{
    return x >= 0 && x < width_ && y >= 0 && y < height_;
}

int32_t CDibImage::Create(int32_t width, int32_t height, int32_t bits, int32_t flags)
{
    // Done before the checks, so a refused size leaves an empty image and not the previous one.
    Free();
    if (width <= 0 || height <= 0 || !(bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 ||
                                       bits == 24 || bits == 32))
        return 0;
    // Computed in 64 bits so that the limit below is tested against the true size and not a
    // wrapped one.
    const uint64_t stride = (static_cast<uint64_t>(bits) * static_cast<uint64_t>(width) + 31) / 32 * 4;
    const uint64_t imageSize = stride * static_cast<uint64_t>(height);
    if (imageSize > kMaxPixelBytes)
        return 0;
    const uint32_t entries = TableEntriesFor(bits);
    // The block arrives zero-filled, so the header fields not stored below are 0 and the picture
    // starts with all pixel bits clear.
    if (!block_.Allocate(kInfoHeaderSize + 4 * entries + static_cast<size_t>(imageSize)))
        return 0;
    uint8_t* header = block_.data();
    le::Store32(header + 0, kInfoHeaderSize);
    le::Store32(header + 4, static_cast<uint32_t>(width));
    le::Store32(header + 8, static_cast<uint32_t>(height));  // positive: rows stored bottom-up
    le::Store16(header + 12, 1);
    le::Store16(header + 14, static_cast<uint16_t>(bits));
    le::Store32(header + 16, 0);  // uncompressed
    le::Store32(header + 20, static_cast<uint32_t>(imageSize));
    le::Store32(header + 32, entries);
    // Entry 17 gets colour 1 again, and so on. Stored little-endian, 0x00RRGGBB lands as blue,
    // green, red, 0, the order ColorTableEntry promises.
    for (uint32_t i = 0; i < entries; ++i)
        le::Store32(header + kInfoHeaderSize + 4 * i, kVgaColors[i % 16]);
    width_ = width;
    height_ = height;
    bits_ = bits;
    // Fits, because the limit on imageSize also bounds a single row.
    stride_ = static_cast<int32_t>(stride);
    tableEntries_ = entries;
    flags_ = flags >= 0 ? flags : (bits <= 8 ? 0 : 2);
    // The pixels start at byte 1064 for 8 bits (40 + 4 * 256) and at byte 40 for 24 bits.
    pixels_ = block_.data() + kInfoHeaderSize + 4 * entries;
    return stride_;
}

int32_t CDibImage::GetPixelIndex(int32_t x, int32_t y) const
{
    if (!IsInside(x, y) || bits_ > 8 || pixels_ == nullptr)
        return -1;
    return Row(y)[static_cast<size_t>(x) * static_cast<size_t>(bits_) / 8];
}

int32_t CDibImage::GetPixelRGB(int32_t x, int32_t y, uint8_t* r, uint8_t* g, uint8_t* b) const
{
    if (!IsInside(x, y) || pixels_ == nullptr)
        return 0;
    if (bits_ <= 8) {
        // The index of this pixel within its byte, leftmost pixel in the high bits.
        const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits_);
        // With 4 bits, x = 2 starts at bit 8 and shifts by 4, taking the high half of byte 1; x =
        // 3 starts at bit 12 and shifts by 0, taking the low half.
        const int shift = 8 - bits_ - static_cast<int>(bit % 8);
        const uint32_t index = (Row(y)[bit / 8] >> shift) & ((1u << bits_) - 1);
        // The palette object goes before the block's table. An index beyond its count reads as
        // black, even if the table holds a colour there.
        if (palette_ != nullptr) {
            const PaletteColor c = palette_->Entry(static_cast<int32_t>(index));
            *r = c.red;
            *g = c.green;
            *b = c.blue;
        } else {
            const uint8_t* entry = ColorTableEntry(index);
            *b = entry[0];
            *g = entry[1];
            *r = entry[2];
        }
        return 1;
    }
    const uint8_t* pixel = Row(y) + static_cast<size_t>(x) * static_cast<size_t>(bits_ / 8);
    *b = pixel[0];
    *g = pixel[1];
    *r = pixel[2];
    return 1;
}

int32_t CDibImage::SetPixelIndex(int32_t x, int32_t y, uint8_t value)
{
    if (!IsInside(x, y) || bits_ > 8 || pixels_ == nullptr)
        return 0;
    Row(y)[static_cast<size_t>(x) * static_cast<size_t>(bits_) / 8] = value;
    return 1;
}

int32_t CDibImage::SetPixelRGB(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
{
    if (!IsInside(x, y) || pixels_ == nullptr)
        return 0;
    if ((flags_ & kDibIndexed) != 0) {
        // Index 0 is used when the flag was passed to Create but no palette has been set.
        const int32_t index = palette_ != nullptr ? palette_->Nearest(r, g, b) : 0;
        return SetPixelIndex(x, y, static_cast<uint8_t>(index));
    }
    if (bits_ < 24)
        return 0;
    // At 32 bits the step is 4 bytes and the fourth byte keeps its value.
    uint8_t* pixel = Row(y) + static_cast<size_t>(x) * static_cast<size_t>(bits_ / 8);
    pixel[0] = b;
    pixel[1] = g;
    pixel[2] = r;
    return 1;
}

int32_t CDibImage::Load(const char*)
{
    return 0;
}

void CDibImage::SetPalette(int32_t count, const uint8_t* red, const uint8_t* green, const uint8_t* blue)
{
    if (red == nullptr)
        return;
    palette_ = std::make_unique<ColorPalette>(count, red, green, blue);
    flags_ |= kDibIndexed | kDibHasPalette;
    // Without a bitmap there is no table to fill.
    if (block_.empty())
        return;
    // The smallest count wins: 256 colours on a 4-bit picture stop at entry 16, since going on
    // would overwrite pixel rows. 16 colours on an 8-bit picture leave entries 16 to 255 as they
    // were.
    const uint32_t limit = std::min<uint32_t>({static_cast<uint32_t>(palette_->Count()), tableEntries_, 256u});
    for (uint32_t i = 0; i < limit; ++i) {
        const PaletteColor c = palette_->Entry(static_cast<int32_t>(i));
        uint8_t* entry = block_.data() + kInfoHeaderSize + 4 * i;
        entry[0] = c.blue;
        entry[1] = c.green;
        entry[2] = c.red;
        entry[3] = 0;
    }
}

void CDibImage::SetPaletteRGB(int32_t count, const uint8_t* triples)
{
    if (palette_ != nullptr || triples == nullptr)
        return;
    // Keeps the loop inside the 256-byte arrays; `triples` must hold 3 * count bytes.
    count = std::clamp(count, 0, 256);
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
    for (int32_t i = 0; i < count; ++i) {
        red[i] = triples[3 * i];
        green[i] = triples[3 * i + 1];
        blue[i] = triples[3 * i + 2];
    }
    SetPalette(count, red, green, blue);
}

void CDibImage::SetGrayPalette(int32_t count)
{
    // At least 1, because the count is the divisor below.
    count = std::clamp(count, 1, 256);
    uint8_t gray[256];
    // 256 steps give 0 to 255, 16 steps give 0, 16, 32 up to 240, and 2 steps give 0 and 128.
    for (int32_t i = 0; i < count; ++i)
        gray[i] = static_cast<uint8_t>(i * 256 / count);
    SetPalette(count, gray, nullptr, nullptr);
}

}  // namespace zov::pictures
