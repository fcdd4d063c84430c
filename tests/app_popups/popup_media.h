// A track for the pop-ups: a one-track package written by the system's title package writer, with its
// audio (a tone of our encoder) copied in, a "LYRICS" text and page sequences of plain picture files.
#pragma once

#include <string>
#include <vector>

namespace popups_test {

struct PopupTrack {
    std::string name;
    double seconds = 4.0;
    std::string lyrics;                             // "" for none
    std::vector<std::vector<std::string>> slides;  // per sequence, the layer paths of its pictures
};

// Writes `<folder>/<file>` (a host path); `scratch` holds the content file the audio comes from. Empty
// on failure.
std::string WritePopupTrack(const std::string& folder, const std::string& file, const std::string& scratch,
                            const PopupTrack& track);

}  // namespace popups_test
