// The disc-text record shared by the CD-TEXT reader, the disc look-up, the record dialog and the library
// controller: a disc is a list of them, element 0 the disc itself, element n track n. Texts are in code
// page 932.
#pragma once

#include <string>
#include <vector>

struct CDDBTrackText {
    std::string title;             // with double-byte characters, at most 30 characters
    std::string romanizedTitle;    // single-byte, at most 60 characters
    std::string artist;
    std::string romanizedArtist;

    bool operator==(const CDDBTrackText&) const = default;
};

// The process-wide disc text cache: the last disc's texts and the look-up's table-of-contents text of
// the disc they belong to. GUI thread only.
struct DiscTextCache {
    std::vector<CDDBTrackText> texts;
    std::string tocText;
};
DiscTextCache& TheDiscTextCache();
