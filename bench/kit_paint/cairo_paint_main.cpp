// cairo-paint <frames>: the same scene drawn by cairo into an image surface, frame after frame.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/kit_paint/scene.h"

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 100;
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kit_bench::kTile, kit_bench::kTile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    // Each pixel is 0x00RRGGBB with red growing along x and green along y: x = 1, y = 2 gives
    // 0x081040. The largest value, 31 * 8 = 248, still fits its byte. The stride counts bytes, so
    // the row is found before the cast.
    for (int y = 0; y < kit_bench::kTile; ++y)
        for (int x = 0; x < kit_bench::kTile; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = static_cast<uint32_t>((x * 8) << 16 | (y * 8) << 8 | 0x40);
    // cairo must be told of pixels written behind its back, or it may draw from older cached
    // contents.
    cairo_surface_mark_dirty(tile);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kit_bench::kWidth, kit_bench::kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "IPAPGothic", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    for (int frame = 0; frame < frames; ++frame) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (int i = 0; i < kit_bench::kBlits; ++i) {
            // The offset puts the tile's origin at the rectangle's corner, so the fill shows the
            // whole tile unshifted.
            cairo_set_source_surface(cr, tile, kit_bench::BlitX(i), kit_bench::BlitY(i));
            cairo_rectangle(cr, kit_bench::BlitX(i), kit_bench::BlitY(i), kit_bench::kTile, kit_bench::kTile);
            cairo_fill(cr);
        }
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int i = 0; i < kit_bench::kLines; ++i) {
            // cairo places text by its baseline, so the ascent is added to make LineY the top of
            // the line.
            cairo_move_to(cr, 4 + (i % 5) * 60, kit_bench::LineY(i) + extents.ascent);
            cairo_show_text(cr, kit_bench::kLineUtf8);
        }
    }
    // Finishes pending drawing before the centre pixel is read straight from memory.
    cairo_surface_flush(surface);
    std::printf("%08x\n", reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                                      kit_bench::kHeight / 2 * cairo_image_surface_get_stride(surface))[kit_bench::kWidth / 2]);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_surface_destroy(tile);
    return 0;
}
