// Disc records in the xmcd text format of the CDDB disc databases: comment lines with the track frame
// offsets and the disc length, then KEY=value lines (a key given on several lines continues its value).
// Records are UTF-8, or Latin-1 when they are not valid UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cddb_standin {

struct XmcdDisc {
    std::vector<uint32_t> frameOffsets;  // track starts, 150 frames of lead-in included
    uint32_t discLengthSeconds = 0;
    std::vector<uint32_t> discIds;  // DISCID, which may list several
    std::u16string artist;          // DTITLE before " / " (the whole title when it has no separator)
    std::u16string title;           // DTITLE after " / "
    std::u16string year;
    std::u16string genre;
    std::u16string extendedData;             // EXTD
    std::vector<std::u16string> trackTitles;  // TTITLEn after " / " when it names an artist
    std::vector<std::u16string> trackArtists;  // TTITLEn before " / ", else empty
};

// Nothing for a text that is not an xmcd record with at least one track offset.
std::optional<XmcdDisc> ParseXmcd(std::string_view bytes);

// The record's bytes as UTF-16: UTF-8 when they are valid UTF-8, else Latin-1.
std::u16string DecodeRecordText(std::string_view bytes);

}  // namespace cddb_standin
