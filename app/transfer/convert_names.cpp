/*
 * Shapes names to fit length limits, makes them unique and works out playing times. Cuts go
 * through CharBytesAt, so a two-byte character is not split; uniqueness is judged by the caller's
 * NameTaken function, which is asked again until it accepts.
 */
#include "app/transfer/convert_names.h"

#include <cstring>

#include "app/shell/name_code.h"
#include "app/shell/text_utilities.h"
#include "platform/text/codepage.h"

namespace convert_names {

namespace {

constexpr size_t kSingleByteNameLimit = 60;
constexpr int kDoubleByteNameLimit = 30;
constexpr size_t kShortStemBytes = 6;
constexpr size_t kPlaylistNameChars = 30;
constexpr int kNamesWaveKind = 6;
// The full-width minus of a numbered album name.
constexpr char kNamesFullWidthMinus[] = "\x81\x7C";

// A lead byte at the very end counts as one byte, so stepping never passes the end of the text.
size_t CharBytesAt(const std::string& text, size_t at)
{
    if (at + 1 < text.size() && IsDBCSLeadByte(static_cast<BYTE>(text[at])))
        return 2;
    return 1;
}

size_t CharCount(const std::string& text)
{
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at += CharBytesAt(text, at))
        ++count;
    return count;
}

}  // namespace

std::string CutToBytes(const std::string& text, size_t maxBytes)
{
    size_t at = 0;
    while (at < text.size()) {
        const size_t next = at + CharBytesAt(text, at);
        if (next > maxBytes)
            break;
        at = next;
    }
    return text.substr(0, at);
}

std::string CutToChars(const std::string& text, size_t maxChars)
{
    size_t at = 0;
    for (size_t n = 0; at < text.size() && n < maxChars; ++n)
        at += CharBytesAt(text, at);
    return text.substr(0, at);
}

// A single-byte name of 61 characters becomes its first 6 plus ~0; one of 60 stays whole.
std::string LimitRowName(const std::string& name, bool* shortened)
{
    bool cut = false;
    std::string result = name;
    if (IsSingleByteText(name.c_str())) {
        if (name.size() > kSingleByteNameLimit) {
            result = name.substr(0, kShortStemBytes);
            cut = true;
        }
    } else if (GetMbcsLength(name.c_str()) > kDoubleByteNameLimit) {
        result = CutToBytes(name, kShortStemBytes);
        cut = true;
    }
    if (cut)
        result += "~0";
    if (shortened)
        *shortened = cut;
    return result;
}

std::string MakeUniqueRowName(std::string candidate, const NameTaken& taken)
{
    // The suffix replaces the tail, so the length holds: ABCDEF~0 becomes ABCDEF~1, and ABCDEF~9
    // becomes ABCDE~10.
    for (int counter = 1; taken(candidate); ++counter) {
        const std::string suffix = "~" + std::to_string(counter);
        const size_t keep = candidate.size() > suffix.size() ? candidate.size() - suffix.size() : 0;
        candidate = CutToBytes(candidate, keep) + suffix;
    }
    return candidate;
}

std::string ReplaceFileNameChars(std::string text)
{
    // Two-byte characters are stepped over, because their second byte can equal a backslash or a
    // bar.
    for (size_t at = 0; at < text.size(); at += CharBytesAt(text, at))
        if (CharBytesAt(text, at) == 1 && std::strchr("\"*/:<>?\\|~", text[at]) != nullptr && text[at] != '\0')
            text[at] = ' ';
    return text;
}

std::string AlbumPlaylistName(const std::string& album, const NameTaken& taken)
{
    std::string name = CutToChars(album, kPlaylistNameChars);
    for (int n = 0; taken(name); ++n) {
        const std::string suffix = kNamesFullWidthMinus + ToFullWidthNumber(n);
        const size_t suffixChars = CharCount(suffix);
        const size_t room = kPlaylistNameChars > suffixChars ? kPlaylistNameChars - suffixChars : 0;
        // Cut from the album name each time, so suffixes do not pile up; a two-character suffix
        // leaves 28.
        name = CutToChars(album, room) + suffix;
    }
    return name;
}

int64_t PlayingTimeMs(int kind, uint32_t dataBytes, int bits, int channels, int samplingRate)
{
    if (kind == kNamesWaveKind) {
        // At 16 bits, 2 channels and 44100 Hz this is 176400 bytes a second. Dividing first drops
        // any part of a second.
        const int64_t bytesPerSecond = int64_t{bits / 8} * channels * samplingRate;
        return bytesPerSecond <= 0 ? 0 : int64_t{dataBytes} / bytesPerSecond * 1000;
    }
    // Here bits counts kilobits per second: 128 gives 16 bytes per millisecond, so 1,600,000 bytes
    // last 100,000 ms.
    const int64_t bytesPerMs = bits / 8;
    return bytesPerMs <= 0 ? 0 : int64_t{dataBytes} / bytesPerMs;
}

}  // namespace convert_names
