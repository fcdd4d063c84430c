/*
 * Turns code page 932 text into code points, and code points into cached coverage masks that a
 * Painter lays along a baseline. A FontFace is a FontSpec plus a pointer to a Sized entry, which
 * faces of equal height, weight, slant and pitch share. One process-wide Engine owns those entries
 * and the FreeType library, and its mutex guards entry creation and glyph rendering. Callers run
 * Decode first, then pass the result to Advance or Draw. Without a library or font file an entry
 * has no face, yet still gives metrics and advances.
 */
#include "platform/gdi/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/gdi/metrics.h"
#include "platform/text/codepage.h"
#include "platform/gdi/font_functions.h"

namespace platform::gdi {

// One face at one size and style, with the glyphs rendered so far. The engine's map never drops an
// entry, so a FontFace may hold a raw pointer to it.
struct Sized {
    FontSpec spec;
    FT_Face face = nullptr;
    FontMetrics metrics;
    std::unordered_map<char32_t, Glyph> glyphs;
};

namespace {

struct Engine {
    std::mutex lock;
    FT_Library library = nullptr;
    std::string proportionalFile;
    std::string fixedFile;
    // Keyed by height, bold, italic and fixed pitch. Underline is left out because Draw adds it as
    // a rectangle, so Sized::spec carries the underline of the first request only; read it from
    // FontFace::spec_ instead.
    std::map<std::tuple<int, bool, bool, bool>, std::unique_ptr<Sized>> sizes;

    const std::string& FileFor(const FontSpec& spec) const { return spec.fixedPitch ? fixedFile : proportionalFile; }
};

Engine& TheEngine()
{
    // Never deleted, so the lock and the cached entries stay valid even for static destructors
    // that run at exit.
    static Engine* engine = [] {
        auto* e = new Engine;
        // Without FreeType every face is missing: text takes room but draws nothing.
        if (lazy::Available(ORVELLA_FREETYPE_SONAME) && FT_Init_FreeType(&e->library) == 0) {
            // When this is skipped the paths stay empty, which alone sends SizedFor into its
            // branch without a face.
            e->proportionalFile = FontFilePath(false);
            e->fixedFile = FontFilePath(true);
        }
        return e;
    }();
    return *engine;
}

// FreeType measures in 26.6 fixed point, 64 units to the pixel. Ceil26 turns 64 into 1 and 65 into
// 2; Round26 turns 95 into 1 and 96 into 2.
int Ceil26(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }
int Round26(FT_Pos v) { return static_cast<int>((v + 32) >> 6); }

Sized* SizedFor(const FontSpec& spec)
{
    Engine& engine = TheEngine();
    std::lock_guard<std::mutex> guard(engine.lock);
    auto key = std::make_tuple(spec.pixelHeight, spec.bold, spec.italic, spec.fixedPitch);
    // The first request for a key inserts an empty slot here. It is filled before the lock is
    // released, so another thread never sees it half made.
    auto& slot = engine.sizes[key];
    if (slot)
        return slot.get();
    slot = std::make_unique<Sized>();
    Sized& sized = *slot;
    sized.spec = spec;
    const std::string& file = engine.FileFor(spec);
    if (engine.library != nullptr && !file.empty() && FT_New_Face(engine.library, file.c_str(), 0, &sized.face) == 0) {
        // A width of 0 tells FreeType to use the height for both directions.
        FT_Set_Pixel_Sizes(sized.face, 0, static_cast<FT_UInt>(std::max(spec.pixelHeight, 1)));
        if (spec.italic) {
            // The matrix is in 16.16 fixed point: 0x3000 / 0x10000 is 0.1875, so a point 16 pixels
            // above the baseline moves 3 to the right. The transform stays with the face and
            // applies to later glyph loads, so it is set once.
            FT_Matrix shear{0x10000, 0x3000, 0, 0x10000};
            FT_Set_Transform(sized.face, &shear, nullptr);
        }
        const FT_Size_Metrics& m = sized.face->size->metrics;
        sized.metrics.ascent = Ceil26(m.ascender);
        // FreeType's descender is negative below the baseline, so it is negated before rounding
        // up: -160 (2.5 pixels) becomes 3.
        sized.metrics.descent = Ceil26(-m.descender);
        sized.metrics.height = sized.metrics.ascent + sized.metrics.descent;
        sized.metrics.maxWidth = Ceil26(m.max_advance);
    } else {
        // No face: text takes room but draws nothing.
        sized.metrics.ascent = spec.pixelHeight * 7 / 8;
        // The remainder rather than a second fraction, so that both parts add up to the height
        // despite the integer division: 12 gives 10 and 2.
        sized.metrics.descent = spec.pixelHeight - sized.metrics.ascent;
        sized.metrics.height = spec.pixelHeight;
        sized.metrics.maxWidth = spec.pixelHeight;
    }
    return slot.get();
}

}  // namespace

namespace {

// The file of a family as the configuration matches it; empty unless the match is that family itself.
std::string FontFileOfFamily(FcConfig* config, const char* family)
{
    std::string found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    // FcFontMatch expects both substitutions, the configuration's and the defaults, to have been
    // applied to the pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* matched = nullptr;
        FcChar8* file = nullptr;
        // Fontconfig answers with the nearest font when the family is not installed, hence the
        // exact comparison with the match's first family name. Both strings belong to the match,
        // so the path is copied out before the match is destroyed.
        if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch &&
            std::string(reinterpret_cast<char*>(matched)) == family &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            found = reinterpret_cast<char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

// Opening for reading proves that the file is there and readable; otherwise the result is empty,
// which callers take as missing.
std::string ExistingFontFile(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return {};
    std::fclose(f);
    return path;
}

struct FontFiles {
    std::string proportional;
    std::string fixed;
};

FontFiles FindFontFiles()
{
    FontFiles files;
    // A private configuration, freed after the look-ups, so that nothing of fontconfig stays.
    FcConfig* config = lazy::Available(ORVELLA_FONTCONFIG_SONAME) ? FcInitLoadConfigAndFonts() : nullptr;
    if (config != nullptr) {
        files.proportional = FontFileOfFamily(config, kFontFamily);
        files.fixed = FontFileOfFamily(config, kFixedFontFamily);
        FcConfigDestroy(config);
    }
    // Also reached when fontconfig is missing. Each pitch falls back by itself, so one file may
    // come from fontconfig and the other from its set path.
    if (files.proportional.empty())
        files.proportional = ExistingFontFile(kFontFile);
    if (files.fixed.empty())
        files.fixed = ExistingFontFile(kFixedFontFile);
    return files;
}

}  // namespace

const std::string& FontFilePath(bool fixedPitch)
{
    // Searched once, on the first call for either pitch; a font installed later is not noticed
    // until the process restarts.
    static const FontFiles files = FindFontFiles();
    return fixedPitch ? files.fixed : files.proportional;
}

// Takes the engine's lock, and opens the font file when the key is new, so a FontFace must not be
// built by code that already holds the lock.
FontFace::FontFace(const FontSpec& spec) : spec_(spec), sized_(SizedFor(spec)) {}

const FontMetrics& FontFace::Metrics() const
{
    // Zero marks the average as not yet measured. It is filled on demand because measuring renders
    // all 52 letters, and the result is at least 1, so it is kept once found.
    if (sized_->metrics.averageWidth == 0) {
        // Average width of the Latin letters, as the text metrics report it.
        static constexpr char32_t kLetters[] = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        // Measured before the guard below is taken: Advance locks the same mutex, which is not
        // recursive.
        int total = Advance(std::u32string_view(kLetters));
        std::lock_guard<std::mutex> guard(TheEngine().lock);
        // Adding half of 52 rounds to the nearest pixel: a total of 338 gives 7, 337 gives 6.
        sized_->metrics.averageWidth = std::max(1, (total + 26) / 52);
    }
    return sized_->metrics;
}

const Glyph& FontFace::GlyphOf(char32_t code) const
{
    std::lock_guard<std::mutex> guard(TheEngine().lock);
    return GlyphOfLocked(code);
}

// Under the engine's lock (glyphs never move once made: the table is node-based).
const Glyph& FontFace::GlyphOfLocked(char32_t code) const
{
    auto it = sized_->glyphs.find(code);
    if (it != sized_->glyphs.end())
        return it->second;
    Glyph glyph;
    FT_Face face = sized_->face;
    if (face && FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0) {
        FT_GlyphSlot slot = face->glyph;
        // The strength is in 1/64 pixel: a sixteenth of the em, but at least one pixel. At 12
        // pixels 48 is raised to 64; at 32 pixels it is 128, two pixels. It must come before
        // rendering because it works on the outline; bitmap glyphs are left alone.
        if (spec_.bold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&slot->outline, std::max<FT_Pos>(64, face->size->metrics.y_ppem * 4));
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.width = static_cast<int>(bm.width);
            glyph.height = static_cast<int>(bm.rows);
            glyph.alpha.resize(static_cast<size_t>(glyph.width) * glyph.height);
            for (int y = 0; y < glyph.height; ++y) {
                // FreeType's rows may be padded, so pitch can differ from width; copying row by
                // row packs them tightly, as alpha is indexed by width.
                const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                std::copy(src, src + glyph.width, glyph.alpha.begin() + static_cast<ptrdiff_t>(y) * glyph.width);
            }
        }
        // Emboldening the outline leaves the slot's advance as it was, so bold text gets one more
        // pixel. This also runs when rendering failed, so such a glyph still takes its room.
        glyph.advance = Round26(slot->advance.x) + (spec_.bold ? 1 : 0);
    } else if (!face) {
        // Without a face ASCII takes half the height and the rest the full height: 6 and 12 pixels
        // at height 12.
        glyph.advance = code < 0x80 ? spec_.pixelHeight / 2 : spec_.pixelHeight;
    }
    // Failures are cached too: if the face is there but the load failed, an empty glyph with
    // advance 0 is kept and the load is not tried again.
    return sized_->glyphs.emplace(code, std::move(glyph)).first->second;
}

std::u32string FontFace::Decode(std::string_view cp932)
{
    std::u32string out;
    out.reserve(cp932.size());
    size_t i = 0;
    // ASCII runs need no converter.
    while (i < cp932.size()) {
        unsigned char c = static_cast<unsigned char>(cp932[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        size_t start = i;
        // Gathers a whole run so the converter gets complete characters. A lead byte takes its
        // second byte along even when that is below 0x80, as in 0x83 0x53; the run ends at an
        // ASCII byte that starts a character.
        while (i < cp932.size() && static_cast<unsigned char>(cp932[i]) >= 0x80)
            i += text::IsCp932LeadByte(static_cast<unsigned char>(cp932[i])) ? 2 : 1;
        // A lead byte at the very end of the text moves i one past it; this brings it back for the
        // length and the loop below.
        i = std::min(i, cp932.size());
        auto wide = text::ToUtf16(cp932.substr(start, i - start), 932);
        if (!wide) {
            // One question mark per byte, not per character; only this run is lost, and decoding
            // goes on after it.
            for (size_t k = start; k < i; ++k)
                out.push_back(U'?');
            continue;
        }
        for (size_t k = 0; k < wide->size(); ++k) {
            char32_t u = (*wide)[k];
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600.
            if (u >= 0xD800 && u < 0xDC00 && k + 1 < wide->size()) {
                u = 0x10000 + ((u - 0xD800) << 10) + ((*wide)[k + 1] - 0xDC00);
                ++k;
            }
            out.push_back(u);
        }
    }
    return out;
}

// Adds up the same whole-pixel advances by which Draw moves its pen, so measured and drawn widths
// agree. There is no kerning.
int FontFace::Advance(std::u32string_view text) const
{
    std::lock_guard<std::mutex> guard(TheEngine().lock);
    int total = 0;
    for (char32_t c : text)
        total += GlyphOfLocked(c).advance;
    return total;
}

void FontFace::Draw(Painter& painter, int x, int y, std::u32string_view text, uint32_t pixel) const
{
    const int baseline = y + sized_->metrics.ascent;
    int pen = x;
    // One look-up of the glyph table for the whole text.
    std::vector<const Glyph*> glyphs;
    glyphs.reserve(text.size());
    {
        // Held for the look-ups only; the pointers outlive it because cached glyphs are neither
        // moved nor erased.
        std::lock_guard<std::mutex> guard(TheEngine().lock);
        for (char32_t c : text)
            glyphs.push_back(&GlyphOfLocked(c));
    }
    for (const Glyph* glyph : glyphs) {
        const Glyph& g = *glyph;
        // Blank glyphs such as the space have no mask but still move the pen.
        if (g.width > 0)
            painter.Mask(pen + g.left, baseline - g.top, AlphaMask{g.width, g.height, g.alpha.data()}, pixel);
        pen += g.advance;
    }
    // One pixel row just below the baseline, as wide as the summed advances.
    if (spec_.underline)
        painter.FillRect(RECT{x, baseline + 1, pen, baseline + 2}, pixel);
}

}  // namespace platform::gdi
