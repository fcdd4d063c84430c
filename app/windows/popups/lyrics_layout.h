// The lyrics' reflow for display: single line breaks join lines without a space (the stored text is
// mostly words written without spaces), a blank line ends a paragraph, and no shown line is longer than
// 94 bytes, with an empty line between shown lines. Texts are code page 932; a double-byte character is
// never cut.
#pragma once

#include <string>
#include <string_view>

inline constexpr size_t kLyricsLineBytes = 94;

struct LyricsLayout {
    std::string text;  // the display text, lines separated by "\n"
    int lines = 1;     // the shown lines, the empty ones between them counted
};

LyricsLayout ReflowLyrics(std::string_view lyrics);

// The bytes of the piece starting at `text` that fit in one shown line: 94, or 93 when a double-byte
// character would straddle the 94th byte (lead and trail bytes told apart by walking from the start).
size_t LyricsPieceLength(std::string_view text);
