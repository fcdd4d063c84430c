/*
 * Independent helpers that compare, escape and join text, check paths and lay out bytes; they
 * share no state, and results go to the caller's buffer or string or come back as the return
 * value.
 */
#include "core/util/text_utils.h"

#include <cctype>
#include <cstring>

#include "big_endian.h"
#include "platform/files/files.h"

namespace zov {

int CompareNoCase(const char* a, const char* b, int count)
{
    // With b's length as the limit this is a prefix test: "Title.mp3" against "title" gives 0.
    if (count == kCompareWholeOfB)
        count = static_cast<int>(std::strlen(b));
    for (int i = 0; i < count; ++i) {
        if (a[i] == '\0')
            return b[i] == '\0' ? 0 : -1;
        if (b[i] == '\0')
            return 1;
        // toupper needs a non-negative argument, hence the unsigned cast; int8_t then makes a byte
        // of 0x80 count as -128.
        const auto ua = static_cast<int8_t>(std::toupper(static_cast<unsigned char>(a[i])));
        const auto ub = static_cast<int8_t>(std::toupper(static_cast<unsigned char>(b[i])));
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return 0;
}

void EscapeXml(std::string& out, std::string_view text)
{
    // The output is emptied before the text is read, so text must not be a view into out.
    out.clear();
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c); break;
        }
    }
}

bool JoinPath(char* out, size_t size, const char* directory, const char* name)
{
    const size_t directoryLength = std::strlen(directory);
    const size_t nameLength = std::strlen(name);
    // The 2 covers a separator and the terminator and is asked for even when no separator is
    // added: "a/" and "b" need 5, though 4 bytes are written.
    if (size < directoryLength + nameLength + 2)
        return false;
    std::memcpy(out, directory, directoryLength);
    size_t p = directoryLength;
    if (directoryLength > 0 && directory[directoryLength - 1] != '\\' && directory[directoryLength - 1] != '/')
        out[p++] = '/';
    std::memcpy(out + p, name, nameLength + 1);
    return true;
}

DWORD GetFileSizeByName(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return 0;
    // A file of exactly 4 GiB gives 0 here, the same answer as a failed lookup.
    return data.nFileSizeLow;
}

void StoreBigEndian(uint32_t value, size_t count, uint8_t* destination)
{
    // Bytes above the value's 32 bits are zero.
    const size_t high = count > 4 ? count - 4 : 0;
    // With count 6, two zero bytes precede the four value bytes; with count 2 there are none, and
    // Store keeps the low two bytes.
    std::memset(destination, 0, high);
    be::Store(destination + high, value, count - high);
}

bool HasParentStep(std::string_view path)
{
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        // Only a whole step counts: "a/../b" matches, "a..b" does not.
        if (path.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace zov
