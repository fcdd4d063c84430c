/*
 * Turns a table of contents into its 32-bit disc id and into text, and reads that text back.
 * TocText puts the lead-out last, and ParseTocText relies on that when it takes the last number as
 * the lead-out and the rest as track starts.
 */
#include "app/cd/cddb_standin/disc_id.h"

#include <vector>

namespace cddb_standin {
namespace {

constexpr uint32_t kMaxFrame = 100 * 60 * kFramesPerSecond;  // 100 minutes

uint32_t DigitSum(uint32_t n)
{
    uint32_t sum = 0;
    for (; n > 0; n /= 10)
        sum += n % 10;
    return sum;
}

}  // namespace

uint32_t CddbDiscId(const cddb::DiscToc& toc)
{
    uint32_t checksum = 0;
    for (const uint32_t start : toc.trackStarts)
        checksum += DigitSum(start / kFramesPerSecond);
    const uint32_t first = toc.trackStarts.empty() ? 0 : toc.trackStarts.front();
    // Each address is cut to whole seconds before subtracting: a first start of 170 and a lead-out
    // of 15000 give 200 - 2 = 198, where 14830 / 75 would give 197.
    const uint32_t seconds = toc.leadOut / kFramesPerSecond - first / kFramesPerSecond;
    return ((checksum % 0xFF) << 24) | ((seconds & 0xFFFF) << 8) | static_cast<uint32_t>(toc.trackStarts.size() & 0xFF);
}

std::u16string TocText(const cddb::DiscToc& toc)
{
    std::string text;
    for (const uint32_t start : toc.trackStarts)
        text += std::to_string(start) + " ";
    text += std::to_string(toc.leadOut);
    return std::u16string(text.begin(), text.end());
}

std::optional<cddb::DiscToc> ParseTocText(std::u16string_view text)
{
    std::vector<uint32_t> numbers;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u' ') {
            ++i;
            continue;
        }
        uint64_t value = 0;
        size_t digits = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
            value = value * 10 + static_cast<uint32_t>(text[i] - u'0');
            // Tested after each digit, so a long run of digits cannot overflow value.
            if (value > kMaxFrame)
                return std::nullopt;
        }
        // No digits means a character other than a blank or digit. The count is tested before
        // adding, which admits 99 starts and the lead-out.
        if (digits == 0 || numbers.size() > kMaxTracks)
            return std::nullopt;
        numbers.push_back(static_cast<uint32_t>(value));
    }
    if (numbers.size() < 2)
        return std::nullopt;
    for (size_t n = 1; n < numbers.size(); ++n) {
        if (numbers[n] <= numbers[n - 1])
            return std::nullopt;
    }
    cddb::DiscToc toc;
    toc.leadOut = numbers.back();
    numbers.pop_back();
    toc.trackStarts = std::move(numbers);
    return toc;
}

}  // namespace cddb_standin
