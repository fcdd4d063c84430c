// The lyrics' reflow over code page 932 texts: joined lines, paragraphs, 94-byte pieces that never cut a
// double-byte character, and every kind of line break.
#include "app/windows/popups/lyrics_layout.h"

#include <gtest/gtest.h>

namespace {

std::string Bytes(char c, size_t n)
{
    return std::string(n, c);
}

TEST(LyricsLayout, ReflowsAsTheDisplayShowsIt)
{
    const std::string a = "\x82\xa0";        // "あ"
    const std::string small = "\x82\x9f";    // "ぁ": its trail byte is in the lead bytes' range
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
        int lines;
    } cases[] = {
        {"nothing", "", "", 1},
        {"lines join without a space", "ab\ncd", "abcd", 1},
        {"a blank line makes a paragraph", "ab\n\ncd", "ab\n\ncd", 3},
        {"blank lines in a row each add an empty line", "a\n\n\nb", "a\n\n\n\nb", 5},
        {"CR LF and a lone CR are line breaks", "ab\r\ncd\ref", "abcdef", 1},
        {"CR LF twice is a paragraph", "ab\r\n\r\ncd", "ab\n\ncd", 3},
        {"a closing line break adds nothing", "ab\n", "ab", 1},
        {"joined lines that pass 94 bytes start a new line", Bytes('a', 60) + "\n" + Bytes('b', 40),
         Bytes('a', 60) + "\n\n" + Bytes('b', 40), 3},
        {"the rest joins a pending line that leaves room", Bytes('a', 50) + "\n" + Bytes('b', 44),
         Bytes('a', 50) + Bytes('b', 44), 1},
        {"200 single-byte bytes give 94, 94 and 12", Bytes('x', 200),
         Bytes('x', 94) + "\n\n" + Bytes('x', 94) + "\n\n" + Bytes('x', 12), 5},
        {"a long line ended by a break", Bytes('x', 100) + "\nyz", Bytes('x', 94) + "\n\n" + Bytes('x', 6) + "yz", 3},
        {"a pending line goes before a long one", "ab\n" + Bytes('c', 100),
         "ab\n\n" + Bytes('c', 94) + "\n\n" + Bytes('c', 6), 5},
        {"a double-byte character over byte 94 moves to the next line", Bytes('a', 93) + a + Bytes('b', 10),
         Bytes('a', 93) + "\n\n" + a + Bytes('b', 10), 3},
        {"a trail byte that looks like a lead byte at byte 94 is no lead", Bytes('a', 92) + small + Bytes('b', 10),
         Bytes('a', 92) + small + "\n\n" + Bytes('b', 10), 3},
        {"47 double-byte characters fill a line exactly", [&] {
             std::string s;
             for (int i = 0; i < 48; ++i)
                 s += a;
             return s;
         }(),
         [&] {
             std::string s;
             for (int i = 0; i < 47; ++i)
                 s += a;
             return s + "\n\n" + a;
         }(),
         3},
    };
    for (const Case& c : cases) {
        const LyricsLayout layout = ReflowLyrics(c.text);
        EXPECT_EQ(layout.text, c.shown) << c.what;
        EXPECT_EQ(layout.lines, c.lines) << c.what;
    }
}

TEST(LyricsLayout, PiecesNeverEndInsideACharacter)
{
    // Any mix of single- and double-byte characters: each piece ends on a character boundary.
    const std::string a = "\x82\xa0";
    for (size_t singles = 0; singles < 96; ++singles) {
        const std::string text = Bytes('s', singles) + a + a + Bytes('t', 100);
        const size_t piece = LyricsPieceLength(text);
        // A character starts at byte 93 (0-based) when the first one does, or the second one does.
        const bool straddles = singles == 93 || singles == 91;
        EXPECT_EQ(piece, straddles ? 93u : 94u) << singles;
    }
}

}  // namespace
