// The text that a key press types, from its X keysym. Free of X headers, so that it can be tested alone.
#pragma once

#include <string>

namespace platform::present::x11 {

// The code page 932 text that the keysym types: ASCII as it is, Latin-1 and Unicode keysyms (the ones
// xdotool and most keymaps send for characters beyond Latin-1) through Unicode, and the kana keysyms of a
// Japanese keyboard as the half-width katakana they stand for (JIS X 0201, the single bytes 0xA1-0xDF).
// Empty when the keysym types nothing or a character the code page does not hold. The text does not depend
// on the locale, as XLookupString's does (Latin-1 only under the C locale).
std::string TypedText(unsigned long keysym);

}  // namespace platform::present::x11
