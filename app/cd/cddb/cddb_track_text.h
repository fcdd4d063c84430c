// The disc-text record of the CDDB client, the CD-TEXT reader, the CD recording dialog and the library
// controller. A disc is a list of them: element 0 the album, element n track n. Texts are code page 932.
#pragma once

#include <string>
#include <vector>

struct CDDBTrackText {
    std::string title;             // holds double-byte characters; at most 30 characters
    std::string singleByteTitle;   // single-byte characters only; at most 60 characters
    std::string artist;            // holds double-byte characters; at most 30 characters
    std::string singleByteArtist;  // single-byte characters only; at most 60 characters

    bool operator==(const CDDBTrackText&) const = default;
};

using CDDBDiscTexts = std::vector<CDDBTrackText>;
