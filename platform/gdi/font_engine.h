// Glyphs of the pinned faces through FreeType, at a pixel size, cached for the life of the process.
// Texts arrive in code page 932 and are converted once per call.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gdi/painter.h"

namespace platform::gdi {

struct FontSpec {
    int pixelHeight = 12;  // the em size in pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool fixedPitch = false;  // drawn with the fixed-pitch face rather than the proportional one
};

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;
    int averageWidth = 0;
    int maxWidth = 0;
};

struct Glyph {
    int left = 0;     // from the pen position to the mask's left edge
    int top = 0;      // from the baseline up to the mask's top edge
    int advance = 0;  // pen advance in pixels
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
};

// A font as the DC calls see it; cheap to copy.
class FontFace {
public:
    explicit FontFace(const FontSpec& spec);
    const FontSpec& Spec() const { return spec_; }
    const FontMetrics& Metrics() const;
    const Glyph& GlyphOf(char32_t code) const;
    const Glyph& GlyphOfLocked(char32_t code) const;
    // Code points of a code page 932 text.
    static std::u32string Decode(std::string_view cp932);
    int Advance(std::u32string_view text) const;
    // Draws with the baseline at y + ascent.
    void Draw(Painter& painter, int x, int y, std::u32string_view text, uint32_t pixel) const;

private:
    FontSpec spec_;
    struct Sized* sized_ = nullptr;  // owned by the engine's cache
};

// The file of a pinned face, as fontconfig finds it (empty when it is missing).
const std::string& FontFilePath(bool fixedPitch = false);

}  // namespace platform::gdi
