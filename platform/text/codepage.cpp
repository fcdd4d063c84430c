#include "platform/text/codepage.h"

#include <algorithm>
#include <cstring>

#include "platform/text/ascii_run.h"
#include "platform/text/cp932_table.h"
#include "platform/text/iconv_converter.h"
#include "platform/text/utf.h"

namespace platform::text {
namespace {

const char* IconvName(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_OEMCP:
        case CP_THREAD_ACP:
        case CP_SJIS: return "CP932";
        case CP_1252: return "CP1252";
        case CP_UTF8: return "UTF-8";
        default: return nullptr;
    }
}

bool IsCp932(UINT codePage) { return codePage != CP_1252 && codePage != CP_UTF8 && IconvName(codePage) != nullptr; }

// A text of ASCII alone, copied; nullopt for any other.
std::optional<std::string> NarrowAscii(std::u16string_view wide) {
    std::string text(wide.size(), '\0');
    if (ascii::CopyAsciiUnits(wide.data(), wide.size(), text.data()) != wide.size()) return std::nullopt;
    return text;
}

// A table conversion's result, or iconv's answer for the whole text where the tables cannot say.
template <typename Out, typename Fallback>
std::optional<Out> Settle(cp932::Outcome outcome, Out&& converted, Fallback fallback) {
    switch (outcome) {
        case cp932::Outcome::kConverted: return std::move(converted);
        case cp932::Outcome::kInvalid: return std::nullopt;
        case cp932::Outcome::kAskLibrary: break;
    }
    return fallback();
}

}  // namespace

// Plain ASCII is the same in every code page used here (iconv's CP932 keeps 0x5C and 0x7E too), so most
// texts, paths among them, convert without iconv: a process that only opens files never maps its modules.
// Code page 932 goes through tables filled from iconv's own answers, and UTF-8 needs no iconv at all.
std::optional<std::u16string> ToUtf16(std::string_view text, UINT codePage) {
    std::u16string wide;
    if (!ToUtf16(text, codePage, wide)) return std::nullopt;
    return wide;
}

bool ToUtf16(std::string_view text, UINT codePage, std::u16string& out) {
    const char* name = IconvName(codePage);
    if (name == nullptr) return false;
    if (codePage == CP_UTF8) return Utf8ToUtf16(text, out);
    if (IsCp932(codePage)) {
        switch (cp932::ToUtf16(text, out)) {
            case cp932::Outcome::kConverted: return true;
            case cp932::Outcome::kInvalid: return false;
            case cp932::Outcome::kAskLibrary: break;
        }
    } else {
        out.resize(text.size());
        if (ascii::CopyAsciiBytes(text.data(), text.size(), out.data()) == text.size()) return true;
    }
    const std::optional<std::string> bytes = IconvConvert("UTF-16LE", name, text.data(), text.size());
    if (!bytes) return false;
    out.resize(bytes->size() / 2);
    std::memcpy(out.data(), bytes->data(), out.size() * 2);
    return true;
}

std::optional<std::string> FromUtf16(std::u16string_view wide, UINT codePage) {
    const char* name = IconvName(codePage);
    if (name == nullptr) return std::nullopt;
    if (codePage == CP_UTF8) return Utf16ToUtf8(wide);
    const auto* bytes = reinterpret_cast<const char*>(wide.data());
    if (!IsCp932(codePage)) {
        if (auto text = NarrowAscii(wide)) return text;
        return IconvConvert(name, "UTF-16LE", bytes, wide.size() * 2);
    }
    std::string text;
    return Settle(cp932::FromUtf16(wide, text), std::move(text),
                  [&] { return IconvConvert(name, "UTF-16LE", bytes, wide.size() * 2); });
}

std::optional<std::string> Cp932ToUtf8(std::string_view text) {
    std::string utf8;
    return Settle(cp932::ToUtf8(text, utf8), std::move(utf8),
                  [&] { return IconvConvert("UTF-8", "CP932", text.data(), text.size()); });
}

std::optional<std::string> Utf8ToCp932(std::string_view text) {
    std::string converted;
    return Settle(cp932::FromUtf8(text, converted), std::move(converted),
                  [&] { return IconvConvert("CP932", "UTF-8", text.data(), text.size()); });
}

std::optional<std::string> Utf8ToCp932Exactly(std::string_view text) {
    std::optional<std::string> converted = Utf8ToCp932(text);
    if (!converted || Cp932ToUtf8(*converted) != text) return std::nullopt;
    return converted;
}

}  // namespace platform::text

using namespace platform::text;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength) {
    if (text == nullptr || wideLength < 0 || (wideLength > 0 && wide == nullptr)) {
        return platform::FailWith(ERROR_INVALID_PARAMETER, 0);
    }
    const size_t size = length < 0 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    // A code page 932 text never takes more code units than it has bytes: with that much room it is
    // converted where the caller wants it. What the tables cannot convert takes the way below.
    if (IsCp932(codePage) && static_cast<size_t>(wideLength) >= size) {
        size_t written = 0;
        if (cp932::ToUtf16(std::string_view(text, size), wide, &written) == cp932::Outcome::kConverted)
            return static_cast<int>(written);
    }
    std::optional<std::u16string> converted = ToUtf16(std::string_view(text, size), codePage);
    if (!converted) {
        if ((flags & MB_ERR_INVALID_CHARS) != 0 || IconvName(codePage) == nullptr) {
            return platform::FailWith(IconvName(codePage) == nullptr ? ERROR_INVALID_PARAMETER : ERROR_NO_UNICODE_TRANSLATION, 0);
        }
        // Without the strict flag, convert character by character and put U+30FB for what is invalid.
        // A UTF-8 character is as long as its first byte says; one that is not whole costs only that byte.
        converted.emplace();
        for (size_t i = 0; i < size;) {
            const auto first = static_cast<unsigned char>(text[i]);
            size_t n = 1;
            if (codePage == CP_UTF8)
                n = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            else if (codePage != CP_1252 && IsCp932LeadByte(first))
                n = 2;
            n = std::min(n, size - i);
            auto piece = ToUtf16(std::string_view(text + i, n), codePage);
            if (!piece && codePage == CP_UTF8)
                n = 1;
            *converted += piece ? *piece : std::u16string(1, u'\u30FB');
            i += n;
        }
    }
    const int needed = static_cast<int>(converted->size());
    if (wideLength == 0) return needed;
    if (needed > wideLength) return platform::FailWith(ERROR_INSUFFICIENT_BUFFER, 0);
    std::memcpy(wide, converted->data(), converted->size() * sizeof(char16_t));
    return needed;
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength, LPSTR text, int length,
                        LPCSTR defaultChar, BOOL* usedDefault) {
    if (wide == nullptr || length < 0 || (length > 0 && text == nullptr)) {
        return platform::FailWith(ERROR_INVALID_PARAMETER, 0);
    }
    size_t size = 0;
    if (wideLength < 0) {
        while (wide[size] != 0) ++size;
        ++size;
    } else {
        size = static_cast<size_t>(wideLength);
    }
    if (usedDefault != nullptr) *usedDefault = FALSE;
    std::optional<std::string> converted = FromUtf16(std::u16string_view(wide, size), codePage);
    if (!converted) {
        if (IconvName(codePage) == nullptr) return platform::FailWith(ERROR_INVALID_PARAMETER, 0);
        // Characters the code page lacks become the default character, as the original platform does.
        const std::string fallback = defaultChar != nullptr ? std::string(defaultChar, 1) : std::string("?");
        converted.emplace();
        for (size_t i = 0; i < size;) {
            const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < size && wide[i + 1] >= 0xDC00 &&
                              wide[i + 1] <= 0xDFFF;
            const size_t n = pair ? 2 : 1;
            auto piece = FromUtf16(std::u16string_view(wide + i, n), codePage);
            if (piece) {
                *converted += *piece;
            } else {
                *converted += fallback;
                if (usedDefault != nullptr) *usedDefault = TRUE;
            }
            i += n;
        }
    }
    const int needed = static_cast<int>(converted->size());
    if (length == 0) return needed;
    if (needed > length) return platform::FailWith(ERROR_INSUFFICIENT_BUFFER, 0);
    std::memcpy(text, converted->data(), converted->size());
    return needed;
}

UINT GetACP() { return CP_SJIS; }
UINT GetOEMCP() { return CP_SJIS; }
BOOL IsDBCSLeadByte(BYTE c) { return IsCp932LeadByte(c) ? TRUE : FALSE; }
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c) {
    if (codePage == CP_1252 || codePage == CP_UTF8) return FALSE;
    return IsCp932LeadByte(c) ? TRUE : FALSE;
}

LPSTR CharNextA(LPCSTR current) {
    if (current == nullptr || *current == '\0') return const_cast<LPSTR>(current);
    if (IsCp932LeadByte(static_cast<unsigned char>(current[0])) && current[1] != '\0') {
        return const_cast<LPSTR>(current + 2);
    }
    return const_cast<LPSTR>(current + 1);
}

LPSTR CharPrevA(LPCSTR start, LPCSTR current) {
    if (start == nullptr || current == nullptr || current <= start) return const_cast<LPSTR>(start);
    // Walk from the start: a byte alone cannot tell whether it is a trail byte.
    LPCSTR p = start;
    LPCSTR previous = start;
    while (p < current) {
        previous = p;
        p = CharNextA(p);
        if (p == previous) break;
    }
    return const_cast<LPSTR>(previous);
}

int lstrlenA(LPCSTR text) { return text == nullptr ? 0 : static_cast<int>(std::strlen(text)); }

int lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
    // Case folding touches single-byte letters only; trail bytes of double-byte characters are compared as is.
    while (*a != '\0' || *b != '\0') {
        auto ca = static_cast<unsigned char>(*a);
        auto cb = static_cast<unsigned char>(*b);
        if (IsCp932LeadByte(ca) && IsCp932LeadByte(cb) && ca == cb && a[1] != '\0' && b[1] != '\0') {
            if (a[1] != b[1]) return static_cast<unsigned char>(a[1]) < static_cast<unsigned char>(b[1]) ? -1 : 1;
            a += 2;
            b += 2;
            continue;
        }
        const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
        const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
        if (la != lb) return la < lb ? -1 : 1;
        ++a;
        ++b;
    }
    return 0;
}
