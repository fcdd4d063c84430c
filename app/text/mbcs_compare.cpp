#include "app/text/mbcs_compare.h"

#include "platform/text/codepage.h"

namespace apptext {

namespace {

// Full-width Latin letters: upper case 0x8260-0x8279, lower case 0x8281-0x829A.
constexpr unsigned kFullWidthUpperA = 0x8260;
constexpr unsigned kFullWidthLowerA = 0x8281;
constexpr unsigned kFullWidthLowerZ = 0x829A;

// The character that starts at `i`, folded, and how many bytes it took. A lead byte at the end of the
// text stands alone.
unsigned NextFoldedCharacter(std::string_view text, size_t& i)
{
    const unsigned first = static_cast<unsigned char>(text[i]);
    if (IsDBCSLeadByte(static_cast<BYTE>(first)) && i + 1 < text.size()) {
        unsigned code = first << 8 | static_cast<unsigned char>(text[i + 1]);
        i += 2;
        if (code >= kFullWidthLowerA && code <= kFullWidthLowerZ)
            code = code - kFullWidthLowerA + kFullWidthUpperA;
        return code;
    }
    ++i;
    return first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first;
}

}  // namespace

int CompareNoCase(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned x = NextFoldedCharacter(a, i);
        const unsigned y = NextFoldedCharacter(b, j);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

}  // namespace apptext
