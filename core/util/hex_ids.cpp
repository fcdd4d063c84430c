#include "core/util/hex_ids.h"

#include <algorithm>
#include <cstring>

namespace zov {
namespace {

constexpr size_t kMaxIdBytes = 32;
constexpr char kDigits[] = "0123456789abcdef";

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

}  // namespace

void AppendHex(const uint8_t* bytes, size_t count, size_t width, std::string& out)
{
    count = std::min(count, kMaxIdBytes);
    width = std::min(std::max(width, count), kMaxIdBytes);
    out.append(2 * (width - count), '0');
    for (size_t i = 0; i < count; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0x0F]);
    }
}

bool ParseHex(std::string_view text, size_t position, uint8_t* buffer, size_t size)
{
    std::memset(buffer, 0, size);
    size_t read = 0;
    // A digit without a partner (an odd digit count, or a non-digit after it) ends the id: the pair is
    // never read past the text's end.
    while (read < size && position + 1 < text.size()) {
        const int high = HexValue(text[position]);
        const int low = HexValue(text[position + 1]);
        if (high < 0 || low < 0)
            break;
        buffer[read++] = static_cast<uint8_t>(high * 16 + low);
        position += 2;
    }
    if (read < size) {
        std::memmove(buffer + (size - read), buffer, read);
        std::memset(buffer, 0, size - read);
    }
    return read == size;
}

}  // namespace zov
