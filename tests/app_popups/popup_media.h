// A track for the pop-ups: a one-track package written by the system's title package writer, with its
// audio (a tone of our encoder) copied in, a "LYRICS" text and page sequences of plain picture files,
// a page with buttons among them.
#pragma once

#include <string>
#include <vector>

#include "core/caraf/caraf_model.h"

namespace popups_test {

struct PopupTrack {
    std::string name;
    double seconds = 4.0;
    std::string lyrics;                             // "" for none
    std::vector<std::vector<std::string>> slides;  // per sequence, the layer paths of its pictures
    std::vector<caraf::SlideButton> firstSlideButtons{};  // on the first page of the first sequence
};

// Writes `<folder>/<file>` (a host path); `scratch` holds the content file the audio comes from. Empty
// on failure.
std::string WritePopupTrack(const std::string& folder, const std::string& file, const std::string& scratch,
                            const PopupTrack& track);

}  // namespace popups_test
