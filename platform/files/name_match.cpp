#include "platform/files/name_match.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/text/utf.h"

namespace platform::files {
namespace {

// One UTF-8 character's length from its first byte.
size_t CharLength(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    return 1;
}

std::vector<std::string_view> Characters(std::string_view s) {
    std::vector<std::string_view> out;
    for (size_t i = 0; i < s.size();) {
        const size_t n = std::min(CharLength(static_cast<unsigned char>(s[i])), s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

bool SameCharacter(std::string_view a, std::string_view b) {
    if (a.size() == 1 && b.size() == 1) {
        return std::tolower(static_cast<unsigned char>(a[0])) == std::tolower(static_cast<unsigned char>(b[0]));
    }
    return a == b;
}

char16_t ListingUpperCase(char16_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F) || (c >= 0xFF41 && c <= 0xFF5A))
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    return c;
}

std::u16string ListingKey(std::string_view utf8) {
    std::u16string out = text::Utf8ToUtf16(utf8).value_or(std::u16string(utf8.begin(), utf8.end()));
    for (char16_t& c : out) c = ListingUpperCase(c);
    return out;
}

bool ForbiddenInShortName(unsigned char c) {
    return c < 0x20 || std::strchr("\"*+,/:;<=>?[\\]| ", c) != nullptr;
}

}  // namespace

bool HasWildcard(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool MatchWildcard(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") return true;
    const auto p = Characters(pattern);
    const auto n = Characters(name);
    // Iterative match with one back-track point for the last '*'.
    size_t pi = 0, ni = 0, star = SIZE_MAX, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == "?" || (p[pi] != "*" && SameCharacter(p[pi], n[ni])))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == "*") {
            star = pi++;
            mark = ni;
        } else if (star != SIZE_MAX) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == "*") ++pi;
    // A trailing ".*" also matches a name without a dot ("README" matches "README.*").
    if (pi + 2 == p.size() && p[pi] == "." && p[pi + 1] == "*") return true;
    return pi == p.size();
}

bool SameName(std::string_view a, std::string_view b) {
    const auto ca = text::Utf8ToCp932(a);
    const auto cb = text::Utf8ToCp932(b);
    if (ca && cb) return lstrcmpiA(ca->c_str(), cb->c_str()) == 0;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

bool ListsBefore(std::string_view a, std::string_view b) { return ListingKey(a) < ListingKey(b); }

std::u16string ListingOrderKey(std::string_view utf8Name) { return ListingKey(utf8Name); }

bool IsShortName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return !name.empty();
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (text::IsCp932LeadByte(c) && i + 1 < name.size()) {
            ++i;  // a double-byte character; its trail byte may be anything
            continue;
        }
        if (c != '.' && ForbiddenInShortName(c)) return false;
    }
    return true;
}

namespace {

// The cleaned parts of a long name: upper-case letters, '_' for forbidden characters, leading dots and
// spaces dropped; the base at most 8 bytes, the extension 3.
struct ShortNameParts {
    std::string base;
    std::string ext;
};

std::string CleanShortNamePart(std::string_view part, size_t limit) {
    std::string out;
    for (size_t i = 0; i < part.size() && out.size() < limit;) {
        const auto c = static_cast<unsigned char>(part[i]);
        if (text::IsCp932LeadByte(c) && i + 1 < part.size()) {
            if (out.size() + 2 > limit) break;  // never split a double-byte character
            out.append(part.substr(i, 2));
            i += 2;
            continue;
        }
        if (c != ' ' && c != '.') out += ForbiddenInShortName(c) ? '_' : static_cast<char>(std::toupper(c));
        ++i;
    }
    return out;
}

ShortNameParts SplitShortNameParts(std::string_view name) {
    const size_t dot = name.rfind('.');
    const bool hasExt = dot != std::string_view::npos && dot != 0;
    return {CleanShortNamePart(hasExt ? name.substr(0, dot) : name, 8),
            hasExt ? CleanShortNamePart(name.substr(dot + 1), 3) : std::string()};
}

// The alias numbered `n`: the base cut to leave room for "~n".
std::string NumberedAlias(const ShortNameParts& parts, int n) {
    std::string tail = "~";
    tail += std::to_string(n);
    const std::string stem = CleanShortNamePart(parts.base, 8 - tail.size());
    return (stem.empty() ? std::string("_") : stem) + tail + (parts.ext.empty() ? "" : "." + parts.ext);
}

constexpr int kLastAliasNumber = 999999;

}  // namespace

std::string MakeShortName(std::string_view name, const std::set<std::string>& taken) {
    const ShortNameParts parts = SplitShortNameParts(name);
    for (int n = 1; n <= kLastAliasNumber; ++n) {
        std::string alias = NumberedAlias(parts, n);
        if (taken.count(alias) == 0) return alias;
    }
    return "_~0";
}

std::string ShortNameMaker::Make(std::string_view cp932Name) {
    const ShortNameParts parts = SplitShortNameParts(cp932Name);
    for (int n = 1; n <= kLastAliasNumber;) {
        const std::string tail = "~" + std::to_string(n);
        std::string stem = CleanShortNamePart(parts.base, 8 - tail.size());
        if (stem.empty()) stem = "_";
        // Names that share the stem the number leaves room for share its aliases ("track01234.sdi" and
        // "track05678.sdi" both number "TRACK~10.SDI"). Aliases are only ever added, so every number of
        // this length below the one kept for the stem is still taken.
        int& next = nextNumber_[stem + '~' + std::to_string(tail.size()) + '.' + parts.ext];
        if (next > n) {
            n = next;  // its length may differ: the stem is worked out again
            continue;
        }
        std::string alias = stem + tail + (parts.ext.empty() ? "" : "." + parts.ext);
        next = ++n;
        if (taken_.insert(alias).second) return alias;
    }
    return "_~0";
}

}  // namespace platform::files
