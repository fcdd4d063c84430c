// Text in code page 932 through the pinned face: TextOut, ExtTextOut, DrawText, extents and metrics.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"

using namespace platform::gdi;

namespace {

// Gives a view into the caller's buffer, not a copy, so that buffer must outlive the result. A
// negative length means the text runs to its terminating zero; a null pointer gives an empty view
// whatever the length.
std::string_view TextOf(LPCSTR text, int length)
{
    if (!text)
        return {};
    return length < 0 ? std::string_view(text) : std::string_view(text, static_cast<size_t>(length));
}

// Draws one run at x, y (the top of the cell), honouring the DC's background mode.
void DrawRun(DcObject& dc, Painter& painter, const FontFace& face, int x, int y, std::u32string_view run)
{
    const int width = face.Advance(run);
    // In OPAQUE mode the cell behind the run is filled first, as wide as the run's advance and one
    // line high; the glyphs go on top, so the order matters.
    if (dc.state.bkMode == OPAQUE)
        painter.FillRect(RECT{x, y, x + width, y + face.Metrics().height}, ToPixel(dc.state.bkColor));
    face.Draw(painter, x, y, run, ToPixel(dc.state.textColor));
}

// Break opportunities: after a space, and before or after a character of the wide scripts.
bool WideChar(char32_t c) { return c >= 0x2E80; }

// Fills lines greedily, one character at a time, measuring the growing line after each. Without
// `wrap` only line ends in the text start a new line. The result holds at least one line, even for
// empty text.
std::vector<std::u32string> WrapLines(const FontFace& face, const std::u32string& text, int width, bool wrap,
                                      bool expandTabs)
{
    std::vector<std::u32string> lines;
    std::u32string current;
    const int tab = face.Metrics().averageWidth * 8;
    auto flush = [&] {
        lines.push_back(current);
        current.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == U'\r') {
            // CR LF counts as one line end, and so does a lone CR or a lone LF; without the skip a
            // CR LF pair would leave an extra empty line.
            if (i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
            flush();
            continue;
        }
        if (c == U'\n') {
            flush();
            continue;
        }
        if (c == U'\t' && expandTabs) {
            int at = face.Advance(current);
            int next = tab > 0 ? (at / tab + 1) * tab : at;
            // The tab becomes spaces that may stop short of the stop but never pass it: from 50
            // towards 96 with spaces 6 wide, seven fit and end at 92. The test for a positive
            // advance keeps a face with a zero-width space from looping forever.
            while (face.Advance(current) + face.GlyphOf(U' ').advance <= next && face.GlyphOf(U' ').advance > 0)
                current.push_back(U' ');
            continue;
        }
        current.push_back(c);
        // A single character wider than the line stays on it. Without the size test the cut would
        // fall at 0 and put an empty line before that character.
        if (wrap && face.Advance(current) > width && current.size() > 1) {
            // Move back to the last break opportunity; a word longer than the line breaks where it must.
            size_t cut = current.size() - 1;
            // Searches backwards for the last allowed break; `cut` is where the next line begins.
            // With every glyph 8 wide and a width of 48, "one two" overflows at its last letter,
            // the space before the "t" gives cut 4, and the lines become "one" and "two".
            for (size_t k = current.size() - 1; k > 0; --k) {
                if (current[k - 1] == U' ' || WideChar(current[k]) || WideChar(current[k - 1])) {
                    cut = k;
                    break;
                }
            }
            std::u32string rest = current.substr(cut);
            current.resize(cut);
            // Spaces around the break belong to neither line: those before it go here, those after
            // it are skipped below, so that centred and right-aligned lines are not shifted by
            // them.
            while (!current.empty() && current.back() == U' ')
                current.pop_back();
            flush();
            size_t skip = 0;
            while (skip < rest.size() && rest[skip] == U' ')
                ++skip;
            current = rest.substr(skip);
        }
    }
    // The last line is added even when empty, so text that ends in a line end counts one more
    // line: "ab\n" gives two.
    lines.push_back(current);
    return lines;
}

// Removes the accelerator marks: "&x" shows x, "&&" shows "&".
std::u32string StripPrefix(const std::u32string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The character after a mark is copied without being looked at, which is how "&&" leaves
        // one "&". A mark at the very end has nothing to show and is dropped, so "A&&B&" becomes
        // "A&B".
        if (text[i] == U'&' && i + 1 < text.size()) {
            ++i;
        } else if (text[i] == U'&') {
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Takes characters off the end until the rest and the dots fit. With every glyph 8 wide and a
// width of 40, "ABCDEFG" becomes "AB...". When not even the dots fit, they are returned alone and
// may be wider than the box.
std::u32string WithEllipsis(const FontFace& face, std::u32string line, int width)
{
    if (face.Advance(line) <= width)
        return line;
    const std::u32string dots = U"...";
    while (!line.empty() && face.Advance(line) + face.Advance(dots) > width)
        line.pop_back();
    return line + dots;
}

// The path ellipsis: the part from the last backslash or slash on stays whole, and the part before it
// gives characters from its end to "...". A line without a separator loses its end instead; a last part
// too wide even alone is cut by the clipping.
std::u32string WithPathEllipsis(const FontFace& face, const std::u32string& line, int width)
{
    if (face.Advance(line) <= width)
        return line;
    const size_t last = line.find_last_of(U"\\/");
    // A separator in first place leaves nothing in front of it to shorten, so such a line is
    // treated like one without a separator.
    if (last == std::u32string::npos || last == 0)
        return WithEllipsis(face, line, width);
    std::u32string head = line.substr(0, last);
    const std::u32string tail = U"..." + line.substr(last);
    // Only the head shrinks. With every glyph 8 wide and a width of 80, "C:\dir\a.txt" keeps the
    // nine-character tail "...\a.txt", which leaves room for one character of the head:
    // "C...\a.txt".
    while (!head.empty() && face.Advance(head) + face.Advance(tail) > width)
        head.pop_back();
    return head + tail;
}

}  // namespace

// A negative length draws an empty run here; it does not mean "up to the terminating zero" as it
// does in DrawTextA.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length)
{
    return ExtTextOutA(dc, x, y, 0, nullptr, text, length < 0 ? 0 : static_cast<UINT>(length), nullptr);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT*)
{
    auto d = LookupDc(dc);
    if (!d)
        return FALSE;
    auto painter = PainterOf(*d);
    // A valid DC with nothing to paint on still counts as success; only an unknown DC fails.
    if (!painter)
        return TRUE;
    const FontFace face = FaceOf(*d);
    // The rectangle is filled in the background colour whatever the background mode; DrawRun
    // applies the mode to the text cell separately.
    if (rect && (options & ETO_OPAQUE))
        painter->FillRect(*rect, ToPixel(d->state.bkColor));
    if (rect && (options & ETO_CLIPPED)) {
        // The clip is set in device coordinates, so the rectangle is converted first. It comes
        // after the fill, which covers that same rectangle.
        RECT device = painter->ToDevice(*rect);
        painter->IntersectClip(device);
    }
    const std::u32string run = FontFace::Decode(TextOf(text, static_cast<int>(length)));
    const int width = face.Advance(run);
    const UINT align = d->state.textAlign;
    // The bits of TA_CENTER include that of TA_RIGHT, so centring is tested first and against its
    // full mask. A run 50 wide at x = 100 starts at 75 when centred and at 50 when right-aligned.
    if ((align & TA_CENTER) == TA_CENTER)
        x -= width / 2;
    else if (align & TA_RIGHT)
        x -= width;
    // TA_BASELINE likewise contains the bit of TA_BOTTOM. DrawRun wants the top of the cell, so y
    // moves up by the ascent or by the whole height.
    if ((align & TA_BASELINE) == TA_BASELINE)
        y -= face.Metrics().ascent;
    else if (align & TA_BOTTOM)
        y -= face.Metrics().height;
    DrawRun(*d, *painter, face, x, y, run);
    return TRUE;
}

// Decodes, strips the marks, splits into lines and shortens them, and only then measures or draws,
// so DT_CALCRECT sees the same lines that a drawing call shows. Returns the height of all lines,
// or 0 without a DC or rectangle.
int DrawTextA(HDC dc, LPCSTR text, int length, RECT* rect, UINT format)
{
    auto d = LookupDc(dc);
    if (!d || !rect)
        return 0;
    const FontFace face = FaceOf(*d);
    // All later steps work on decoded characters. In code page 932 a trail byte can have the value
    // of a backslash, so a search for path separators in the raw bytes could split a character.
    std::u32string decoded = FontFace::Decode(TextOf(text, length));
    if (!(format & DT_NOPREFIX))
        decoded = StripPrefix(decoded);
    const int boxWidth = rect->right - rect->left;
    const int lineHeight = face.Metrics().height;
    std::vector<std::u32string> lines;
    // Line ends are removed, not turned into spaces, and wrapping and tab expansion do not apply.
    if (format & DT_SINGLELINE) {
        std::u32string one;
        for (char32_t c : decoded)
            if (c != U'\r' && c != U'\n')
                one.push_back(c);
        lines.push_back(one);
    } else {
        lines = WrapLines(face, decoded, boxWidth, (format & DT_WORDBREAK) != 0, (format & DT_EXPANDTABS) != 0);
    }
    if (format & DT_PATH_ELLIPSIS)
        for (auto& line : lines)
            line = WithPathEllipsis(face, line, boxWidth);
    else if (format & DT_END_ELLIPSIS)
        for (auto& line : lines)
            line = WithEllipsis(face, line, boxWidth);
    const int total = lineHeight * static_cast<int>(lines.size());
    // Measuring leaves the left and top edges alone and asks for no painter. The incoming width
    // still decides where lines wrap, so the caller must set it beforehand.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, face.Advance(line));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    auto painter = PainterOf(*d);
    if (!painter)
        return total;
    if (!(format & DT_NOCLIP))
        painter->IntersectClip(painter->ToDevice(*rect));
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    for (const auto& line : lines) {
        const int width = face.Advance(line);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (boxWidth - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        DrawRun(*d, *painter, face, x, y, line);
        y += lineHeight;
    }
    return total;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size)
{
    auto d = LookupDc(dc);
    if (!d || !size)
        return FALSE;
    const FontFace face = FaceOf(*d);
    // A negative length is raised to 0, because TextOf would otherwise read on to the terminating
    // zero. Empty text still reports the full line height.
    size->cx = face.Advance(FontFace::Decode(TextOf(text, std::max(length, 0))));
    size->cy = face.Metrics().height;
    return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics)
{
    auto d = LookupDc(dc);
    if (!d || !metrics)
        return FALSE;
    const FontFace face = FaceOf(*d);
    const FontMetrics& m = face.Metrics();
    *metrics = TEXTMETRICA{};
    metrics->tmHeight = m.height;
    metrics->tmAscent = m.ascent;
    metrics->tmDescent = m.descent;
    // The part of the cell height beyond the requested pixel height, never negative: a cell of 15
    // for a size of 12 gives 3.
    metrics->tmInternalLeading = std::max(0, m.height - face.Spec().pixelHeight);
    metrics->tmAveCharWidth = m.averageWidth;
    metrics->tmMaxCharWidth = m.maxWidth;
    metrics->tmWeight = face.Spec().bold ? FW_BOLD : FW_NORMAL;
    metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = kDpi;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFC;
    metrics->tmDefaultChar = '?';
    metrics->tmBreakChar = ' ';
    metrics->tmItalic = face.Spec().italic;
    metrics->tmUnderlined = face.Spec().underline;
    metrics->tmPitchAndFamily = VARIABLE_PITCH;
    metrics->tmCharSet = SHIFTJIS_CHARSET;
    return TRUE;
}

int GetTextFaceA(HDC dc, int size, LPSTR face)
{
    auto d = LookupDc(dc);
    // An unknown DC does not fail here; it gets the name of the proportional family.
    const char* family = d && FaceOf(*d).Spec().fixedPitch ? kFixedFontFamily : kFontFamily;
    const int needed = static_cast<int>(std::strlen(family)) + 1;
    // Without a buffer the answer is the size to allocate, terminating zero included.
    if (!face)
        return needed;
    if (size <= 0)
        return 0;
    std::strncpy(face, family, static_cast<size_t>(size - 1));
    // strncpy writes no terminating zero when it cuts the name short, so it is set here. A buffer
    // of 4 receives three characters and the zero, and the answer is 4.
    face[size - 1] = '\0';
    return std::min(needed, size);
}
