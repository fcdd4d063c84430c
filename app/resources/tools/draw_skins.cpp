// Build tool: draws the skin bitmaps listed in bitmaps.txt with cairo, puts the labels of
// skin_labels.txt on them, and writes them, as packed PNG images, into the resource pack of one library.
//
//   draw_skins <bitmaps.txt> <skin_labels.txt> <library> <out.pack>
//
// bitmaps.txt, one bitmap a line: library, name (or #id), width, height, look, label.
// skin_labels.txt, one drawing a line: bitmap name, kind, x, y, width, height, text.
// Every look takes its colours from the skin palette, so that every window looks of a piece.
#include <cairo.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/resources/skin_palette.h"
#include "output_file.h"
#include "platform/gdi/metrics.h"
#include "platform/resources/resource_pack.h"

namespace {

namespace skins = app::resources::skins;
using skins::Rgb;

constexpr double kLabelSize = 12;  // the dialogs' 9-point font at 96 DPI

// Scales the 0..255 palette bytes to cairo's 0..1 range, so 64 becomes about 0.25. This replaces
// whatever source was current, a gradient included, so it has to come right before the fill or
// stroke it is meant for.
void Set(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Makes a vertical gradient the current source but draws nothing; the caller fills or paints next.
// Beyond y0 and y1 cairo carries on with the end colours, so an area larger than the span is still
// covered.
void Gradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r / 255.0, top.g / 255.0, top.b / 255.0);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r / 255.0, bottom.g / 255.0, bottom.b / 255.0);
    cairo_set_source(cr, p);
    // The context took its own reference in cairo_set_source, so this gives up only the creator's
    // one and the gradient stays usable.
    cairo_pattern_destroy(p);
}

// Leaves a closed path on the context and does not draw it, so callers can fill and stroke the
// same shape. The four arcs run clockwise from the top right corner, and cairo joins their ends
// with the straight sides.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // A radius above half the shorter side would make the corner arcs overlap: a 22 x 6 box asked
    // for radius 4 gets 3.
    r = std::min(r, std::min(w, h) / 2);
    // Without a new sub-path cairo would draw a line from the current point, if there is one, to
    // the start of the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// A crisp one-pixel outline of a rectangle.
void Outline(cairo_t* cr, double x, double y, double w, double h, Rgb colour)
{
    // A one-pixel line is centred on its path, so the path runs through pixel centres. For w = 10
    // at x = 0 it goes from 0.5 to 9.5 and the stroke covers exactly columns 0 and 9; on whole
    // coordinates it would smear over two columns.
    cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
    Set(cr, colour);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

enum class Align { kLeft, kCentre, kRight };

// The callers fill this by position, as in {Align::kLeft, 13, true}, so the order of the members
// matters; those left out keep the defaults given here.
struct TextStyle {
    Align align = Align::kCentre;
    double size = 14;
    bool bold = false;
    bool underline = false;
};

// Text in the box, vertically centred and shrunk until it fits; returns where the text ends.
double Text(cairo_t* cr, const std::string& text, double x, double y, double w, double h, Rgb colour,
            const TextStyle& style)
{
    // Nothing is drawn and the end equals the start, so a heading without text gets its rule from
    // near the left edge of its box.
    if (text.empty())
        return x;
    cairo_select_font_face(cr, platform::gdi::kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           style.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // Centred text keeps two pixels free on each side; left and right aligned text may use the
    // full width, since its box is placed against something.
    const double pad = style.align == Align::kCentre ? 4 : 0;
    // A text is never set larger than its box is high: size 40 in a box 16 high starts at 16.
    double size = std::min(style.size, h);
    cairo_text_extents_t e;
    // Measures again after each half-point step, so that e belongs to the size finally used. The
    // search ends at 6 even when the text is still too wide, so a very long text can run out of
    // its box.
    for (;; size -= 0.5) {
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, text.c_str(), &e);
        if (e.x_advance <= w - pad || size <= 6)
            break;
    }
    // Must follow the loop: ascent and descent depend on the size it settled on.
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double tx = style.align == Align::kLeft    ? x
                      : style.align == Align::kRight ? x + w - e.x_advance
                                                     : x + (w - e.x_advance) / 2;
    // The baseline that centres the line's full height, not just the ink of this text, so
    // different captions in equal boxes sit level. With y = 0, h = 20, ascent 11 and descent 3 it
    // is (20 - 14) / 2 + 11 = 14. Whole pixels keep the glyphs sharp.
    const double ty = std::round(y + (h - (fe.ascent + fe.descent)) / 2 + fe.ascent);
    Set(cr, colour);
    cairo_move_to(cr, std::round(tx), ty);
    cairo_show_text(cr, text.c_str());
    if (style.underline) {
        cairo_rectangle(cr, std::round(tx), ty + 2, std::round(e.x_advance), 1);
        cairo_fill(cr);
    }
    // The right end of the text, not rounded; Decorate starts a heading's rule from it.
    return tx + e.x_advance;
}

// Draws a symbol centred in the box, in one colour and over what is already there. A name that
// matches no branch draws nothing and reports nothing.
void Icon(cairo_t* cr, const std::string& icon, double x, double y, double w, double h, Rgb colour)
{
    // s is about a third of the shorter side, and most symbols are built from multiples of it
    // around the centre. A 32 x 20 button gives s = 6.4 and a line width of 1.6; the lower limit
    // of 1.5 keeps small symbols visible.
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
        // The sign mirrors the symbol. For "next" the two triangles start at cx - 0.9s and cx and
        // point right, the second ending at cx + 0.9s where the bar begins; for "prev" the same
        // distances run to the left.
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
        // The level bar is the minus sign of both symbols; "volup" adds an upright through its
        // middle, at cx + 0.7s, to make a plus. Both are in one path and share the stroke below.
        cairo_move_to(cr, cx + s * 0.3, cy);
        cairo_line_to(cr, cx + s * 1.1, cy);
        if (icon == "volup") {
            cairo_move_to(cr, cx + s * 0.7, cy - s * 0.4);
            cairo_line_to(cr, cx + s * 0.7, cy + s * 0.4);
        }
        cairo_stroke(cr);
    } else if (icon == "close") {
        // The title bar symbols "close" and "min" have fixed pixel sizes and do not grow with the
        // button.
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, cx - 3.5, cy - 3.5);
        cairo_line_to(cr, cx + 3.5, cy + 3.5);
        cairo_move_to(cr, cx + 3.5, cy - 3.5);
        cairo_line_to(cr, cx - 3.5, cy + 3.5);
        cairo_stroke(cr);
    } else if (icon == "min") {
        cairo_rectangle(cr, cx - 4, cy + 2, 8, 2);
        cairo_fill(cr);
    } else if (icon == "help") {
        Text(cr, "?", x, y, w, h, colour, {Align::kCentre, 12, true});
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

// The look column of bitmaps.txt taken apart; a part that the column leaves out is an empty
// string.
struct Look {
    std::string kind;   // before ':'
    std::string state;  // after '-'
    std::string icon;   // after ':'
};

// Splits "button-D:play" into kind "button", state "D" and icon "play", and "bar-active" into kind
// "bar" and state "active". The colon is cut off first, so a dash in the icon's name is not
// mistaken for the start of a state. Nothing is checked here; Draw and the functions below it
// compare the parts with the names they know.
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

// A push button on the ground it sits on: U up, D (and P) down, F hover, G (and X) disabled, N as U.
void Button(cairo_t* cr, int w, int h, const Look& look, const std::string& label, Rgb ground)
{
    // The surface has no alpha channel, so the corners outside the rounded face must already hold
    // the colour of the window behind the button.
    Set(cr, ground);
    cairo_paint(cr);
    const bool down = look.state == "D" || look.state == "P";
    const bool hover = look.state == "F";
    const bool disabled = look.state == "G" || look.state == "X";
    Rgb top = hover ? skins::kHoverTop : skins::kFaceTop;
    Rgb bottom = hover ? skins::kHoverBottom : skins::kFaceBottom;
    // Turning the gradient over makes the face look pressed in; the one-pixel shift of the caption
    // further down adds to it.
    if (down)
        std::swap(top, bottom);
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
    Gradient(cr, 0, h, top, bottom);
    // Keeps the path, which the edge is then stroked along; a plain fill would clear it. The other
    // fill and stroke pairs here rely on the same.
    cairo_fill_preserve(cr);
    Set(cr, hover ? skins::kAccent : skins::kEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (!down && !disabled) {  // a highlight along the top edge
        cairo_move_to(cr, 4, 1.5);
        cairo_line_to(cr, w - 4, 1.5);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.18);
        cairo_stroke(cr);
    }
    // An icon takes precedence over the label; the label is drawn only when the look names no
    // icon. Its size is half the height up to 13, so 10 on a button 20 high and 13 on one 30 high.
    const double shift = down ? 1 : 0;
    const Rgb ink = disabled ? skins::kFaceInkDisabled : skins::kFaceInk;
    if (!look.icon.empty())
        Icon(cr, look.icon, shift, shift, w, h, ink);
    else
        Text(cr, label, shift, shift, w, h, ink, {Align::kCentre, std::min(h * 0.5, 13.0)});
}

// A frame button drawn into a title bar two pixels below its top: the bar's gradient shows around it.
void FrameButton(cairo_t* cr, int w, int h, const Look& look)
{
    const bool inactive = look.state == "G";
    const Rgb barTop = inactive ? skins::kBarGreyTop : skins::kBarTop;
    const Rgb barBottom = inactive ? skins::kBarGreyBottom : skins::kBarBottom;
    // The gradient spans the whole bar, four pixels higher than the button. For h = 18 it covers
    // 22 pixels and the button's first row begins 2/22 of the way down, as on a bar 22 high.
    // Changing the button's place in the bar means changing these two ends.
    Gradient(cr, -2, h + 2, barTop, barBottom);
    cairo_paint(cr);
    const bool down = look.state == "D";
    const bool hover = look.state == "F";
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
    if (down)
        Set(cr, skins::kEdge);
    else if (hover)
        Set(cr, look.icon == "close" ? skins::kCloseHover : skins::kHoverTop);
    else
        cairo_set_source_rgba(cr, 1, 1, 1, inactive ? 0.08 : 0.14);
    // In the resting state this white is translucent and lightens the gradient painted above, so
    // the bar has to be painted before the button's face.
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    Icon(cr, look.icon, down ? 1 : 0, down ? 1 : 0, w, h, inactive ? skins::kBarGreyInk : skins::kBarInk);
}

void Bar(cairo_t* cr, int w, int h, bool active, const std::string& label)
{
    Gradient(cr, 0, h, active ? skins::kBarTop : skins::kBarGreyTop, active ? skins::kBarBottom : skins::kBarGreyBottom);
    cairo_paint(cr);
    cairo_rectangle(cr, 0, 0, w, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
    cairo_fill(cr);
    cairo_rectangle(cr, 0, h - 1, w, 1);
    Set(cr, skins::kEdge);
    cairo_fill(cr);
    // A small mark before the title, in the accent of the skin.
    cairo_arc(cr, 10.5, h / 2.0, 3, 0, 2 * M_PI);
    Set(cr, active ? skins::kAccentLight : skins::kBarGreyInk);
    cairo_fill(cr);
    // The title starts at 19, clear of the mark, which reaches from 7.5 to 13.5, and has the rest
    // of the width to shrink into.
    Text(cr, label, 19, 0, w - 19, h, active ? skins::kBarInk : skins::kBarGreyInk, {Align::kLeft, 13, true});
}

// The dialogs' paper with a frame; panels and labels come from skin_labels.txt.
void Paper(cairo_t* cr, int w, int h)
{
    Set(cr, skins::kPaper);
    cairo_paint(cr);
    Outline(cr, 0, 0, w, h, skins::kPaperEdge);
}

// The dark body of the player and playlist windows.
void Body(cairo_t* cr, int w, int h)
{
    Set(cr, skins::kBody);
    cairo_paint(cr);
    cairo_rectangle(cr, 1, 0, w - 2, 1);
    Set(cr, skins::kBodyLight);
    cairo_fill(cr);
    Outline(cr, 0, 0, w, h, skins::kEdge);
}

// A pictogram of the picture resources: sources and destinations of the transfer dialogs (32 x 32, on
// the dialogs' panels) and the track kinds of the lists (16 x 16 on black, which the lists mask out).
void Picture(cairo_t* cr, int w, const std::string& what)
{
    // Only the width is known here: up to 16 pixels the picture counts as a list icon, and the one
    // scale taken from it serves both directions, so the pictures are expected to be square.
    const bool small = w <= 16;
    Set(cr, small ? Rgb{0, 0, 0} : skins::kPanel);
    cairo_paint(cr);
    const double s = w / 32.0;
    cairo_save(cr);
    cairo_scale(cr, s, s);
    // Widths are in the 32-unit square and shrink with it: 2.4 at half scale gives 1.2 pixels,
    // where 1.5 would leave a faint 0.75.
    cairo_set_line_width(cr, small ? 2.4 : 1.5);
    auto disc = [&](double cx, double cy, double r) {
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        Set(cr, Rgb{196, 208, 220});
        cairo_fill_preserve(cr);
        Set(cr, skins::kFaceBottom);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, r * 0.62, -0.6, 0.5);
        Set(cr, skins::kAccent);
        cairo_stroke(cr);
        cairo_arc(cr, cx, cy, r * 0.25, 0, 2 * M_PI);
        Set(cr, skins::kFaceBottom);
        cairo_fill(cr);
    };
    // The cut corner takes 30 percent of the card's width on both axes, so it stays at 45 degrees
    // whatever the card's height.
    auto card = [&](double x, double y, double cw, double ch) {
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + cw * 0.7, y);
        cairo_line_to(cr, x + cw, y + cw * 0.3);
        cairo_line_to(cr, x + cw, y + ch);
        cairo_line_to(cr, x, y + ch);
        cairo_close_path(cr);
        Set(cr, skins::kBarTop);
        cairo_fill_preserve(cr);
        Set(cr, skins::kEdge);
        cairo_stroke(cr);
        cairo_rectangle(cr, x + cw * 0.2, y + ch * 0.55, cw * 0.6, ch * 0.3);
        Set(cr, skins::kAccentLight);
        cairo_fill(cr);
    };
    auto computer = [&](double x, double y) {
        RoundRect(cr, x, y, 22, 15, 2);
        Set(cr, skins::kFaceBottom);
        cairo_fill_preserve(cr);
        Set(cr, skins::kEdge);
        cairo_stroke(cr);
        cairo_rectangle(cr, x + 3, y + 3, 16, 9);
        Set(cr, skins::kAccent);
        cairo_fill(cr);
        cairo_rectangle(cr, x + 7, y + 16, 8, 3);
        cairo_rectangle(cr, x + 4, y + 19, 14, 2);
        Set(cr, skins::kFaceBottom);
        cairo_fill(cr);
    };
    // The point (x, y) is the top of the stem, not the corner of the note: the head is centred 16
    // units below and reaches 4 to the left. From (10, 5) the note covers about x 6 to 21 and y 5
    // to 25.
    auto note = [&](double x, double y, Rgb colour) {
        Set(cr, colour);
        cairo_arc(cr, x, y + 16, 4, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_rectangle(cr, x + 2.4, y, 2.2, 16);
        cairo_fill(cr);
        cairo_move_to(cr, x + 4.6, y);
        cairo_line_to(cr, x + 11, y + 4);
        cairo_line_to(cr, x + 11, y + 7);
        cairo_line_to(cr, x + 4.6, y + 3.5);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    if (what == "CD" || what == "CDICON") {
        disc(16, 16, 13);
    } else if (what == "HDD" || what == "PC_AAC" || what == "PC_MP3") {
        // With the computer at (5, 4) its screen lies at x 8 to 24 and y 7 to 16, and the letter's
        // box is set around that. Moving the computer means moving the letter too.
        computer(5, 4);
        if (what != "HDD")
            Text(cr, what == "PC_AAC" ? "A" : "M", 8, 6, 16, 12, skins::kEdge, {Align::kCentre, 12, true});
    } else if (what == "SD_CARD" || what == "SD_NORMAL") {
        card(7, 3, 18, 26);
    } else if (what == "CD_SD") {
        // The order matters: the card is drawn second and covers the part of the disc that reaches
        // under it.
        disc(12, 12, 10);
        card(17, 11, 13, 19);
    } else if (what == "MP3WAV") {
        RoundRect(cr, 5.5, 2.5, 21, 27, 2);
        Set(cr, Rgb{250, 252, 253});
        cairo_fill_preserve(cr);
        Set(cr, skins::kFaceBottom);
        cairo_stroke(cr);
        note(11, 7, skins::kBarTop);
    } else {  // a bought or downloaded track
        note(10, 5, skins::kAccent);
    }
    cairo_restore(cr);
}

// The start-up picture: the program's name beside a disc, over the title bars' colours.
void Splash(cairo_t* cr, int w, int h, const std::string& name)
{
    Gradient(cr, 0, h, skins::kBarTop, skins::kBody);
    cairo_paint(cr);
    const double cx = w * 0.78, cy = h * 0.5, r = h * 0.36;
    // Six rings from r inwards to 0.4r in steps of 0.12r, growing a little more opaque from 0.05
    // to 0.125 towards the centre.
    for (int ring = 0; ring < 6; ++ring) {
        cairo_arc(cr, cx, cy, r - ring * r * 0.12, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.05 + ring * 0.015);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_arc(cr, cx, cy, r * 0.78, -0.9, 0.4);
    Set(cr, skins::kAccentLight);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r * 0.18, 0, 2 * M_PI);
    Set(cr, skins::kAccent);
    cairo_fill(cr);
    // The three parts are stacked from 0.30h: name box 44 high, rule at +50, subtitle at +58. For
    // h = 200 they lie at 60 to 104, 110 and 118 to 138. Changing one offset needs a look at the
    // others.
    Text(cr, name, 28, h * 0.30, w * 0.6, 44, skins::kBarInk, {Align::kLeft, 40, true});
    cairo_rectangle(cr, 30, std::round(h * 0.30 + 50), 120, 2);
    Set(cr, skins::kAccent);
    cairo_fill(cr);
    Text(cr, "ミュージックライブラリ", 30, h * 0.30 + 58, w * 0.6, 20, skins::kBarInk, {Align::kLeft, 15});
    Text(cr, "Version 2.0", 30, h - 34, w * 0.5, 16, skins::kAccentLight, {Align::kLeft, 12});
}

// Picks the drawing by the look's kind. Each branch begins by painting the whole surface, so no
// pixel keeps its initial value. A kind that no branch names, a misspelt one included, ends up in
// the last one and is drawn as a logo.
void Draw(cairo_t* cr, int w, int h, const Look& look, const std::string& label)
{
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    if (look.kind == "button" || look.kind == "radio") {
        Button(cr, w, h, look, label, skins::kBody);
    } else if (look.kind == "dbutton") {
        Button(cr, w, h, look, label, skins::kPaper);
    } else if (look.kind == "frame") {
        FrameButton(cr, w, h, look);
    } else if (look.kind == "base") {
        Body(cr, w, h);
    } else if (look.kind == "paper") {
        Paper(cr, w, h);
    } else if (look.kind == "bar") {
        Bar(cr, w, h, look.state == "active", label);
    } else if (look.kind == "label") {  // a caption on the player's display
        Set(cr, skins::kDisplay);
        cairo_paint(cr);
        Text(cr, label, 2, 0, w - 2, h, skins::kAccent, {Align::kLeft, 9.5, true});
    } else if (look.kind == "panel" || look.kind == "digit") {
        Set(cr, skins::kDisplay);
        cairo_paint(cr);
        // The label doubles as an icon name for these three words; other labels are written as
        // text. The text box is two pixels wider on each side, which cancels the padding of
        // centred text and lets a digit use the full width.
        if (label == "play" || label == "stop" || label == "pause")
            Icon(cr, label, 0, 0, w, h, skins::kAccent);
        else
            Text(cr, label, -2, 0, w + 4, h, skins::kAccent, {Align::kCentre, h * 0.95, true});
    } else if (look.kind == "plate") {  // under a scrolling text: no caption of its own
        // Only the state "middle" gives the middle tone, which is left without a frame; any other
        // state gives the light plate with an outline.
        Set(cr, look.state == "middle" ? skins::kPlateMiddle : skins::kPlateLight);
        cairo_paint(cr);
        if (look.state != "middle")
            Outline(cr, 0, 0, w, h, skins::kPanelEdge);
    } else if (look.kind == "channel") {
        Set(cr, skins::kBody);
        cairo_paint(cr);
        // A groove five pixels high in the middle of the bitmap, with 4.5 pixels of body colour
        // left at each end: for h = 20 it runs from 7.5 to 12.5.
        RoundRect(cr, 4.5, h / 2.0 - 2.5, w - 9, 5, 2.5);
        Set(cr, skins::kDisplay);
        cairo_fill_preserve(cr);
        Set(cr, skins::kDisplayEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (look.kind == "thumb") {
        Set(cr, skins::kBody);
        cairo_paint(cr);
        RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3);
        if (look.state == "D")
            Set(cr, skins::kAccent);
        else if (look.state == "F")
            Set(cr, skins::kAccentLight);
        else
            Gradient(cr, 0, h, skins::kFaceTop, skins::kFaceBottom);
        cairo_fill_preserve(cr);
        Set(cr, skins::kEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (look.kind == "image") {
        Picture(cr, w, label);
    } else if (look.kind == "splash") {
        Splash(cr, w, h, label);
    } else {  // logo
        Gradient(cr, 0, h, skins::kBarTop, skins::kBody);
        cairo_paint(cr);
        Text(cr, label, 0, 0, w, h, skins::kBarInk, {Align::kCentre, 20, true});
    }
}

// A drawing of skin_labels.txt: a label right-aligned against the control after it, a text left-aligned,
// a heading with a rule, a link, a panel behind a group of controls, a display window of the player.
struct Drawing {
    std::string kind;
    double x, y, w, h;
    std::string text;
};

// Draws one line of skin_labels.txt over the finished look, in the bitmap's own pixel coordinates.
// An unknown kind draws nothing, and panels and displays ignore their text.
void Decorate(cairo_t* cr, const Drawing& d)
{
    if (d.kind == "right" || d.kind == "left") {
        Text(cr, d.text, d.x, d.y, d.w, d.h, skins::kInk,
             {d.kind == "right" ? Align::kRight : Align::kLeft, kLabelSize});
    } else if (d.kind == "link") {
        Text(cr, d.text, d.x, d.y, d.w, d.h, skins::kHeadingInk, {Align::kRight, kLabelSize, false, true});
    } else if (d.kind == "heading") {
        const double end = Text(cr, d.text, d.x, d.y, d.w, d.h, skins::kHeadingInk, {Align::kLeft, kLabelSize, true});
        // Half a pixel down from a whole row, so the rule fills one row exactly: y = 10 and h = 16
        // give 18.5, which is row 18.
        const double y = std::round(d.y + d.h / 2) + 0.5;
        cairo_move_to(cr, std::round(end) + 6, y);
        cairo_line_to(cr, d.x + d.w, y);
        Set(cr, skins::kPanelEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    } else if (d.kind == "panel" || d.kind == "display") {
        const bool panel = d.kind == "panel";
        RoundRect(cr, d.x + 0.5, d.y + 0.5, d.w - 1, d.h - 1, 5);
        Set(cr, panel ? skins::kPanel : skins::kDisplay);
        cairo_fill_preserve(cr);
        Set(cr, panel ? skins::kPanelEdge : skins::kDisplayEdge);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

// Splits at tabs only, so spaces inside a label survive. An empty field between two tabs is kept,
// but one after the last tab is not: "a", tab, "b", tab gives two fields. Callers must therefore
// check the count before they read an optional last field.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> f;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        f.push_back(field);
    return f;
}

// A folder opens as a stream that reads as empty; it is no list.
bool OpenList(const char* path, std::ifstream& list)
{
    // A failing stat is not reported here; the open that follows fails for a missing file and
    // prints the message.
    struct stat status {};
    if (stat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
        std::cerr << "draw_skins: " << path << " is a folder, not a list\n";
        return false;
    }
    list.open(path);
    if (!list) {
        std::cerr << "draw_skins: cannot read " << path << "\n";
        return false;
    }
    return true;
}

// Collects the drawings by bitmap name, in the order of the file. That order is also the order of
// painting, so a panel must be listed before the labels that stand on it. On a bad line it stops
// with false, and the caller gives up.
bool ReadDrawings(const char* path, std::map<std::string, std::vector<Drawing>>& out)
{
    std::ifstream list;
    if (!OpenList(path, list))
        return false;
    std::string line;
    while (std::getline(list, line)) {
        // Lines beginning with '#' are comments, and the bitmap name comes first on a line here,
        // so bitmaps named by #id cannot be given drawings.
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 6) {
            std::cerr << "bad drawing: " << line << "\n";
            return false;
        }
        // The key is the name alone, without the library, so bitmaps of the same name in two
        // libraries get the same drawings. A number that atof cannot read counts as 0, and a
        // missing text becomes empty.
        out[f[0]].push_back(Drawing{f[1], std::atof(f[2].c_str()), std::atof(f[3].c_str()), std::atof(f[4].c_str()),
                                    std::atof(f[5].c_str()), f.size() > 6 ? f[6] : ""});
    }
    return true;
}

}  // namespace

// Reads both lists, draws the chosen library's bitmaps one by one and gathers them in memory; the
// output is opened only once all of them are done, so an error in a list leaves no half-made pack.
// Returns 2 for wrong usage, 1 for a failure and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: draw_skins <bitmaps.txt> <skin_labels.txt> <library> <out.pack>\n";
        return 2;
    }
    std::ifstream list;
    if (!OpenList(argv[1], list))
        return 1;
    std::map<std::string, std::vector<Drawing>> drawings;
    if (!ReadDrawings(argv[2], drawings))
        return 1;
    platform::resources::PackWriter pack;
    std::string line;
    int count = 0;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = Fields(line);
        // Lines of other libraries are skipped, and so are lines with fewer than five fields,
        // without a message. The label, the sixth field, may be missing.
        if (f.size() < 5 || f[0] != argv[3])
            continue;
        const int w = std::atoi(f[2].c_str()), h = std::atoi(f[3].c_str());
        // This also catches a size that is not a number, which atoi turns into 0.
        if (w <= 0 || h <= 0) {
            std::cerr << "bad size: " << line << "\n";
            return 1;
        }
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(surface);
        Draw(cr, w, h, Parse(f[4]), f.size() > 5 ? f[5] : "");
        // The look paints the whole surface, so the labels and panels can only go on after it.
        if (auto it = drawings.find(f[1]); it != drawings.end())
            for (const Drawing& d : it->second)
                Decorate(cr, d);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        // Stored as PNG: the look-up decodes it into a bitmap, and the libraries stay small.
        std::string png;
        // Cairo delivers the PNG in pieces, so the callback appends to the string passed as its
        // closure.
        cairo_surface_write_to_png_stream(
            surface,
            [](void* closure, const unsigned char* data, unsigned int length) {
                static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
                return CAIRO_STATUS_SUCCESS;
            },
            &png);
        cairo_surface_destroy(surface);
        // "#102" is added under the number 102, read from after the '#'; other names are added as
        // text.
        if (f[1][0] == '#')
            pack.Add(2, static_cast<uint32_t>(std::atoi(f[1].c_str() + 1)), png);
        else
            pack.Add(2, f[1], png);
        ++count;
    }
    // The loop ends in the same way at the end of the file and at a read error. Without this test
    // an error half way would produce a pack with the remaining bitmaps missing.
    if (list.bad()) {
        std::cerr << "draw_skins: cannot read " << argv[1] << "\n";
        return 1;
    }
    // A misspelt library name matches no line and is caught here instead of giving an empty pack.
    if (count == 0) {
        std::cerr << "draw_skins: " << argv[1] << " lists no bitmap of " << argv[3] << "\n";
        return 1;
    }
    OutputFile out;
    std::string error;
    const std::string& bytes = pack.Bytes();
    // The steps stop at the first failure, so Commit is reached only when every byte was accepted.
    // A short write leaves the error text empty, and the message below then supplies its own.
    if (!out.Open(argv[4], &error) || std::fwrite(bytes.data(), 1, bytes.size(), out.get()) != bytes.size() ||
        !out.Commit(&error)) {
        std::cerr << "draw_skins: " << (error.empty() ? "cannot write " + std::string(argv[4]) : error) << "\n";
        return 1;
    }
    return 0;
}
