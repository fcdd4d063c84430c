// The number a settings edit holds: a decimal integer read from the start of its text.
#pragma once

namespace cd_dialogs {

// Leading blanks and one sign are allowed; 0 when no digit follows; held within the int range.
int LeadingNumber(const char* text);

}  // namespace cd_dialogs
