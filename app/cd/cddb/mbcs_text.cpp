/*
 * Steps through code page 932 text by whole characters, so that counting and cutting do not split
 * a lead byte from its trail byte.
 */
#include "app/cd/cddb/mbcs_text.h"

#include "platform/text/codepage.h"

namespace cddb {
namespace {

// A lead byte with nothing after it counts as one byte, which keeps the index from passing the end
// of the text.
size_t CharLength(std::string_view text, size_t i)
{
    return platform::text::IsCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

}  // namespace

int MbcsLength(std::string_view text)
{
    int count = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i))
        ++count;
    return count;
}

bool IsSingleByteText(std::string_view text)
{
    for (const char c : text) {
        if (platform::text::IsCp932LeadByte(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::string CutToCharacters(std::string_view text, int count)
{
    size_t i = 0;
    for (int n = 0; n < count && i < text.size(); ++n)
        i += CharLength(text, i);
    return std::string(text.substr(0, i));
}

}  // namespace cddb
