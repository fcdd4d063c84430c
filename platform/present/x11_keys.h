// The virtual key and the text of a key press, from its X keysym. Free of X headers, so that they can be
// tested alone.
#pragma once

#include <string>

namespace platform::present::x11 {

// The code page 932 text that the keysym types: ASCII as it is, Latin-1 and Unicode keysyms (the ones
// xdotool and most keymaps send for characters beyond Latin-1) through Unicode, and the kana keysyms of a
// Japanese keyboard as the half-width katakana they stand for (JIS X 0201, the single bytes 0xA1-0xDF).
// Empty when the keysym types nothing or a character the code page does not hold. The text does not depend
// on the locale, as XLookupString's does (Latin-1 only under the C locale).
std::string TypedText(unsigned long keysym);

// The virtual key of a keysym, 0 for one that has none (its text then comes from TypedText). The keypad's
// keysym already tells NumLock (Xlib picks KP_1 or KP_End for the same key): its digits and decimal key
// give VK_NUMPAD0..VK_NUMPAD9 and VK_DECIMAL, its other level the arrows, Home, End, Page Up and Down,
// Insert, Delete and VK_CLEAR (keypad 5), and its operators VK_MULTIPLY, VK_ADD, VK_SUBTRACT, VK_DIVIDE.
unsigned VirtualKey(unsigned long keysym);

}  // namespace platform::present::x11
