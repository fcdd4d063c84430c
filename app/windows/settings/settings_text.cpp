/*
 * Turns typed code page 932 text into a capped number, a text without trailing blanks or a drive
 * number, keeping no state between calls.
 */
#include "app/windows/settings/settings_text.h"

#include "platform/text/codepage.h"

namespace settings_text {

namespace {
constexpr unsigned kIntervalCeiling = 99999;
}  // namespace

bool ReadInterval(std::string_view text, unsigned* value)
{
    unsigned result = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // This also refuses single-byte katakana (0xA1 to 0xDF). On refusal the caller's value
        // stays unwritten.
        if (byte >= 0x80)
            return false;
        const unsigned digit = (byte >= '0' && byte <= '9') ? byte - '0' : 0;
        // The cap is tested before multiplying, so the product cannot overflow: 9999 still takes a
        // digit and reaches at most 99999, while 12345 followed by a 6 becomes 99999 and stays
        // there.
        result = result > kIntervalCeiling / 10 ? kIntervalCeiling : result * 10 + digit;
        if (result > kIntervalCeiling)
            result = kIntervalCeiling;
    }
    *value = result;
    return true;
}

std::string TrimTrailingSpaces(std::string_view text)
{
    size_t keep = 0;
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const bool wide = platform::text::IsCp932LeadByte(lead) && at + 1 < text.size();
        const size_t width = wide ? 2 : 1;
        const bool blank = wide ? (lead == 0x81 && static_cast<unsigned char>(text[at + 1]) == 0x40) : lead == ' ';
        at += width;
        // Marks the end of the last non-blank character, so inner blanks survive: "a b  " keeps 3
        // bytes.
        if (!blank)
            keep = at;
    }
    return std::string(text.substr(0, keep));
}

int DriveNumberOf(std::string_view path)
{
    if (path.empty())
        return 0;
    const char c = path[0];
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 1;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 1;
    return 0;
}

}  // namespace settings_text
