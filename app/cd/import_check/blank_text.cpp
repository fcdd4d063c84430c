#include "app/cd/import_check/blank_text.h"

#include "platform/text/codepage.h"

namespace cd_import {
namespace {

using platform::text::IsCp932LeadByte;

// The length of the character at `i`: 2 for a lead byte with its trail byte, else 1.
size_t CharLength(std::string_view text, size_t i)
{
    return IsCp932LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

bool IsFullWidthSpace(std::string_view text, size_t i)
{
    return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0x81 &&
           static_cast<unsigned char>(text[i + 1]) == 0x40;
}

}  // namespace

void TrimTrailingBlanks(std::string& text)
{
    // Walk the characters from the start, so that a trail byte is never taken for a character of its own,
    // and cut behind the last one that is not a blank.
    size_t keep = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharLength(text, i);
        const bool blank = text[i] == ' ' || (length == 2 && IsFullWidthSpace(text, i));
        i += length;
        if (!blank)
            keep = i;
    }
    text.resize(keep);
}

bool IsBlankText(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = CharLength(text, i);
        if (!(text[i] == ' ' || (length == 2 && IsFullWidthSpace(text, i))))
            return false;
        i += length;
    }
    return true;
}

void DropDanglingLeadByte(std::string& text)
{
    size_t i = 0;
    while (i + 1 < text.size())
        i += CharLength(text, i);
    // i is now the start of the last character when it is a single byte.
    if (i + 1 == text.size() && IsCp932LeadByte(static_cast<unsigned char>(text[i])))
        text.pop_back();
}

}  // namespace cd_import
