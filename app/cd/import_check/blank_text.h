// Blanks of the system's texts: the ASCII space and the full-width space (0x81 0x40 in code page 932).
#pragma once

#include <string>
#include <string_view>

namespace cd_import {

// Removes ASCII and full-width spaces from the end of the text.
void TrimTrailingBlanks(std::string& text);

// True when the text holds nothing but blanks (an empty text too).
bool IsBlankText(std::string_view text);

// Drops a final lead byte left without its trail byte (a text cut in the middle of a character).
void DropDanglingLeadByte(std::string& text);

}  // namespace cd_import
