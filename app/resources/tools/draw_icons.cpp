// Build tool: draws the program's icons in the skin's palette and adds them to a copy of a resource pack:
// 128, the windows' icon (a disc on the title bars' colours), and 143, the notification-area icon (a note
// on the same ground). Each icon resource holds its 32 x 32 picture, then its 16 x 16 one, as PNGs.
//
//   draw_icons <in.pack> <out.pack>
#include <cairo.h>

#include <cmath>
#include <iostream>
#include <string>

#include "app/resources/skin_palette.h"
#include "app/resources/tools/pack_append.h"
#include "platform/resources/resources.h"

namespace {

namespace skins = app::resources::skins;

constexpr int kWindowIcon = 128;
constexpr int kTrayIcon = 143;

void Paint(cairo_t* cr, skins::Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// The ground of both icons: the active title bar's gradient, edged in the skin's dark edge.
void Ground(cairo_t* cr, int size)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, size);
    cairo_pattern_add_color_stop_rgb(p, 0, skins::kBarTop.r / 255.0, skins::kBarTop.g / 255.0, skins::kBarTop.b / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, skins::kBarBottom.r / 255.0, skins::kBarBottom.g / 255.0,
                                     skins::kBarBottom.b / 255.0);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, 0.5, 0.5, size - 1, size - 1);
    Paint(cr, skins::kEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// Both drawn in a 32-unit square, scaled to the size; the small size gets bolder strokes.
void Disc(cairo_t* cr, bool small)
{
    cairo_arc(cr, 16, 16, 11.5, 0, 2 * M_PI);
    Paint(cr, skins::kAccentLight);
    cairo_fill(cr);
    cairo_set_line_width(cr, small ? 3 : 2);
    cairo_arc(cr, 16, 16, 7.5, -0.7, 0.7);
    Paint(cr, skins::kAccent);
    cairo_stroke(cr);
    cairo_arc(cr, 16, 16, small ? 4 : 3.5, 0, 2 * M_PI);
    Paint(cr, skins::kBarBottom);
    cairo_fill(cr);
}

void Note(cairo_t* cr, bool)
{
    Paint(cr, skins::kBarInk);
    cairo_arc(cr, 12, 23, 5, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_rectangle(cr, 14, 5, 3, 18);
    cairo_fill(cr);
    cairo_move_to(cr, 17, 5);
    cairo_line_to(cr, 25, 10);
    cairo_line_to(cr, 25, 14);
    cairo_line_to(cr, 17, 9.5);
    cairo_close_path(cr);
    cairo_fill(cr);
}

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The icon resource: its pictures at 32 and 16 pixels, PNGs one after the other; empty when one fails.
std::string IconResource(void (*motif)(cairo_t*, bool))
{
    std::string resource;
    for (int size : {32, 16}) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size);
        cairo_t* cr = cairo_create(surface);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
        Ground(cr, size);
        cairo_scale(cr, size / 32.0, size / 32.0);
        motif(cr, size < 32);
        cairo_destroy(cr);
        const cairo_status_t written = cairo_surface_write_to_png_stream(surface, AppendPng, &resource);
        cairo_surface_destroy(surface);
        if (written != CAIRO_STATUS_SUCCESS)
            return {};
    }
    return resource;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: draw_icons <in.pack> <out.pack>\n";
        return 2;
    }
    const std::string window = IconResource(Disc), tray = IconResource(Note);
    if (window.empty() || tray.empty()) {
        std::cerr << "draw_icons: the icons could not be drawn\n";
        return 1;
    }
    const auto icon = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(RT_ICON));
    return skin_tools::AppendToPack(argv[1], argv[2], {{icon, kWindowIcon, window}, {icon, kTrayIcon, tray}});
}
