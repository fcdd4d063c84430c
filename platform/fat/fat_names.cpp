/*
 * Converts file names between UTF-8 and the forms a FAT directory stores. PlanName decides for a
 * new name whether an 8.3 field with case flags can hold it alone or a long name with a generated
 * alias is needed. EncodeLongName then cuts the long name into entries bound to that field by
 * LongNameChecksum. When reading, LongNamePart and LongNameToUtf8 or ShortFieldToName lead back to
 * UTF-8. Code page 932 text is walked by character throughout, because the second byte of a pair
 * can look like an ASCII letter or symbol.
 */
#include "platform/fat/fat_names.h"

#include <cstring>

#include "little_endian.h"
#include "platform/files/name_match.h"
#include "platform/text/codepage.h"

namespace platform::fat {
namespace {

constexpr size_t kMaxLongName = 255;
// In the first byte of a directory entry this value means deleted, so a name that really begins
// with it needs a substitute.
constexpr uint8_t kDeletedMark = 0xE5;
constexpr uint8_t kLeadE5 = 0x05;  // a first byte 0xE5 (a code page 932 lead byte) is stored as 0x05

// Offsets of the 13 UTF-16 units inside a long-name entry.
constexpr std::array<int, kLongNameChars> kUnitOffsets = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

// Code page 932 bytes of a field part, blanks trimmed, as UTF-8; bytes that do not convert become '_'.
std::string PartToUtf8(const uint8_t* bytes, size_t size, bool lower) {
    std::string cp;
    for (size_t i = 0; i < size; ++i) {
        uint8_t c = bytes[i];
        // A pair is copied whole: its second byte may lie between 'A' and 'Z', and lowering it
        // would turn it into another character. A lead byte at the very end counts as a single
        // byte.
        const bool lead = text::IsCp932LeadByte(c) && i + 1 < size;
        if (!lead && lower && c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
        cp += static_cast<char>(c);
        if (lead) cp += static_cast<char>(bytes[++i]);
    }
    while (!cp.empty() && cp.back() == ' ') cp.pop_back();
    if (IsAscii(cp)) return cp;
    if (auto utf8 = text::Cp932ToUtf8(cp)) return *utf8;
    std::string out;
    // The bytes form no valid text, so control and non-ASCII bytes are replaced one by one; a
    // damaged entry still gets a name that can be shown.
    for (char c : cp) out += (static_cast<unsigned char>(c) < 0x80 && c >= 0x20) ? c : '_';
    return out;
}

std::string FieldBytes(const ShortField& field, size_t from, size_t size) {
    std::string s(reinterpret_cast<const char*>(field.data()) + from, size);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Code page 932 form of a UTF-8 name; characters outside the code page become '_' (for aliases only).
std::string ToCp932Lossy(const std::string& name) {
    if (auto cp = text::Utf8ToCp932(name)) return *cp;
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        // The sequence length comes from the first byte: 0xE3 gives 3. The clamp below keeps a
        // cut-off sequence inside the string.
        size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        n = std::min(n, name.size() - i);
        auto cp = text::Utf8ToCp932(name.substr(i, n));
        out += cp ? *cp : std::string("_");
        i += n;
    }
    return out;
}

// Upper-case field of a code page 932 "NAME.EXT" that fits 8.3.
ShortField FieldFromShortName(const std::string& cp) {
    ShortField field;
    // Unused places stay blank, as the format requires: "readme.txt" becomes "README  TXT", with
    // no dot stored.
    field.fill(' ');
    const size_t dot = cp.find('.');
    const std::string base = cp.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : cp.substr(dot + 1);
    auto put = [&](const std::string& part, size_t at, size_t limit) {
        for (size_t i = 0; i < part.size() && i < limit; ++i) {
            const auto c = static_cast<unsigned char>(part[i]);
            // The second byte of a pair is stored unchanged, as upper-casing it would alter the
            // character.
            if (text::IsCp932LeadByte(c) && i + 1 < part.size()) {
                field[at + i] = c;
                field[at + i + 1] = static_cast<uint8_t>(part[i + 1]);
                ++i;
                continue;
            }
            field[at + i] = static_cast<uint8_t>(std::toupper(c));
        }
    };
    put(base, 0, 8);
    put(ext, 8, 3);
    // Without this swap the entry would read as deleted; ShortFieldToName and ShortFieldKey undo
    // it.
    if (field[0] == kDeletedMark) field[0] = kLeadE5;
    return field;
}

// The case of the ASCII letters of a code page 932 part: 0 none, 1 all lower, 2 all upper, 3 mixed.
int LetterCase(const std::string& part) {
    int seen = 0;
    for (size_t i = 0; i < part.size(); ++i) {
        const auto c = static_cast<unsigned char>(part[i]);
        // Second bytes are skipped, since they may fall in the letter ranges without being
        // letters. So "readme" gives 1, "README" 2, "ReadMe" 3 and "2024" 0.
        if (text::IsCp932LeadByte(c) && i + 1 < part.size()) {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z') seen |= 1;
        if (c >= 'A' && c <= 'Z') seen |= 2;
    }
    return seen;
}

// Trail bytes of double-byte characters that single-byte checkers (fsck.fat among them) take for forbidden
// characters of an 8.3 name. Names with them keep a long name, and their alias has '_' in that place.
bool IsUnsafeTrailByte(unsigned char c) { return c == '[' || c == '\\' || c == ']' || c == '|'; }

// The code page 932 name with each double-byte character of an unsafe trail byte turned to '_'.
std::string WithoutUnsafePairs(const std::string& cp, bool* changed) {
    std::string out;
    *changed = false;
    for (size_t i = 0; i < cp.size(); ++i) {
        const auto c = static_cast<unsigned char>(cp[i]);
        if (text::IsCp932LeadByte(c) && i + 1 < cp.size()) {
            // The bytes 0x83 0x5C are one katakana character whose second byte equals a backslash.
            // The pair becomes a single '_', so the result is one byte shorter.
            if (IsUnsafeTrailByte(static_cast<unsigned char>(cp[i + 1]))) {
                out += '_';
                *changed = true;
            } else {
                out.append(cp, i, 2);
            }
            ++i;
            continue;
        }
        out += cp[i];
    }
    return out;
}

bool ForbiddenInLongName(char16_t c) {
    // strchr compares only a char, so U+2022 would be cut to 0x22 and match the quote. Units from
    // 0x80 up are therefore replaced by 1, which is not in the list; the test for c < 0x20 also
    // keeps 0 from matching the string's terminator.
    return c < 0x20 || std::strchr("\"*/:<>?\\|", static_cast<int>(c < 0x80 ? c : 1)) != nullptr;
}

}  // namespace

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool SameFileName(std::string_view a, std::string_view b) {
    // If either name has a non-ASCII byte, the general comparison decides. The length test below
    // holds for ASCII only, where a change of case keeps the length.
    if (!IsAscii(a) || !IsAscii(b)) return files::SameName(a, b);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

std::optional<std::string> LongNameToUtf8(const std::u16string& wide) {
    std::string ascii;
    for (char16_t unit : wide) {
        // The first unit beyond ASCII drops the text gathered so far and converts the whole name,
        // so surrogate pairs are never split.
        if (unit >= 0x80) return text::FromUtf16(wide, CP_UTF8);
        ascii += static_cast<char>(unit);
    }
    return ascii;
}

std::string ShortFieldToName(const ShortField& field, uint8_t caseFlags) {
    ShortField f = field;
    // The first byte is restored before decoding, or a two-byte first character would lose its
    // lead byte.
    if (f[0] == kLeadE5) f[0] = kDeletedMark;
    std::string name = PartToUtf8(f.data(), 8, (caseFlags & kLowerBase) != 0);
    const std::string ext = PartToUtf8(f.data() + 8, 3, (caseFlags & kLowerExt) != 0);
    if (!ext.empty()) name += "." + ext;
    return name;
}

// Case flags are left out on purpose: "readme.txt" and "README.TXT" share the field "README  TXT"
// and so give the same key.
std::string ShortFieldKey(const ShortField& field) {
    ShortField f = field;
    if (f[0] == kLeadE5) f[0] = kDeletedMark;
    std::string key = FieldBytes(f, 0, 8);
    const std::string ext = FieldBytes(f, 8, 3);
    if (!ext.empty()) key += "." + ext;
    return key;
}

uint8_t LongNameChecksum(const ShortField& field) {
    uint8_t sum = 0;
    // Rotates the sum right by one bit and adds the next byte, modulo 256. For a field beginning
    // "AB", 0x41 rotates to 0xA0, and adding 0x42 gives 0xE2.
    for (uint8_t c : field) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + c);
    return sum;
}

DWORD PlanName(const std::string& name, const std::set<std::string>& takenAliases, NamePlan* plan) {
    if (name.empty() || name == "." || name == "..") return ERROR_INVALID_NAME;
    const auto wide = IsAscii(name) ? std::optional<std::u16string>(std::u16string(name.begin(), name.end()))
                                    : text::ToUtf16(name, CP_UTF8);
    if (!wide) return ERROR_INVALID_NAME;
    // The limit counts UTF-16 units, not bytes or characters: a surrogate pair takes two. The plan
    // is left untouched by this and the other error returns.
    if (wide->size() > kMaxLongName) return ERROR_FILENAME_EXCED_RANGE;
    for (char16_t c : *wide) {
        if (ForbiddenInLongName(c)) return ERROR_INVALID_NAME;
    }
    *plan = NamePlan{};
    const auto cp = IsAscii(name) ? std::optional<std::string>(name) : text::Utf8ToCp932(name);
    bool unsafe = false;
    const std::string safe = WithoutUnsafePairs(cp ? *cp : ToCp932Lossy(name), &unsafe);
    // The 8.3 entry alone will do only if the name converts exactly, has no replaced pairs, fits
    // the short form and does not begin with a dot.
    if (cp && !unsafe && files::IsShortName(*cp) && cp->front() != '.') {
        const size_t dot = cp->find('.');
        const int baseCase = LetterCase(cp->substr(0, dot));
        const int extCase = dot == std::string::npos ? 0 : LetterCase(cp->substr(dot + 1));
        // One flag covers a whole part, so each part must have a single case. "readme.TXT" fits
        // with kLowerBase alone, while "ReadMe.txt" needs a long name.
        if (baseCase != 3 && extCase != 3) {
            plan->field = FieldFromShortName(*cp);
            // If another entry already has this field, the name falls through to a long name with
            // a generated alias.
            if (takenAliases.count(ShortFieldKey(plan->field)) == 0) {
                plan->caseFlags = static_cast<uint8_t>((baseCase == 1 ? kLowerBase : 0) | (extCase == 1 ? kLowerExt : 0));
                return ERROR_SUCCESS;
            }
        }
    }
    // The alias is built from the cleaned name and avoids the taken ones. It replaces a field set
    // above, and the case flags stay 0 because the long name keeps the case.
    plan->field = FieldFromShortName(files::MakeShortName(safe, takenAliases));
    plan->longName = *wide;
    return ERROR_SUCCESS;
}

std::vector<std::array<uint8_t, 32>> EncodeLongName(const std::u16string& longName, const ShortField& field) {
    const size_t parts = (longName.size() + kLongNameChars - 1) / kLongNameChars;
    const uint8_t sum = LongNameChecksum(field);
    std::vector<std::array<uint8_t, 32>> entries;
    // The last part is stored first and carries 0x40 with its number. A name of 14 units gives two
    // entries, numbered 0x42 and 0x01.
    for (size_t k = parts; k-- > 0;) {
        std::array<uint8_t, 32> e{};
        e[0] = static_cast<uint8_t>((k + 1) | (k + 1 == parts ? 0x40 : 0));
        // This attribute value marks a long-name entry; the checksum below lets a reader notice
        // when the 8.3 entry it belonged to was replaced.
        e[11] = 0x0F;
        e[13] = sum;
        for (size_t u = 0; u < kLongNameChars; ++u) {
            const size_t at = k * kLongNameChars + u;
            // A single 0 ends the name and 0xFFFF fills the rest. With 14 units, the last part
            // holds one unit, the 0 and eleven fillers; with exactly 13 there is neither
            // terminator nor filler.
            uint16_t unit = 0xFFFF;
            if (at < longName.size()) unit = longName[at];
            else if (at == longName.size()) unit = 0;
            le::Store16(&e[static_cast<size_t>(kUnitOffsets[u])], unit);
        }
        entries.push_back(e);
    }
    return entries;
}

std::u16string LongNamePart(const uint8_t* entry) {
    std::u16string part;
    for (int offset : kUnitOffsets) {
        const char16_t unit = le::Load16(entry + offset);
        // A full entry has no terminator and yields all 13 units. The last unit sits at offset 30,
        // so the caller must supply all 32 bytes.
        if (unit == 0 || unit == 0xFFFF) break;
        part += unit;
    }
    return part;
}

}  // namespace platform::fat
