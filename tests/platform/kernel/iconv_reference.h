// The C library's iconv answer for a whole text, the way the layer converted every text before it had tables
// of its own: what the layer's conversions are held to. Single-threaded callers only.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace iconv_reference {

// The converters opened so far, closed when the program ends.
class Converters {
public:
    ~Converters() {
        for (const auto& [names, cd] : open_)
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    iconv_t Get(const char* to, const char* from) {
        const auto [entry, added] = open_.try_emplace({to, from}, nullptr);
        if (added) entry->second = iconv_open(to, from);
        return entry->second;
    }

private:
    std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

inline std::optional<std::string> Convert(const char* to, const char* from, std::string_view bytes) {
    static Converters converters;
    iconv_t cd = converters.Get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

inline std::string Bytes(std::u16string_view wide) {
    std::string bytes;
    for (const char16_t unit : wide) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

inline std::optional<std::u16string> Wide(const std::optional<std::string>& bytes) {
    if (!bytes) return std::nullopt;
    std::u16string wide;
    for (size_t i = 0; i + 1 < bytes->size(); i += 2) {
        wide += static_cast<char16_t>(static_cast<unsigned char>((*bytes)[i]) |
                                      (static_cast<unsigned char>((*bytes)[i + 1]) << 8));
    }
    return wide;
}

inline std::optional<std::u16string> ToUtf16(std::string_view text, const char* from) {
    return Wide(Convert("UTF-16LE", from, text));
}

inline std::optional<std::string> FromUtf16(std::u16string_view wide, const char* to) {
    return Convert(to, "UTF-16LE", Bytes(wide));
}

}  // namespace iconv_reference
