// Texts for a card's Shift-JIS text slots, which hold double-byte characters only: single-byte characters
// (ASCII, half-width katakana) become their double-byte forms, as the card plug-in's own transfer does.
#pragma once

#include <string>

namespace zov {

std::string CardDoubleByteText(const std::string& shiftJis);

}  // namespace zov
