// The copy of a page's changed part into the pop-up's section: every rectangle the core may report is
// clipped to the picture and the section, and the block's bottom-up rows land at their place. The
// section is a heap block of exactly its size, so that a write past it shows under the sanitizers.
#include "app/windows/popups/picture_copy.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Section {
    Section(int width, int height)
        : stride(SectionRowBytes(width)), store(std::make_unique<uint8_t[]>(stride * static_cast<size_t>(height)))
    {
        view = PictureSection{store.get(), width, height, stride};
        std::fill(store.get(), store.get() + stride * static_cast<size_t>(height), 0);
    }
    // The pixel at picture row y (top-down), column x: its first byte.
    uint8_t At(int x, int y) const { return store[static_cast<size_t>(view.height - 1 - y) * stride + static_cast<size_t>(x) * 4]; }
    size_t stride;
    std::unique_ptr<uint8_t[]> store;
    PictureSection view;
};

bool SamePictureRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PictureCopy, RowsArePaddedToFourBytes)
{
    const struct {
        int width;
        size_t bytes;
    } cases[] = {{0, 0}, {1, 4}, {3, 12}, {4, 12}, {5, 16}, {1280, 3840}};
    for (const auto& c : cases)
        EXPECT_EQ(PictureRowBytes(c.width), c.bytes) << c.width;
}

TEST(PictureCopy, HostileRectanglesAreClippedBeforeAnyByteMoves)
{
    Section section(8, 6);
    const struct {
        const char* what;
        RECT dirty;
        int pictureWidth, pictureHeight;
        RECT clipped;
    } cases[] = {
        {"inside", {1, 1, 3, 4}, 8, 6, {1, 1, 3, 4}},
        {"negative corner", {-5, -7, 2, 2}, 8, 6, {0, 0, 2, 2}},
        {"past the right and bottom", {6, 4, 100, 90}, 8, 6, {6, 4, 8, 6}},
        {"wholly outside", {20, 20, 30, 30}, 8, 6, {0, 0, 0, 0}},
        {"inverted", {5, 5, 2, 2}, 8, 6, {0, 0, 0, 0}},
        {"a page grown since the section was made", {0, 0, 16, 12}, 16, 12, {0, 0, 8, 6}},
        {"a page shrunk since", {0, 0, 8, 6}, 4, 3, {0, 0, 4, 3}},
        {"extreme values", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 8, 6, {0, 0, 8, 6}},
    };
    for (const auto& c : cases) {
        const RECT clipped = ClipDirtyRect(c.dirty, c.pictureWidth, c.pictureHeight, section.view);
        EXPECT_TRUE(SamePictureRect(clipped, c.clipped))
            << c.what << ": " << clipped.left << "," << clipped.top << "," << clipped.right << "," << clipped.bottom;
        // What the core would hand for it: rows of the clipped width, bottom row first.
        const int width = clipped.right - clipped.left;
        const int rows = clipped.bottom - clipped.top;
        const size_t blockStride = PictureRowBytes(width);
        std::vector<uint8_t> block(blockStride * static_cast<size_t>(std::max(rows, 0)) + 1, 0);
        for (int k = 0; k < rows; ++k)
            for (int x = 0; x < width; ++x)
                block[static_cast<size_t>(k) * blockStride + static_cast<size_t>(x) * 3] = static_cast<uint8_t>(1 + k);
        CopyBlockToSection(block.data(), blockStride, clipped, section.view);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= clipped.left && x < clipped.right && y >= clipped.top && y < clipped.bottom;
                // Block row 0 is the rectangle's bottom row.
                const uint8_t expected = inside ? static_cast<uint8_t>(1 + (clipped.bottom - 1 - y)) : 0;
                EXPECT_EQ(section.At(x, y), expected) << c.what << " at " << x << "," << y;
            }
        }
        std::fill(section.store.get(), section.store.get() + section.stride * 6, 0);
    }
}

// Whole pixels: blue, green and red stay in that order, the fourth byte is 0 whatever the next pixel
// holds, and a row exactly as long as its pixels (no padding after the last) is read to its end only.
TEST(PictureCopy, PixelsWidenToBlueGreenRedZero)
{
    for (int width : {1, 2, 3, 5, 6, 7, 8, 9, 10, 37}) {
        Section section(width, 2);
        const size_t blockStride = static_cast<size_t>(width) * 3;  // no padding: the last pixel ends the block
        std::vector<uint8_t> block(blockStride * 2);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<uint8_t>(0x80 + i);
        CopyBlockToSection(block.data(), blockStride, RECT{0, 0, width, 2}, section.view);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                // Picture row y is block row 1 - y; the section keeps row y at height - 1 - y.
                const uint8_t* source = block.data() + static_cast<size_t>(1 - y) * blockStride + static_cast<size_t>(x) * 3;
                const uint8_t* pixel = section.store.get() + static_cast<size_t>(1 - y) * section.stride +
                                       static_cast<size_t>(x) * 4;
                EXPECT_EQ(pixel[0], source[0]) << width << " at " << x << "," << y;
                EXPECT_EQ(pixel[1], source[1]) << width << " at " << x << "," << y;
                EXPECT_EQ(pixel[2], source[2]) << width << " at " << x << "," << y;
                EXPECT_EQ(pixel[3], 0) << width << " at " << x << "," << y;
            }
    }
}

}  // namespace
