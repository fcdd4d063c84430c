// Drawing primitives, raster operations and text of the kit, each compared with a golden image.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/painter.h"
#include "tests/support/golden_image.h"

namespace {

using platform::gdi::Bitmap;
using platform::gdi::PixelsOf;

// A memory DC over a fresh bitmap, white, for one drawing.
class Canvas {
public:
    // The handles are made in dependency order, and the bitmap first held by the DC is kept in
    // old_ so that the destructor can put it back.
    Canvas(int width, int height)
    {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, width, height);
        old_ = SelectObject(dc_, bitmap_);
        // FillRect leaves out the right and bottom edges, so a rectangle of exactly width by
        // height covers every pixel.
        RECT all{0, 0, width, height};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas()
    {
        // The bitmap has to leave the DC first: DeleteObject refuses a bitmap that is still
        // selected.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // The reference points into the bitmap this canvas owns, so it must not outlive the canvas.
    const Bitmap& pixels() const { return *PixelsOf(bitmap_); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// A 16x16 source: four colour quadrants.
HBITMAP Quadrants()
{
    // The caller owns the returned bitmap and must delete it after taking it out of any DC.
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 16, 16);
    Bitmap& b = *PixelsOf(bitmap);
    // None of the four colours is white, so on a white canvas a copied pixel can always be told
    // from an untouched one.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            b.Row(y)[x] = y < 8 ? (x < 8 ? 0xFF0000 : 0x00FF00) : (x < 8 ? 0x0000FF : 0xFFFF00);
    return bitmap;
}

TEST(RasterOperation, EachCodeCombinesPatternSourceAndDestinationBitwise)
{
    // The bytes F0, CC and AA run through all eight combinations of pattern, source and
    // destination bits, so one call checks a code's whole truth table. For SRCERASE, CC & ~AA is
    // 44, which is also the third byte of that raster code.
    const uint32_t p = 0xF0F0F0, s = 0xCCCCCC, d = 0xAAAAAA;
    struct Case {
        DWORD rop;
        uint32_t expected;
    } cases[] = {
        {SRCCOPY, s},           {SRCPAINT, s | d},          {SRCAND, s & d},         {SRCINVERT, s ^ d},
        {SRCERASE, s & ~d},     {NOTSRCCOPY, ~s},           {NOTSRCERASE, ~(s | d)}, {MERGECOPY, p & s},
        {MERGEPAINT, ~s | d},   {PATCOPY, p},               {PATPAINT, p | ~s | d},  {PATINVERT, p ^ d},
        {DSTINVERT, ~d},        {BLACKNESS, 0},             {WHITENESS, 0xFFFFFF},
    };
    // The complements set the top byte as well: ~s is 0xFF333333, while a pixel has only 24 colour
    // bits, so 0x333333 is expected.
    for (const Case& c : cases)
        EXPECT_EQ(platform::gdi::ApplyRop(c.rop, p, s, d), c.expected & 0xFFFFFF) << std::hex << c.rop;
}

// A rectangle larger than its source, or reaching past it from an offset, changes only the pixels the
// source has: the rest of the destination keeps what it showed (a text strip over a taller plate).
TEST(BitBlt, OnlyThePixelsTheSourceHasAreDrawn)
{
    // Each case asks for 22x22 pixels at (2,2), and drawn is what the 16x16 source can supply.
    // From offset (12,4) 4 columns and 12 rows remain, giving 2..6 by 2..14. From (-3,-2) the
    // first source pixel lands at (2+3, 2+2), giving 5..21 by 4..20.
    struct Case {
        const char* name;
        int srcX, srcY;
        DWORD rop;
        RECT drawn;  // in the canvas; every other pixel stays white
    } cases[] = {
        {"larger", 0, 0, SRCCOPY, {2, 2, 18, 18}},
        {"offset", 12, 4, SRCCOPY, {2, 2, 6, 14}},
        {"before the source", -3, -2, SRCCOPY, {5, 4, 21, 20}},
        {"ANDed", 0, 8, SRCAND, {2, 2, 18, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(24, 24);
        HDC src = CreateCompatibleDC(nullptr);
        HBITMAP quadrants = Quadrants();
        HGDIOBJ old = SelectObject(src, quadrants);
        ASSERT_TRUE(BitBlt(canvas.dc(), 2, 2, 22, 22, src, c.srcX, c.srcY, c.rop));
        // Deselecting comes before deleting, since a selected bitmap cannot be deleted.
        SelectObject(src, old);
        DeleteObject(quadrants);
        DeleteDC(src);
        // Counts pixels in the drawn area that are still white. No source colour is white, and
        // ANDing with white gives the source itself, so the count must end at zero in the SRCAND
        // case too.
        int drawnWhite = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                // Half-open like a RECT: right and bottom are the first column and row outside.
                const bool inside = x >= c.drawn.left && x < c.drawn.right && y >= c.drawn.top && y < c.drawn.bottom;
                const uint32_t pixel = canvas.pixels().Row(y)[x] & 0xFFFFFF;
                if (!inside)
                    ASSERT_EQ(pixel, 0xFFFFFFu) << x << "," << y;
                else
                    drawnWhite += pixel == 0xFFFFFF;
            }
        EXPECT_EQ(drawnWhite, 0);
    }
}

// The name serves both as the golden image's file name and as the test's name suffix, so it must
// be unique and hold only letters, digits and underscores.
struct Drawing {
    const char* name;
    int width;
    int height;
    std::function<void(HDC)> draw;
};

// Draws one 16x16 tile with its top at row 2. The brush goes into the destination DC because the
// pattern operand of a raster operation is taken from there; codes without a pattern ignore it.
void BlitWith(HDC dc, int x, DWORD rop)
{
    HDC src = CreateCompatibleDC(nullptr);
    HBITMAP quadrants = Quadrants();
    HGDIOBJ old = SelectObject(src, quadrants);
    HBRUSH pattern = CreateSolidBrush(RGB(0, 128, 255));
    HGDIOBJ oldBrush = SelectObject(dc, pattern);
    BitBlt(dc, x, 2, 16, 16, src, 0, 0, rop);
    SelectObject(dc, oldBrush);
    DeleteObject(pattern);
    SelectObject(src, old);
    DeleteObject(quadrants);
    DeleteDC(src);
}

const Drawing kDrawings[] = {
    {"fill_frame_rectangle", 48, 24,
     [](HDC dc) {
         RECT fill{2, 2, 14, 14};
         HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
         FillRect(dc, &fill, red);
         RECT frame{16, 2, 30, 20};
         FrameRect(dc, &frame, red);
         HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 160));
         HGDIOBJ oldPen = SelectObject(dc, pen);
         // A system colour brush belongs to the system, so unlike the pen and the red brush it is
         // not deleted below.
         HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNFACE));
         Rectangle(dc, 32, 2, 46, 22);
         SelectObject(dc, oldBrush);
         SelectObject(dc, oldPen);
         DeleteObject(pen);
         DeleteObject(red);
     }},
    {"lines_and_pixels", 40, 40,
     [](HDC dc) {
         // Dash and dot patterns need a pen of width 1; the three lines lie on rows 2, 6 and 10.
         const int styles[] = {PS_SOLID, PS_DASH, PS_DOT};
         for (int i = 0; i < 3; ++i) {
             HPEN pen = CreatePen(styles[i], 1, RGB(0, 0, 0));
             HGDIOBJ old = SelectObject(dc, pen);
             MoveToEx(dc, 2, 2 + i * 4, nullptr);
             LineTo(dc, 38, 2 + i * 4);
             SelectObject(dc, old);
             DeleteObject(pen);
         }
         HPEN thick = CreatePen(PS_SOLID, 3, RGB(0, 120, 0));
         HGDIOBJ old = SelectObject(dc, thick);
         MoveToEx(dc, 4, 16, nullptr);
         LineTo(dc, 36, 38);
         SelectObject(dc, old);
         DeleteObject(thick);
         for (int i = 0; i < 10; ++i)
             SetPixel(dc, 2 + i * 3, 36, RGB(255, 0, 255));
     }},
    {"raster_operations", 16 * 18 + 2, 20,
     [](HDC dc) {
         // The destination under each tile: grey stripes, so that every operation shows.
         for (int x = 0; x < 16 * 18 + 2; x += 2) {
             // One column in two is grey and the others stay white, so each tile is combined with
             // two different destination values.
             RECT stripe{x, 0, x + 1, 20};
             FillRect(dc, &stripe, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
         }
         const DWORD rops[] = {SRCCOPY,   SRCPAINT, SRCAND,    SRCINVERT,  SRCERASE, NOTSRCCOPY,
                               NOTSRCERASE, MERGECOPY, MERGEPAINT, PATCOPY, PATPAINT, PATINVERT,
                               DSTINVERT, BLACKNESS, WHITENESS};
         // Fifteen tiles, 18 pixels apart, start at 2, 20 and so on up to 254. The last ends at
         // 270, leaving bare stripes on the right of the 290 pixel canvas.
         int x = 2;
         for (DWORD rop : rops) {
             BlitWith(dc, x, rop);
             x += 18;
         }
     }},
    {"stretch_and_transparent", 80, 36,
     [](HDC dc) {
         HDC src = CreateCompatibleDC(nullptr);
         HBITMAP quadrants = Quadrants();
         HGDIOBJ old = SelectObject(src, quadrants);
         StretchBlt(dc, 2, 2, 32, 32, src, 0, 0, 16, 16, SRCCOPY);
         StretchBlt(dc, 36, 2, 8, 8, src, 0, 0, 16, 16, SRCCOPY);
         // A negative width runs leftwards from the given x, so the start is the right edge, 46 +
         // 16 = 62, and the tile fills the space down to 46.
         StretchBlt(dc, 46 + 16, 2, -16, 16, src, 0, 0, 16, 16, SRCCOPY);  // mirrored
         // The key colour is that of the lower left quadrant, so that quarter of the tile keeps
         // the canvas white.
         TransparentBlt(dc, 62, 18, 16, 16, src, 0, 0, 16, 16, RGB(0, 0, 255));
         SelectObject(src, old);
         DeleteObject(quadrants);
         DeleteDC(src);
     }},
    {"clip_and_origin", 40, 40,
     [](HDC dc) {
         HRGN clip = CreateRectRgn(10, 10, 30, 30);
         SelectClipRgn(dc, clip);
         RECT all{0, 0, 40, 40};
         FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         // A null region removes the clip, so the later steps are not confined to the black
         // square. SelectClipRgn works on a copy, which is why the region can be deleted
         // afterwards.
         SelectClipRgn(dc, nullptr);
         DeleteObject(clip);
         // Logical (0,0) now lies at device (20,20), so the red square covers 20..26 in both
         // directions, inside the black one.
         SetViewportOrgEx(dc, 20, 20, nullptr);
         RECT square{0, 0, 6, 6};
         HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
         FillRect(dc, &square, red);
         DeleteObject(red);
         // The origin goes back first because IntersectClipRect takes logical coordinates;
         // otherwise the strip would start at column 20.
         SetViewportOrgEx(dc, 0, 0, nullptr);
         IntersectClipRect(dc, 0, 0, 4, 40);
         // Asks for the whole canvas, but the clip lets through only columns 0 to 3, which turn
         // from white to black.
         PatBlt(dc, 0, 0, 40, 40, DSTINVERT);
     }},
    {"text_latin_and_japanese", 160, 64,
     [](HDC dc) {
         SetBkMode(dc, TRANSPARENT);
         TextOutA(dc, 2, 2, "Orvella 0123", 12);
         // "日本語の曲名" in code page 932.
         const char japanese[] = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x8b\xc8\x96\xbc";
         // A negative height asks for an em of 16 pixels; a positive one would mean the whole cell
         // height.
         HFONT big = CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "MS UI Gothic");
         HGDIOBJ old = SelectObject(dc, big);
         SetTextColor(dc, RGB(0, 0, 160));
         // The length counts bytes, not characters: six double-byte characters make 12, with the
         // terminating zero left out.
         TextOutA(dc, 2, 18, japanese, static_cast<int>(sizeof japanese - 1));
         SelectObject(dc, old);
         DeleteObject(big);
         SetBkMode(dc, OPAQUE);
         SetBkColor(dc, RGB(255, 255, 0));
         SetTextColor(dc, RGB(0, 0, 0));
         RECT box{2, 40, 158, 62};
         // The first Japanese character has 0x5C, the backslash, as its second byte, so the text
         // must be read in pairs. DT_VCENTER takes effect only together with DT_SINGLELINE.
         DrawTextA(dc, "centred | \x83\x5c\x83\x74\x83\x67", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
     }},
    {"draw_text_flags", 100, 60,
     [](HDC dc) {
         SetBkMode(dc, TRANSPARENT);
         RECT wrap{2, 2, 60, 58};
         FrameRect(dc, &wrap, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
         DrawTextA(dc, "word break in a narrow box", -1, &wrap, DT_WORDBREAK);
         RECT right{62, 2, 98, 16};
         // Without DT_NOPREFIX the ampersand is not drawn but marks the R for underlining.
         DrawTextA(dc, "&Right", -1, &right, DT_RIGHT | DT_SINGLELINE);
         RECT ellipsis{62, 20, 98, 34};
         DrawTextA(dc, "ellipsis here", -1, &ellipsis, DT_END_ELLIPSIS | DT_SINGLELINE);
     }},
};

class GoldenDrawing : public ::testing::TestWithParam<Drawing> {};

TEST_P(GoldenDrawing, MatchesItsGoldenImage)
{
    const Drawing& drawing = GetParam();
    Canvas canvas(drawing.width, drawing.height);
    drawing.draw(canvas.dc());
    EXPECT_TRUE(test_support::MatchesGolden(canvas.pixels(), std::string("kit/") + drawing.name + ".png"));
}

// The generator puts the drawing's name in place of an index, so a failure reads as
// GoldenDrawing.MatchesItsGoldenImage/lines_and_pixels.
INSTANTIATE_TEST_SUITE_P(Kit, GoldenDrawing, ::testing::ValuesIn(kDrawings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Text, ExtentsAndMetricsComeFromThePinnedFace)
{
    ASSERT_FALSE(platform::gdi::FontFilePath().empty()) << "the pinned Japanese face is not installed";
    Canvas canvas(8, 8);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GE(tm.tmHeight, platform::gdi::kDefaultFontHeight);
    SIZE one{}, two{};
    GetTextExtentPoint32A(canvas.dc(), "\x89\xb9", 2, &one);  // one double-byte character
    GetTextExtentPoint32A(canvas.dc(), "\x89\xb9\x89\xb9", 4, &two);
    EXPECT_EQ(one.cx, platform::gdi::kDefaultFontHeight);  // full-width glyphs are one em wide
    EXPECT_EQ(two.cx, 2 * one.cx);
    // DT_CALCRECT measures without drawing, and the return value is the text height. Without
    // DT_SINGLELINE the newline starts a second line, hence two line heights.
    RECT calc{0, 0, 1000, 0};
    EXPECT_EQ(DrawTextA(canvas.dc(), "a\nb", -1, &calc, DT_CALCRECT), 2 * tm.tmHeight);
}

// The path ellipsis keeps a path on its line: the part from the last backslash stays whole behind "...",
// the start of the path stays where it was, and a path that fits is drawn as it is.
TEST(Text, PathEllipsisGivesUpTheMiddleOfAPath)
{
    static constexpr int kWidth = 150, kHeight = 16;
    const char* path = "C:\\Music Library\\An Artist With A Long Name\\Disc One";
    // The canvas is returned by pointer because a copied Canvas would release the same handles
    // twice.
    const auto draw = [](const char* text, UINT format) {
        auto canvas = std::make_unique<Canvas>(kWidth, kHeight);
        SetBkMode(canvas->dc(), TRANSPARENT);
        RECT box{0, 0, kWidth, kHeight};
        DrawTextA(canvas->dc(), text, -1, &box, format | DT_SINGLELINE | DT_NOPREFIX);
        return canvas;
    };
    // Compares full-height columns from `from` up to but not including `to`, and reports the first
    // pixel that differs.
    const auto sameColumns = [](const Canvas& a, const Canvas& b, int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < kHeight; ++y)
                if (a.pixels().At(x, y) != b.pixels().At(x, y))
                    return ::testing::AssertionFailure() << "differ at " << x << "," << y;
        return ::testing::AssertionSuccess();
    };
    Canvas measure(8, 8);
    SIZE whole{}, tail{}, start{};
    GetTextExtentPoint32A(measure.dc(), path, static_cast<int>(strlen(path)), &whole);
    GetTextExtentPoint32A(measure.dc(), "...\\Disc One", 12, &tail);
    GetTextExtentPoint32A(measure.dc(), "C:\\", 3, &start);
    // The checks below mean something only if the path is too wide for the box.
    ASSERT_GT(whole.cx, kWidth);

    // A glyph may reach a pixel past its advance into its neighbour's columns: those are left out.
    const auto right = draw(path, DT_RIGHT | DT_PATH_ELLIPSIS);
    // Right-aligned, the tail fills the last tail.cx columns. The first two of them are skipped,
    // as the glyph before the tail may reach into them.
    EXPECT_TRUE(sameColumns(*right, *draw("...\\Disc One", DT_RIGHT), kWidth - tail.cx + 2, kWidth));
    const auto left = draw(path, DT_LEFT | DT_PATH_ELLIPSIS);
    EXPECT_TRUE(sameColumns(*left, *draw("C:\\", DT_LEFT), 0, start.cx - 2));
    EXPECT_FALSE(sameColumns(*left, *draw(path, DT_LEFT), 0, kWidth)) << "the long path is drawn cut";
    EXPECT_TRUE(sameColumns(*draw("C:\\Music", DT_LEFT | DT_PATH_ELLIPSIS), *draw("C:\\Music", DT_LEFT), 0, kWidth));
}

TEST(Objects, BitmapSelectedInOneMemoryDcAtATimeAndNotDeletedWhileSelected)
{
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(a, 4, 4);
    HGDIOBJ oldA = SelectObject(a, bitmap);
    EXPECT_NE(oldA, nullptr);
    // A null result means the selection was refused; the bitmap stays in the first DC, so the
    // deletion that follows must fail too.
    EXPECT_EQ(SelectObject(b, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));
    SelectObject(a, oldA);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(a);
    DeleteDC(b);
}

TEST(Objects, BottomUpDibSectionKeepsMemoryOrder)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    // With a positive height the first row in memory is the lowest one, y = 1 in a bitmap two rows
    // high. The value is laid out as 0xRRGGBB, whereas GetPixel gives a COLORREF with red in the
    // low byte, 0x563412.
    static_cast<uint32_t*>(bits)[0] = 0x123456;  // first in memory: the bottom-left pixel
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0x12, 0x34, 0x56));
    SelectObject(dc, old);
    // Deleting the section also frees the memory behind bits, so the pointer must not be used from
    // here on.
    DeleteObject(dib);
    DeleteDC(dc);
}

}  // namespace
