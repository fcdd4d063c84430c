/*
 * Reads block references, times and numbers from description text without ever reporting an error:
 * unreadable input gives zeros or the part read so far. ParseCelReference splits at the first "?"
 * and has HexNumberToBytes fill each id. Both time and number parsing go through ReadNumber, which
 * works in 64 bits, and Clamp narrows the result at the end.
 */
#include "core/caraf/cel_reference.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace caraf {
namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int32_t Clamp(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Reads a leading decimal number from `position`, advancing it; saturates instead of overflowing.
int64_t ReadNumber(std::string_view text, size_t& position, bool& any)
{
    while (position < text.size() && (text[position] == ' ' || (text[position] >= '\t' && text[position] <= '\r')))
        ++position;
    bool negative = false;
    // A sign is consumed even when no digit follows; `any` then stays false and the value is 0.
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        negative = text[position++] == '-';
    int64_t value = 0;
    any = false;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        // The cap of 2^40 leaves room for the next times ten, and for ParseTimeText's largest
        // factor: 2^40 * 3,600,000 is about 4.0e18, below the int64 limit of about 9.2e18.
        value = std::min<int64_t>(value * 10 + (text[position++] - '0'), int64_t{1} << 40);
        any = true;
    }
    return negative ? -value : value;
}

}  // namespace

void HexNumberToBytes(std::string_view digits, uint8_t* out)
{
    // Needed because the digits are merged in with OR below.
    std::memset(out, 0, kCelIdSize);
    size_t count = 0;
    while (count < digits.size() && count < 2 * kCelIdSize && HexValue(digits[count]) >= 0)
        ++count;
    // Fill from the right: the last digit is the low nibble of the last byte.
    for (size_t i = 0; i < count; ++i) {
        // For "1A3" the nibbles are 2, 1 and 0, so out[30] becomes 0x01 and out[31] 0xA3.
        const size_t nibble = count - 1 - i;  // 0 = least significant
        const uint8_t value = static_cast<uint8_t>(HexValue(digits[i]));
        uint8_t& byte = out[kCelIdSize - 1 - nibble / 2];
        byte = static_cast<uint8_t>(byte | (nibble % 2 ? value << 4 : value));
    }
}

CelReference ParseCelReference(std::string_view text, const uint8_t* defaultPackage)
{
    CelReference ref;
    // Copied before the empty check, so an empty reference also carries the default package.
    if (defaultPackage)
        std::memcpy(ref.packageId, defaultPackage, kCelIdSize);
    if (text.empty())
        return ref;
    const size_t mark = text.find('?');
    if (mark == 0) {
        ref.form = CelForm::kBlockOnly;
        HexNumberToBytes(text.substr(1), ref.blockId);
    } else if (mark == std::string_view::npos) {
        ref.form = CelForm::kNoMark;
        std::memset(ref.packageId, 0, kCelIdSize);
        // A mark at position 64 is still accepted, after a full package id; at 65 the reference is
        // refused.
        HexNumberToBytes(text, ref.blockId);
    } else if (mark > 2 * kCelIdSize) {
        ref.form = CelForm::kMarkTooFar;
        std::memset(ref.packageId, 0, kCelIdSize);
    } else {
        ref.form = CelForm::kPackageAndBlock;
        HexNumberToBytes(text.substr(0, mark), ref.packageId);
        // A second "?" ends the block id: "1?2?3" gives package 1 and block 2.
        HexNumberToBytes(text.substr(mark + 1), ref.blockId);
    }
    return ref;
}

bool IsPackageForm(std::string_view text)
{
    // An empty text passes, and the number and place of the "?" are not checked.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '?' || HexValue(c) >= 0; });
}

std::string_view StripBlanks(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = text.find_first_not_of(kBlanks);
    // Without this check, substr would throw for a text of blanks alone.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

int32_t LeadingNumber(std::string_view text)
{
    size_t position = 0;
    bool any = false;
    return Clamp(ReadNumber(text, position, any));
}

int32_t ParseTimeText(std::string_view text)
{
    if (text.find(':') == std::string_view::npos)
        return LeadingNumber(text);
    // Hours, minutes, seconds, hundredths; reading stops at the first field that is not a number.
    static constexpr int64_t kScale[4] = {3600000, 60000, 1000, 10};
    // "0:03:25:50" gives 180,000 + 25,000 + 500 = 205,500. Fields count from the left, so "1:30"
    // is an hour and a half, 5,400,000.
    int64_t total = 0;
    size_t position = 0;
    for (int field = 0; field < 4; ++field) {
        bool any = false;
        const int64_t value = ReadNumber(text, position, any);
        if (!any)
            break;
        total += value * kScale[field];
        if (position >= text.size() || text[position] != ':')
            break;
        ++position;
    }
    return Clamp(total);
}

}  // namespace caraf
