// The settings dialog's readings of typed texts: the slide interval as the dialog reads it, trailing
// blanks cut from the program and address, and the drive number of a typed folder.
#pragma once

#include <string>
#include <string_view>

namespace settings_text {

// The interval's decimal value with every character that is no digit read as the digit 0 ("abc" is 0,
// "1a" is 10). False for a text holding a double-byte character. Values beyond 99999 read as 99999.
bool ReadInterval(std::string_view text, unsigned* value);
// Cuts single-byte blanks and full-width blanks (0x81 0x40) off the end. The text is walked forward
// character by character, so that a double-byte character whose trail byte is 0x81 is never taken for
// the first half of a blank.
std::string TrimTrailingSpaces(std::string_view text);
// The drive number of a path (1 for A:, either case); 0 when the path does not start with a letter.
int DriveNumberOf(std::string_view path);

}  // namespace settings_text
