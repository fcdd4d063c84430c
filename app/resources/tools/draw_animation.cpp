// Build tool: draws the program's transfer animation (a page carried along a dotted track, in the skin's
// palette) as a frame strip and adds it, as animation 163, to a copy of a resource pack.
//
//   draw_animation <in.pack> <out.pack>
//
// The strip resource: frame count (u16), period in milliseconds (u16), then a PNG image of the frames side
// by side. Its top-left pixel is the paper colour, which a transparent animation control leaves out.
#include <cairo.h>

#include <iostream>
#include <string>

#include "app/resources/skin_palette.h"
#include "app/resources/tools/pack_append.h"
#include "platform/resources/resources.h"

namespace {

namespace skins = app::resources::skins;

constexpr int kWidth = 166, kHeight = 32;  // the progress window's animation control
constexpr int kFrames = 12;
constexpr int kPeriodMs = 100;
constexpr int kAnimationId = 163;

void Set(cairo_t* cr, skins::Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

void DrawFrame(cairo_t* cr, int frame)
{
    const double left = 6, right = kWidth - 6 - 12, middle = kHeight / 2.0;
    const double x = left + (right - left) * frame / (kFrames - 1);
    for (double dot = left; dot <= kWidth - 6; dot += 8) {
        cairo_rectangle(cr, dot, middle - 1, 2, 2);
        Set(cr, dot < x ? skins::kAccent : skins::kPanelEdge);
        cairo_fill(cr);
    }
    // The page: a sheet with a folded corner and three lines of writing.
    const double top = middle - 8;
    cairo_move_to(cr, x + 0.5, top + 0.5);
    cairo_line_to(cr, x + 8.5, top + 0.5);
    cairo_line_to(cr, x + 11.5, top + 3.5);
    cairo_line_to(cr, x + 11.5, top + 15.5);
    cairo_line_to(cr, x + 0.5, top + 15.5);
    cairo_close_path(cr);
    Set(cr, skins::kPanel);
    cairo_fill_preserve(cr);
    Set(cr, skins::kPaperEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    for (int line = 0; line < 3; ++line) {
        cairo_rectangle(cr, x + 3, top + 5 + line * 3, 6, 1);
        Set(cr, line == 0 ? skins::kHeadingInk : skins::kAccent);
        cairo_fill(cr);
    }
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: draw_animation <in.pack> <out.pack>\n";
        return 2;
    }
    cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth * kFrames, kHeight);
    cairo_t* cr = cairo_create(strip);
    Set(cr, skins::kPaper);
    cairo_paint(cr);
    for (int frame = 0; frame < kFrames; ++frame) {
        cairo_save(cr);
        cairo_translate(cr, frame * kWidth, 0);
        DrawFrame(cr, frame);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    std::string resource{static_cast<char>(kFrames & 0xFF), static_cast<char>(kFrames >> 8),
                         static_cast<char>(kPeriodMs & 0xFF), static_cast<char>(kPeriodMs >> 8)};
    const cairo_status_t written = cairo_surface_write_to_png_stream(strip, Append, &resource);
    cairo_surface_destroy(strip);
    if (written != CAIRO_STATUS_SUCCESS) {
        std::cerr << "draw_animation: the frame strip could not be drawn\n";
        return 1;
    }
    return skin_tools::AppendToPack(
        argv[1], argv[2], {{static_cast<uint16_t>(reinterpret_cast<uintptr_t>(RT_FRAMESTRIP)), kAnimationId, resource}});
}
