// What the name fields share while they capture a phonetic reading as the user types: the input
// method's confirmed result with its reading, and the decision which typed characters are a reading of
// themselves. The single-byte characters of a result also arrive as WM_CHAR and are not read twice;
// the two bytes of a double-byte character typed without the input method are never reading.
#pragma once

#include "platform/mfc/afxwin.h"

namespace kit {

// Printable ASCII or half-width katakana: the characters whose typing is a reading of itself.
constexpr bool IsReadingCharacter(WPARAM c) { return (c >= 32 && c <= 126) || (c >= 161 && c <= 223); }
// The reading boxes take nothing more once they hold this many characters.
constexpr int kReadingLimit = 60;

struct ImeResult {
    int bytes = 0;        // of the result string
    int singleBytes = 0;  // its single-byte characters, which come again as WM_CHAR
    CString reading;
};

// The input method's last result (at most 127 bytes of it and of its reading), through the input
// context of `contextWindow`, which is released again.
ImeResult ReadImeResult(HWND contextWindow);

// Typed characters, one WM_CHAR at a time.
class TypedReading {
public:
    // The next `count` reading characters belong to an input-method result.
    void Skip(int count);
    // True when the character is reading to collect.
    bool Take(WPARAM c);
    int Pending() const { return skip_; }

private:
    int skip_ = 0;
    bool trailNext_ = false;
};

}  // namespace kit
