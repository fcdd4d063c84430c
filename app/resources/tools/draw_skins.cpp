// Build tool: draws the skin bitmaps listed in bitmaps.txt with cairo and writes them, as packed
// PNG images, into the resource pack of one library.
//
//   draw_skins <bitmaps.txt> <library> <out.pack>
//
// Each line: library, name (or #id), width, height, look, label. The looks share one palette so
// that every window of the program looks of a piece.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/resources/resource_pack.h"

namespace {

struct Rgb {
    double r, g, b;
};

constexpr Rgb kBodyTop{0.20, 0.26, 0.32};
constexpr Rgb kBodyBottom{0.12, 0.16, 0.21};
constexpr Rgb kFaceTop{0.33, 0.40, 0.47};
constexpr Rgb kFaceBottom{0.23, 0.28, 0.34};
constexpr Rgb kAccent{0.25, 0.71, 0.78};
constexpr Rgb kText{0.91, 0.94, 0.96};
constexpr Rgb kDim{0.49, 0.54, 0.59};
constexpr Rgb kEdge{0.08, 0.11, 0.14};
constexpr Rgb kDisplay{0.05, 0.08, 0.11};
constexpr const char* kFace = "IPAPGothic";

void Set(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void Gradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min(r, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Text centred in the box (or left-aligned at x when `left`), shrunk until it fits.
void Label(cairo_t* cr, const std::string& text, double x, double y, double w, double h, Rgb colour, bool left = false,
           bool bold = false)
{
    if (text.empty())
        return;
    cairo_select_font_face(cr, kFace, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    double size = std::min(h * 0.62, 14.0);
    cairo_text_extents_t e;
    for (;; size -= 0.5) {
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, text.c_str(), &e);
        if (e.x_advance <= w - 4 || size <= 6)
            break;
    }
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double tx = left ? x + 4 : x + (w - e.x_advance) / 2;
    const double ty = y + (h - (fe.ascent + fe.descent)) / 2 + fe.ascent;
    Set(cr, colour);
    cairo_move_to(cr, std::round(tx), std::round(ty));
    cairo_show_text(cr, text.c_str());
}

void Icon(cairo_t* cr, const std::string& icon, double x, double y, double w, double h, Rgb colour)
{
    const double cx = x + w / 2, cy = y + h / 2, s = std::min(w, h) * 0.32;
    Set(cr, colour);
    cairo_set_line_width(cr, std::max(1.5, s * 0.25));
    if (icon == "play") {
        cairo_move_to(cr, cx - s * 0.7, cy - s);
        cairo_line_to(cr, cx + s, cy);
        cairo_line_to(cr, cx - s * 0.7, cy + s);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (icon == "pause") {
        cairo_rectangle(cr, cx - s * 0.8, cy - s, s * 0.55, 2 * s);
        cairo_rectangle(cr, cx + s * 0.25, cy - s, s * 0.55, 2 * s);
        cairo_fill(cr);
    } else if (icon == "stop") {
        cairo_rectangle(cr, cx - s * 0.8, cy - s * 0.8, s * 1.6, s * 1.6);
        cairo_fill(cr);
    } else if (icon == "next" || icon == "prev") {
        const double d = icon == "next" ? 1 : -1;
        for (int k = 0; k < 2; ++k) {
            const double ox = cx + d * (k * s * 0.9 - s * 0.9);
            cairo_move_to(cr, ox, cy - s * 0.8);
            cairo_line_to(cr, ox + d * s * 0.9, cy);
            cairo_line_to(cr, ox, cy + s * 0.8);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        cairo_rectangle(cr, icon == "next" ? cx + s * 0.9 : cx - s * 1.1, cy - s * 0.8, s * 0.2, s * 1.6);
        cairo_fill(cr);
    } else if (icon == "volup" || icon == "voldown") {
        cairo_move_to(cr, cx - s * 1.1, cy - s * 0.35);
        cairo_line_to(cr, cx - s * 0.6, cy - s * 0.35);
        cairo_line_to(cr, cx - s * 0.1, cy - s * 0.9);
        cairo_line_to(cr, cx - s * 0.1, cy + s * 0.9);
        cairo_line_to(cr, cx - s * 0.6, cy + s * 0.35);
        cairo_line_to(cr, cx - s * 1.1, cy + s * 0.35);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_move_to(cr, cx + s * 0.3, cy);
        cairo_line_to(cr, cx + s * 1.1, cy);
        if (icon == "volup") {
            cairo_move_to(cr, cx + s * 0.7, cy - s * 0.4);
            cairo_line_to(cr, cx + s * 0.7, cy + s * 0.4);
        }
        cairo_stroke(cr);
    } else if (icon == "close") {
        cairo_move_to(cr, cx - s, cy - s);
        cairo_line_to(cr, cx + s, cy + s);
        cairo_move_to(cr, cx + s, cy - s);
        cairo_line_to(cr, cx - s, cy + s);
        cairo_stroke(cr);
    } else if (icon == "min") {
        cairo_move_to(cr, cx - s, cy + s * 0.6);
        cairo_line_to(cr, cx + s, cy + s * 0.6);
        cairo_stroke(cr);
    } else if (icon == "help") {
        Label(cr, "?", x, y, w, h, colour, false, true);
    } else if (icon == "cd") {
        cairo_arc(cr, cx, cy, s * 1.4, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, s * 0.35, 0, 2 * M_PI);
        cairo_fill(cr);
    } else if (icon == "pc") {
        cairo_rectangle(cr, cx - s * 1.2, cy - s, s * 2.4, s * 1.5);
        cairo_stroke(cr);
        cairo_rectangle(cr, cx - s * 0.6, cy + s * 0.9, s * 1.2, s * 0.3);
        cairo_fill(cr);
    } else if (icon == "card") {
        cairo_move_to(cr, cx - s, cy - s * 1.2);
        cairo_line_to(cr, cx + s * 0.5, cy - s * 1.2);
        cairo_line_to(cr, cx + s, cy - s * 0.7);
        cairo_line_to(cr, cx + s, cy + s * 1.2);
        cairo_line_to(cr, cx - s, cy + s * 1.2);
        cairo_close_path(cr);
        cairo_stroke(cr);
    }
}

struct Look {
    std::string kind;   // before ':'
    std::string state;  // after '-'
    std::string icon;   // after ':'
};

Look Parse(const std::string& look)
{
    Look out;
    std::string head = look;
    if (auto colon = look.find(':'); colon != std::string::npos) {
        head = look.substr(0, colon);
        out.icon = look.substr(colon + 1);
    }
    if (auto dash = head.find('-'); dash != std::string::npos) {
        out.kind = head.substr(0, dash);
        out.state = head.substr(dash + 1);
    } else {
        out.kind = head;
    }
    return out;
}

void Button(cairo_t* cr, int w, int h, const Look& look, const std::string& label)
{
    Gradient(cr, 0, h, kBodyTop, kBodyBottom);
    cairo_paint(cr);
    const bool down = look.state == "D" || look.state == "P";
    const bool hover = look.state == "F";
    const bool disabled = look.state == "G" || look.state == "X";
    Rgb top = kFaceTop, bottom = kFaceBottom;
    if (down)
        std::swap(top, bottom);
    if (hover)
        top = Rgb{0.36, 0.52, 0.58};
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
    Gradient(cr, 0, h, top, bottom);
    cairo_fill_preserve(cr);
    Set(cr, hover ? kAccent : kEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    const double shift = down ? 1 : 0;
    const Rgb ink = disabled ? kDim : hover ? Rgb{1, 1, 1} : kText;
    if (!look.icon.empty())
        Icon(cr, look.icon, shift, shift, w, h, ink);
    else
        Label(cr, label, shift, shift, w, h, ink);
}

void Draw(cairo_t* cr, int w, int h, const Look& look, const std::string& label)
{
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    if (look.kind == "button" || look.kind == "radio") {
        Button(cr, w, h, look, label);
    } else if (look.kind == "base") {
        Gradient(cr, 0, h, kBodyTop, kBodyBottom);
        cairo_paint(cr);
        Set(cr, kEdge);
        cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (look.kind == "bar") {
        const bool active = look.state == "active";
        Gradient(cr, 0, h, active ? Rgb{0.17, 0.49, 0.56} : Rgb{0.30, 0.33, 0.36},
                 active ? Rgb{0.10, 0.32, 0.38} : Rgb{0.22, 0.24, 0.27});
        cairo_paint(cr);
        Label(cr, label, 0, 0, w, h, active ? kText : kDim, true, true);
    } else if (look.kind == "label") {
        Gradient(cr, 0, h, kBodyTop, kBodyBottom);
        cairo_paint(cr);
        Label(cr, label, 0, 0, w, h, kAccent, true);
    } else if (look.kind == "panel" || look.kind == "digit") {
        Set(cr, kDisplay);
        cairo_paint(cr);
        if (label == "play" || label == "stop" || label == "pause")
            Icon(cr, label, 0, 0, w, h, kAccent);
        else
            Label(cr, label, -2, 0, w + 4, h, kAccent, false, true);
    } else if (look.kind == "channel") {
        Gradient(cr, 0, h, kBodyTop, kBodyBottom);
        cairo_paint(cr);
        RoundRect(cr, 4.5, h / 2.0 - 2.5, w - 9, 5, 2.5);
        Set(cr, kDisplay);
        cairo_fill_preserve(cr);
        Set(cr, kEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (look.kind == "thumb") {
        Gradient(cr, 0, h, kBodyTop, kBodyBottom);
        cairo_paint(cr);
        RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
        Set(cr, look.state == "D" ? kAccent : look.state == "F" ? Rgb{0.55, 0.80, 0.85} : kFaceTop);
        cairo_fill_preserve(cr);
        Set(cr, kEdge);
        cairo_stroke(cr);
    } else if (look.kind == "image") {
        Set(cr, Rgb{1, 1, 1});
        cairo_paint(cr);
        RoundRect(cr, 1.5, 1.5, w - 3, h - 3, 5);
        Set(cr, kFaceBottom);
        cairo_fill(cr);
        Label(cr, label, 0, 0, w, h, kText);
    } else {  // splash and logo
        Gradient(cr, 0, h, Rgb{0.17, 0.49, 0.56}, kBodyBottom);
        cairo_paint(cr);
        Label(cr, label, 0, 0, w, h, kText, false, true);
        if (look.kind == "splash") {
            cairo_set_font_size(cr, 36);
            cairo_text_extents_t e;
            cairo_text_extents(cr, label.c_str(), &e);
            Set(cr, kText);
            cairo_move_to(cr, std::round((w - e.x_advance) / 2), std::round(h / 2.0 + 12));
            cairo_show_text(cr, label.c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: draw_skins <bitmaps.txt> <library> <out.pack>\n";
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    platform::resources::PackWriter pack;
    std::string line;
    int count = 0;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> f;
        std::stringstream in(line);
        std::string field;
        while (std::getline(in, field, '\t'))
            f.push_back(field);
        if (f.size() < 5 || f[0] != argv[2])
            continue;
        const int w = std::atoi(f[2].c_str()), h = std::atoi(f[3].c_str());
        if (w <= 0 || h <= 0) {
            std::cerr << "bad size: " << line << "\n";
            return 1;
        }
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(surface);
        Draw(cr, w, h, Parse(f[4]), f.size() > 5 ? f[5] : "");
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        // Stored as PNG: the look-up decodes it into a bitmap, and the libraries stay small.
        std::string png;
        cairo_surface_write_to_png_stream(
            surface,
            [](void* closure, const unsigned char* data, unsigned int length) {
                static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
                return CAIRO_STATUS_SUCCESS;
            },
            &png);
        cairo_surface_destroy(surface);
        const std::string& dib = png;
        if (f[1][0] == '#')
            pack.Add(2, static_cast<uint32_t>(std::atoi(f[1].c_str() + 1)), dib);
        else
            pack.Add(2, f[1], dib);
        ++count;
    }
    std::ofstream out(argv[3], std::ios::binary);
    const std::string& bytes = pack.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "cannot write " << argv[3] << "\n";
        return 1;
    }
    return count > 0 ? 0 : 1;
}
