/*
 * Computes default playlist names and readings, expected file sizes and rip options from plain
 * values, so nothing here touches a window. Names pass through the character cut first and the
 * blanking of unsafe bytes last; both that blanking and the byte cut walk the text from its start
 * with one lead-byte test, since a trail byte cannot be told apart by its value alone. The
 * bit-rate choice feeds the size estimate and the rip options through the same mapping, which
 * keeps the two in agreement.
 */
#include "app/cd/dialogs/record_names.h"

#include <cstdio>

#include "app/cd/cddb/mbcs_text.h"
#include "app/shell/name_code.h"
#include "app/shell/profile_settings.h"

namespace record {

namespace {

// The gap between the two ranges, 0xA0 to 0xDF, holds single-byte half-width katakana. The
// parameter is unsigned because a plain char may be negative and would miss both ranges.
bool IsLeadByte932(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Single-byte characters a file name cannot hold become blanks; the trail byte of a double-byte
// character may look like one of them and is left alone.
std::string BlankUnsafeCharacters(std::string text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte that ends the text has no partner to skip; it falls through to the switch,
        // which leaves it as it is.
        if (IsLeadByte932(c) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        switch (c) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|': case '~':
            text[i] = ' ';
            break;
        default: break;
        }
    }
    return text;
}

}  // namespace

std::string CutToBytes(const std::string& text, size_t bytes)
{
    size_t end = 0;
    while (end < text.size()) {
        // A lead byte with nothing after it counts as one byte. With the bytes 41 82 A0 and a
        // limit of 2, the first character takes end to 1, the next would reach 3, so only the
        // first is returned.
        const size_t width = IsLeadByte932(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
        if (end + width > bytes)
            break;
        end += width;
    }
    return text.substr(0, end);
}

int BitRateOfChoice(int choice)
{
    switch (choice) {
    case 0: return 128000;
    case 2: return 64000;
    // Choice 1 lands here, and so does an index of -1.
    default: return 96000;
    }
}

int64_t ExpectedBytes(int choice, int lengthMs)
{
    // Bits per second over 8000 gives whole bytes per millisecond: 16, 12 or 8. Choice 0 with
    // 180000 ms gives 2880000 + 3000 = 2883000. The cast comes before the multiplication so that
    // the product is formed in 64 bits.
    return static_cast<int64_t>(BitRateOfChoice(choice) / 8000) * lengthMs + kFileOverhead;
}

std::string DefaultNameCandidate(const std::string& title, const std::string& romanized, int k)
{
    const std::string& base = title.empty() ? romanized : title;
    std::string candidate;
    if (k <= 1) {
        candidate = cddb::CutToCharacters(base, kMaxNameChars);
    } else {
        // Numbering starts at 0 with k = 2. For k = 3 the suffix is two characters long, so a
        // 30-character base is cut to 28 and the number survives whole.
        const std::string suffix = "\x81\x7C" + ToFullWidthNumber(k - 2);
        const int suffixChars = cddb::MbcsLength(suffix);
        candidate = base + suffix;
        if (cddb::MbcsLength(candidate) > kMaxNameChars)
            candidate = cddb::CutToCharacters(base, kMaxNameChars - suffixChars) + suffix;
    }
    // Blanking swaps one byte for one byte, so the length limit still holds. The suffix's own
    // trail byte 0x7C equals '|' and is kept only because its lead byte makes the loop skip it.
    return BlankUnsafeCharacters(candidate);
}

std::string DefaultNameReading(const std::string& romanized, int k)
{
    // Without this return, later candidates would get a reading made of the number alone.
    if (romanized.empty())
        return {};
    if (k <= 1)
        return cddb::CutToCharacters(romanized, kMaxReadingChars);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%d", k - 2);
    // The suffix is plain ASCII, so its byte count is also its character count: "-0" leaves room
    // for 58 characters.
    const int room = kMaxReadingChars - static_cast<int>(std::string(suffix).size());
    return cddb::CutToCharacters(romanized, room) + suffix;
}

CdReadSettings ReadCdSettings()
{
    namespace d = settings::defaults;
    CdReadSettings s;
    s.readFrame = settings::ReadInt(settings::kReadFrame, d::kReadFrame);
    s.interval = settings::ReadInt(settings::kInterval, d::kInterval);
    s.jitterCheck = settings::ReadInt(settings::kJitterCheck, d::kJitterCheck);
    s.recordSpeed = settings::ReadInt(settings::kRecordSpeed, d::kRecordSpeed);
    s.ripAuto = settings::ReadInt(settings::kRipAuto, d::kRipAuto);
    return s;
}

CdRipSettings MakeRipSettings(int choice, const CdReadSettings& s)
{
    CdRipSettings rip;
    // The options are positional, so the order of this list is the contract with whoever reads
    // rip.values; a new setting has to take its own slot without shifting the others.
    const int32_t values[CdRipSettings::kCount] = {BitRateOfChoice(choice), s.readFrame, s.interval, 1,
                                                   s.jitterCheck, s.recordSpeed, s.ripAuto, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < CdRipSettings::kCount; ++i)
        rip.values[i] = values[i];
    return rip;
}

}  // namespace record
