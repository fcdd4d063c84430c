// The number a settings edit holds: a decimal integer read from the start of its text.
#pragma once

namespace cd_dialogs {

// Leading blanks and one sign are allowed; 0 when no digit follows; held within the int range.
int LeadingNumber(const char* text);

}  // namespace cd_dialogs

class CWnd;

namespace cd_dialogs {

// Checks a settings edit of `dialog` before its value is taken: single-byte text (else message 58871)
// whose number lies in lower..upper (else message 58872 naming the range). A refused edit gets its whole
// text selected and the focus. Messages carry caption 58762.
bool CheckSettingsNumber(CWnd* dialog, int id, int lower, int upper);

}  // namespace cd_dialogs
