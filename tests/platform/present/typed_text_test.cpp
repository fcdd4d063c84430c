// What a key press types on X: the text comes from the keysym in code page 932, whatever the locale, so
// that Japanese text reaches an edit box as its double-byte characters.
#include <gtest/gtest.h>

#include <string>

#include "platform/present/x11_keys.h"

namespace {

struct TypedCase {
    const char* what;
    unsigned long keysym;
    std::string text;
};

TEST(X11TypedText, KeysymsTypeTheirCodePage932Text)
{
    const TypedCase cases[] = {
        {"an ASCII letter", 0x61, "a"},
        {"ASCII punctuation", 0x7E, "~"},
        {"katakana TE as a Unicode keysym (U+30C6)", 0x10030C6, "\x83\x65"},
        {"a kanji as a Unicode keysym (U+540D)", 0x100540D, "\x96\xBC"},
        {"the ideographic space (U+3000)", 0x1003000, "\x81\x40"},
        {"the kana keysym TE of a Japanese keyboard: half-width", 0x4C3, "\xC3"},
        {"the kana full stop", 0x4A1, "\xA1"},
        {"the semi-voiced sound mark", 0x4DF, "\xDF"},
        {"the Latin-1 section sign, which the code page holds", 0xA7, "\x81\x98"},
        {"a Latin-1 letter the code page does not hold", 0xE9, ""},
        {"a Unicode letter the code page does not hold (U+0101)", 0x1000101, ""},
        {"a surrogate code point", 0x100D800, ""},
        {"a function keysym (Return)", 0xFF0D, ""},
        {"NoSymbol", 0, ""},
    };
    for (const TypedCase& c : cases)
        EXPECT_EQ(platform::present::x11::TypedText(c.keysym), c.text) << c.what;
}

}  // namespace
