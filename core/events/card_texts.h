// Texts for a card's Shift-JIS text slots, which hold double-byte characters only: single-byte characters
// (ASCII, half-width katakana) become their double-byte forms, as the card plug-in's own transfer does.
#pragma once

#include <cstdint>
#include <string>

namespace zov {

// The character-code byte of a card text slot: single-byte text, or Shift-JIS.
constexpr uint8_t kSingleByteCode = 2;
constexpr uint8_t kShiftJisCode = 0x81;

std::string CardDoubleByteText(const std::string& shiftJis);

}  // namespace zov
