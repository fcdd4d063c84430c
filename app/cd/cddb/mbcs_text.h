// Character-wise views of code page 932 texts: a lead byte and its trail byte are one character.
#pragma once

#include <string>
#include <string_view>

namespace cddb {

// The number of characters.
int MbcsLength(std::string_view text);
// True when the text holds no double-byte character (an empty text too).
bool IsSingleByteText(std::string_view text);
// The bytes of the first `count` characters.
std::string CutToCharacters(std::string_view text, int count);

}  // namespace cddb
