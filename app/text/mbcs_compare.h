// Comparison of code page 932 texts without regard to case, character by character: single-byte
// letters and the full-width Latin letters fold to upper case; a trail byte is never read as a letter of
// its own. A double-byte character is compared as its two-byte code (lead byte high), so it orders after
// every single-byte character.
#pragma once

#include <string_view>

namespace apptext {

// Negative, zero or positive as `a` orders before, with or after `b`.
int CompareNoCase(std::string_view a, std::string_view b);

}  // namespace apptext
