/*
 * These functions keep no state here and may be called in any order. An unknown kind, a zero rate
 * or a path without a separator gives an empty text instead of an error, so the dialog shows a
 * blank field.
 */
#include "app/windows/detail/detail_texts.h"

#include <cctype>
#include <cstdio>
#include <string_view>

#include "app/model/track_item.h"
#include "app/shell/text_utilities.h"
#include "platform/text/codepage.h"

namespace detail_texts {

namespace {

constexpr int kWaveSound = 4;
constexpr int kOwnAacCopy = 6;
constexpr int kVariableRateBit = static_cast<int>(0x80000000u);

// The offset of the last single-byte `separator`, npos when none.
size_t LastSeparator(const std::string& path, char separator)
{
    size_t found = std::string::npos;
    for (size_t at = 0; at < path.size(); ++at) {
        // Skips the trail byte together with its lead byte, since in code page 932 a trail byte
        // may be 0x5C, the backslash. A lead byte at the very end has no partner and is compared
        // as a single byte.
        if (platform::text::IsCp932LeadByte(static_cast<unsigned char>(path[at])) && at + 1 < path.size()) {
            ++at;
            continue;
        }
        if (path[at] == separator)
            found = at;
    }
    return found;
}

}  // namespace

std::string CodecName(int kind)
{
    switch (kind) {
    case CTrackItem::kCdTrack:
        return "CD AUDIO";
    case CTrackItem::kOwnAac:
    case kOwnAacCopy:
        return "MPEG-2 AAC";
    case CTrackItem::kMp3:
        return "SECURE MP3";
    case CTrackItem::kCardItem:
        return "SD AUDIO";
    case kWaveSound:
        return "WAVE SOUND";
    case CTrackItem::kDownloaded:
        return "EMD AAC";
    default:
        return {};
    }
}

bool HasFile(int kind)
{
    return kind == CTrackItem::kOwnAac || kind == CTrackItem::kMp3 || kind == kWaveSound ||
           kind == CTrackItem::kDownloaded || kind == kOwnAacCopy;
}

std::string FolderOf(const std::string& path, bool slashFirst)
{
    if (slashFirst) {
        const size_t slash = LastSeparator(path, '/');
        // A slash at offset 0 would give an empty folder, so "/a.mp3" goes on to the backslash
        // search.
        if (slash != std::string::npos && slash > 0)
            return path.substr(0, slash);
    }
    const size_t backslash = LastSeparator(path, '\\');
    return backslash == std::string::npos ? std::string() : path.substr(0, backslash);
}

std::string SamplingRateText(int hertz)
{
    if (hertz == 0)
        return {};
    char text[32];
    // 44100 gives "44.1 kHz"; with one decimal 22050 would lose its last digit.
    std::snprintf(text, sizeof text, hertz == 22050 ? "%3.2f kHz" : "%3.1f kHz", hertz * 0.001);
    return text;
}

std::string BitRateText(int kbps)
{
    if (kbps == 0)
        return {};
    std::string text;
    // The mark is removed before printing, as it would make the number negative: 0x80000080
    // becomes "VBR" and then 128.
    if (kbps & kVariableRateBit) {
        text = "VBR";
        kbps &= ~kVariableRateBit;
    }
    char number[32];
    std::snprintf(number, sizeof number, "%dkbps", kbps);
    return text + number;
}

bool IsOpenableLink(const std::string& link)
{
    size_t host = 0;
    if (StartsWithNoCase(link, "http://"))
        host = 7;
    else if (StartsWithNoCase(link, "https://"))
        host = 8;
    else
        return false;
    if (host >= link.size() || link[host] == '/' || link[host] == ' ')
        return false;
    for (const char c : link) {
        // Compared unsigned: with a signed char, the bytes of double-byte text would be negative
        // and count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

}  // namespace detail_texts
