// Fonts that ask for a fixed pitch, by face name or by pitch and family, are drawn with the fixed-pitch
// face; every other font with the proportional one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/metrics.h"

namespace {

// A memory DC with a font of the given face, pitch and family selected; 9 points at 96 DPI.
class FontDc {
public:
    FontDc(const char* face, BYTE pitchAndFamily)
    {
        dc_ = CreateCompatibleDC(nullptr);
        font_ = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchAndFamily, face);
        old_ = SelectObject(dc_, font_);
    }
    ~FontDc()
    {
        SelectObject(dc_, old_);
        DeleteObject(font_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    std::string Face() const
    {
        char face[LF_FACESIZE] = {};
        GetTextFaceA(dc_, LF_FACESIZE, face);
        return face;
    }
    int Width(const std::string& text) const
    {
        SIZE size{};
        GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

constexpr const char* kGothic = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";              // ＭＳ ゴシック
constexpr const char* kPGothic = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";     // ＭＳ Ｐゴシック
constexpr const char* kMincho = "\x82\x6c\x82\x72\x20\x96\xbe\x92\xa9";                             // ＭＳ 明朝
constexpr const char* kPMincho = "\x82\x6c\x82\x72\x20\x82\x6f\x96\xbe\x92\xa9";                    // ＭＳ Ｐ明朝
constexpr const char* kUiGothic = "\x82\x6c\x82\x72\x20\x82\x74\x82\x68\x20Gothic";                 // ＭＳ ＵＩ Gothic
// "ＭＳ ゴシック" with the second byte of its "Ｍ" (0x82 0x6C, an ASCII 'l') as 'L': letters' case is
// folded in single-byte characters only, so this is another name.
constexpr const char* kGothicWithTrailCaseChanged = "\x82\x4c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

struct PitchCase {
    const char* face;
    BYTE pitchAndFamily;
    bool fixed;
};

const PitchCase kPitchCases[] = {
    {kGothic, DEFAULT_PITCH, true},
    {kMincho, DEFAULT_PITCH, true},
    {"MS Gothic", DEFAULT_PITCH, true},
    {"ms gothic", DEFAULT_PITCH, true},
    {"Courier New", DEFAULT_PITCH, true},
    {"IPAGothic", DEFAULT_PITCH, true},
    {kPGothic, DEFAULT_PITCH, false},
    {kPMincho, DEFAULT_PITCH, false},
    {kUiGothic, DEFAULT_PITCH, false},
    {"MS UI Gothic", DEFAULT_PITCH, false},
    {"IPAPGothic", DEFAULT_PITCH, false},
    {"", DEFAULT_PITCH, false},
    {"No Such Face", DEFAULT_PITCH, false},
    {kGothicWithTrailCaseChanged, DEFAULT_PITCH, false},
    // A fixed pitch asked for wins over a proportional name.
    {kPGothic, FIXED_PITCH, true},
    {"", FIXED_PITCH | FF_SWISS, true},
    // A fixed face stays fixed when a variable pitch is asked for.
    {kGothic, VARIABLE_PITCH, true},
    // The family decides only for a name the kit does not know.
    {"", FF_MODERN, true},
    {"No Such Face", DEFAULT_PITCH | FF_MODERN, true},
    {kPGothic, FF_MODERN, false},
    {"", VARIABLE_PITCH | FF_ROMAN, false},
};

TEST(FontPitch, EachRequestIsDrawnWithTheFaceOfItsPitch)
{
    for (const PitchCase& c : kPitchCases) {
        FontDc font(c.face, c.pitchAndFamily);
        EXPECT_EQ(font.Face(), c.fixed ? platform::gdi::kFixedFontFamily : platform::gdi::kFontFamily)
            << "face \"" << c.face << "\", pitch and family 0x" << std::hex << int{c.pitchAndFamily};
    }
}

TEST(FontPitch, NinePointFixedPitchFiguresFitElevenCellsOfSixPixels)
{
    ASSERT_FALSE(platform::gdi::FontFilePath(true).empty()) << "the pinned fixed-pitch face is not installed";
    FontDc font(kGothic, DEFAULT_PITCH);
    // Every character of a "%9dKB" figure takes the same half-em cell.
    const int cell = font.Width("0");
    EXPECT_EQ(cell, 6);
    for (char c : std::string("0123456789 KB"))
        EXPECT_EQ(font.Width(std::string(1, c)), cell) << "'" << c << "'";
    // The widest figures still fit the 66 pixels of text in a figure's 69-pixel box.
    for (int value : {0, 8, 1000, 123456789, 888888888}) {
        char text[16];
        std::snprintf(text, sizeof text, "%9dKB", value);
        EXPECT_EQ(font.Width(text), 66) << text;
    }
}

TEST(FontPitch, ProportionalSiblingKeepsNarrowAndWideLettersApart)
{
    FontDc font(kPGothic, DEFAULT_PITCH);
    EXPECT_LT(font.Width("i"), font.Width("W"));
}

}  // namespace
