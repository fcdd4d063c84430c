// The card's double-byte texts read back: the card stores single-byte characters in its Shift-JIS slots as
// codes of its own (0xF8xx); these become the plain characters again.
#pragma once

#include <string>
#include <string_view>

namespace zov {

std::string CardTextToShiftJis(std::string_view cardText);

}  // namespace zov
