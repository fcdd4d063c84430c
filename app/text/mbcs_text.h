// Texts of the program's multibyte code page (932): character counts, the single-byte test and cuts
// that keep whole characters.
#pragma once

#include <string>
#include <string_view>

namespace apptext {

// Characters of the text: a lead byte and the byte after it count as one.
int GetMbcsLength(std::string_view text);
// True when no byte of the text belongs to a double-byte character (an empty text is single-byte).
bool IsSingleByteText(std::string_view text);
// The first `characters` characters of the text (the whole text when it is shorter).
std::string CutToCharacters(std::string_view text, int characters);

}  // namespace apptext
