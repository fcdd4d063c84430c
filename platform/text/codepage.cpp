#include "platform/text/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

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

// Opening a converter loads its tables, which costs far more than a short conversion, so each
// thread keeps the few converters it has used (iconv descriptors may not be shared between threads).
class ConverterCache {
public:
    ~ConverterCache() {
        for (const Entry& e : entries_) iconv_close(e.cd);
    }
    iconv_t Get(const char* to, const char* from) {
        for (const Entry& e : entries_)
            if (std::strcmp(e.to, to) == 0 && std::strcmp(e.from, from) == 0) return e.cd;
        iconv_t cd = iconv_open(to, from);
        if (cd != reinterpret_cast<iconv_t>(-1)) entries_.push_back({to, from, cd});
        return cd;
    }

private:
    struct Entry {
        const char* to;  // names are the literals above, alive for the whole process
        const char* from;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

bool IsAscii(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80) return false;
    return true;
}

// Plain ASCII is the same in every code page used here (iconv's CP932 keeps 0x5C and 0x7E too), so most
// texts, paths among them, convert without loading a converter: a process that only opens files never
// maps iconv's tables.
std::optional<std::string> ConvertAscii(const char* to, const char* from, const char* data, size_t size) {
    const bool wideIn = std::strcmp(from, "UTF-16LE") == 0;
    const bool wideOut = std::strcmp(to, "UTF-16LE") == 0;
    if (wideIn == wideOut) {
        if (!IsAscii(data, size)) return std::nullopt;
        return std::string(data, size);
    }
    if (wideOut) {
        if (!IsAscii(data, size)) return std::nullopt;
        std::string out(size * 2, '\0');
        for (size_t i = 0; i < size; ++i) out[2 * i] = data[i];
        return out;
    }
    if (size % 2 != 0) return std::nullopt;
    std::string out(size / 2, '\0');
    for (size_t i = 0; i < size / 2; ++i) {
        if (data[2 * i + 1] != 0 || static_cast<unsigned char>(data[2 * i]) >= 0x80) return std::nullopt;
        out[i] = data[2 * i];
    }
    return out;
}

// One conversion through iconv; nullopt on an invalid or incomplete sequence.
std::optional<std::string> Convert(const char* to, const char* from, const char* data, size_t size) {
    if (auto ascii = ConvertAscii(to, from, data, size)) return ascii;
    thread_local ConverterCache cache;
    iconv_t cd = cache.Get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a failed conversion may have left a shift state
    std::string out;
    out.resize(size * 2 + 16);
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    size_t used = 0;
    for (;;) {
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) {
            out.resize(used);
            return out;
        }
        if (errno != E2BIG) return std::nullopt;
        out.resize(out.size() * 2);
    }
}

}  // namespace

std::optional<std::u16string> ToUtf16(std::string_view text, UINT codePage) {
    const char* name = IconvName(codePage);
    if (name == nullptr) return std::nullopt;
    auto bytes = Convert("UTF-16LE", name, text.data(), text.size());
    if (!bytes) return std::nullopt;
    std::u16string wide(bytes->size() / 2, u'\0');
    std::memcpy(wide.data(), bytes->data(), wide.size() * 2);
    return wide;
}

std::optional<std::string> FromUtf16(std::u16string_view wide, UINT codePage) {
    const char* name = IconvName(codePage);
    if (name == nullptr) return std::nullopt;
    return Convert(name, "UTF-16LE", reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

std::optional<std::string> Cp932ToUtf8(std::string_view text) {
    return Convert("UTF-8", "CP932", text.data(), text.size());
}

std::optional<std::string> Utf8ToCp932(std::string_view text) {
    return Convert("CP932", "UTF-8", text.data(), text.size());
}

}  // namespace platform::text

using namespace platform::text;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide, int wideLength) {
    if (text == nullptr || wideLength < 0 || (wideLength > 0 && wide == nullptr)) {
        return platform::FailWith(ERROR_INVALID_PARAMETER, 0);
    }
    const size_t size = length < 0 ? std::strlen(text) + 1 : static_cast<size_t>(length);
    std::optional<std::u16string> converted = ToUtf16(std::string_view(text, size), codePage);
    if (!converted) {
        if ((flags & MB_ERR_INVALID_CHARS) != 0 || IconvName(codePage) == nullptr) {
            return platform::FailWith(IconvName(codePage) == nullptr ? ERROR_INVALID_PARAMETER : ERROR_NO_UNICODE_TRANSLATION, 0);
        }
        // Without the strict flag, convert character by character and put U+30FB for what is invalid.
        converted.emplace();
        for (size_t i = 0; i < size;) {
            const size_t n = (codePage != CP_1252 && IsCp932LeadByte(static_cast<unsigned char>(text[i])) &&
                              i + 1 < size) ? 2 : 1;
            auto piece = ToUtf16(std::string_view(text + i, n), codePage);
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
            const size_t n = (wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < size) ? 2 : 1;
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
