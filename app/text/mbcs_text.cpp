#include "app/text/mbcs_text.h"

#include "platform/text/codepage.h"

namespace apptext {

namespace {

// Bytes of the character that starts at `i`: 2 for a lead byte followed by a trail byte.
size_t CharacterBytes(std::string_view text, size_t i)
{
    return IsDBCSLeadByte(BYTE(text[i])) && i + 1 < text.size() ? 2 : 1;
}

}  // namespace

int GetMbcsLength(std::string_view text)
{
    int count = 0;
    for (size_t i = 0; i < text.size(); i += CharacterBytes(text, i))
        ++count;
    return count;
}

bool IsSingleByteText(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsDBCSLeadByte(BYTE(text[i])))
            return false;
    }
    return true;
}

std::string CutToCharacters(std::string_view text, int characters)
{
    size_t i = 0;
    for (int n = 0; n < characters && i < text.size(); ++n)
        i += CharacterBytes(text, i);
    return std::string(text.substr(0, i));
}

}  // namespace apptext
