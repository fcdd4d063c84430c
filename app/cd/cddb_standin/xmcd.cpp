/*
 * Reads an xmcd disc record into an XmcdDisc. ParseXmcd decodes the bytes, then walks the lines
 * once, taking offsets and length from the comments and gathering the KEY=value lines in a map.
 * The values are interpreted only after the last line, because any of them may be continued
 * further down. A text without the "# xmcd" opening or without offsets gives nothing.
 */
#include "app/cd/cddb_standin/xmcd.h"

#include <cstdlib>
#include <map>

#include "app/cd/cddb_standin/disc_id.h"
#include "platform/text/codepage.h"

namespace cddb_standin {
namespace {

constexpr std::u16string_view kSeparator = u" / ";
// A value longer than this is cut; real records stay far below it.
constexpr size_t kMaxValueLength = 64 * 1024;

std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.front() == u'\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r'))
        text.remove_suffix(1);
    return text;
}

// Turns \n and \t into a line feed and a tab; any other escaped character stands for itself, so a
// doubled backslash gives one. A lone backslash at the end is kept.
std::u16string Unescape(std::u16string_view value)
{
    std::u16string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const char16_t next = value[++i];
            out.push_back(next == u'n' ? u'\n' : next == u't' ? u'\t' : next);
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// Takes the whole trimmed text or nothing: "150 x" is refused rather than read as 150. ParseXmcd
// uses that refusal to find the end of the offset list.
std::optional<uint32_t> Number(std::u16string_view text, int base)
{
    text = Trim(text);
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    uint32_t value = 0;
    for (const char16_t c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    return value;
}

// Splits at the first separator only, so "A / B / C" gives the artist "A" and the title "B / C".
void SplitArtistTitle(const std::u16string& value, std::u16string* artist, std::u16string* title)
{
    const size_t at = value.find(kSeparator);
    if (at == std::u16string::npos) {
        artist->clear();
        *title = value;
        return;
    }
    *artist = value.substr(0, at);
    *title = value.substr(at + kSeparator.size());
}

}  // namespace

std::u16string DecodeRecordText(std::string_view bytes)
{
    if (auto wide = platform::text::ToUtf16(bytes, CP_UTF8))
        return *wide;
    std::u16string latin1;
    latin1.reserve(bytes.size());
    // Each Latin-1 byte is its own code point. The step through unsigned char keeps byte 0xE9 at
    // U+00E9 where char is signed, instead of U+FFE9.
    for (const char c : bytes)
        latin1.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return latin1;
}

std::optional<XmcdDisc> ParseXmcd(std::string_view bytes)
{
    const std::u16string text = DecodeRecordText(bytes);
    std::u16string_view rest = text;
    XmcdDisc disc;
    std::map<std::u16string, std::u16string> values;
    bool first = true;
    bool inOffsets = false;
    while (!rest.empty()) {
        const size_t end = rest.find(u'\n');
        std::u16string_view line = rest.substr(0, end);
        // A last line without a line feed must empty rest: npos + 1 wraps to 0, and the same line
        // would be read forever.
        rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        if (first) {
            if (line.substr(0, 6) != u"# xmcd")
                return std::nullopt;
            first = false;
            continue;
        }
        if (!line.empty() && line.front() == u'#') {
            const std::u16string_view comment = Trim(line.substr(1));
            if (comment.starts_with(u"Track frame offsets")) {
                inOffsets = true;
            } else if (inOffsets) {
                // The list ends at the first comment that is not a number, such as an empty "#"
                // line, or once 99 offsets are stored.
                const auto offset = Number(comment, 10);
                if (offset && disc.frameOffsets.size() < kMaxTracks)
                    disc.frameOffsets.push_back(*offset);
                else
                    inOffsets = false;
            }
            if (comment.starts_with(u"Disc length:")) {
                std::u16string_view number = Trim(comment.substr(12));
                // Cuts off the unit, so "Disc length: 3000 seconds" leaves "3000".
                number = number.substr(0, number.find(u' '));
                if (const auto seconds = Number(number, 10))
                    disc.discLengthSeconds = *seconds;
            }
            continue;
        }
        inOffsets = false;
        const size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos)
            continue;
        const std::u16string key(Trim(line.substr(0, equals)));
        std::u16string& value = values[key];
        // This test also keeps the subtraction below from going under zero.
        if (value.size() < kMaxValueLength)
            value.append(line.substr(equals + 1).substr(0, kMaxValueLength - value.size()));
    }
    if (first || disc.frameOffsets.empty())
        return std::nullopt;

    // A missing key gives an empty value here, so absent fields need no special case. The view
    // stays valid because adding to a std::map does not move its entries.
    std::u16string_view ids = values[u"DISCID"];
    while (!ids.empty()) {
        const size_t comma = ids.find(u',');
        if (const auto id = Number(ids.substr(0, comma), 16))
            disc.discIds.push_back(*id);
        ids = comma == std::u16string_view::npos ? std::u16string_view() : ids.substr(comma + 1);
    }
    // Unescaped after the lines were joined, so an escape split between two lines is still
    // recognised.
    const std::u16string title = Unescape(values[u"DTITLE"]);
    SplitArtistTitle(title, &disc.artist, &disc.title);
    if (disc.artist.empty())
        disc.artist = disc.title;
    disc.year = Unescape(values[u"DYEAR"]);
    disc.genre = Unescape(values[u"DGENRE"]);
    disc.extendedData = Unescape(values[u"EXTD"]);
    // The offsets decide the number of tracks. A track without a TTITLE line keeps empty texts,
    // and a TTITLE beyond the last offset is ignored. Keys count from 0, so TTITLE0 is the first
    // track.
    const size_t tracks = disc.frameOffsets.size();
    disc.trackTitles.resize(tracks);
    disc.trackArtists.resize(tracks);
    for (size_t n = 0; n < tracks; ++n) {
        const std::u16string key = u"TTITLE" + std::u16string(DecodeRecordText(std::to_string(n)));
        const auto found = values.find(key);
        if (found != values.end())
            SplitArtistTitle(Unescape(found->second), &disc.trackArtists[n], &disc.trackTitles[n]);
    }
    return disc;
}

}  // namespace cddb_standin
